// The console's lasting store as the operator meets it, in the console binary itself: the data folder and
// its modes, a record that outlives the process, and each fault (the file taken by another process, a
// damaged file, a folder that cannot be made, a full disk) said in one line while the console runs on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "store/store.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;

const std::string consoleBinary = STAKEBOARD_BINARY;
constexpr const char* Unavailable = "历史记录不可用：";

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Whether the console answers its /vars page within 20 s (it has loaded its registry and runs).
bool answers(test::ChildProcess& console) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (console.waitFor(0ms)) {
            return false;
        }
        httplib::Client client("127.0.0.1", 6061);
        client.set_connection_timeout(1);
        auto res = client.Get("/vars", {{"Host", "127.0.0.1:6061"}});
        if (res && res->status == 200) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class ConsoleStoreTest : public ::testing::Test {
public:
    std::string data() const { return home.file(".local/share/network.vorn.stakeboard"); }
    std::string file() const { return data() + "/history.sqlite3"; }
    std::string stderrPath() const { return home.file("stderr.txt"); }

    // Starts the console (through `wrapper` when given), checks that it runs and still monitors a second
    // later, ends it with SIGTERM and gives what it said on standard error.
    std::string runOnce(const std::vector<std::string>& wrapper = {}) {
        std::vector<std::string> args = wrapper;
        const std::string program = args.empty() ? consoleBinary : args.front();
        if (!args.empty()) {
            args.erase(args.begin());
            args.push_back(consoleBinary);
        }
        test::ChildProcess console(program, args, test::IsolatedEnvironment(home.path()), stderrPath());
        EXPECT_TRUE(console.started());
        EXPECT_TRUE(answers(console)) << test::ReadTextFile(stderrPath());
        EXPECT_FALSE(console.waitFor(1s)) << "the console runs on";
        EXPECT_TRUE(answers(console)) << "and still serves its pages";
        console.signal(SIGTERM);
        EXPECT_EQ(console.waitFor(10s), std::optional<int>(0));
        return test::ReadTextFile(stderrPath());
    }

    // The record's events, oldest first, read once the console has gone.
    std::vector<store::EventRow> events() const {
        store::StoreOptions options;
        options.directory = data();
        options.say = [](const std::string& line) { ADD_FAILURE() << line; };
        store::Store store(std::move(options));
        EXPECT_TRUE(store.flush());
        store::EventQuery query;
        query.limit = 100;
        Result<std::vector<store::EventRow>> rows = store.queryEvents(query);
        EXPECT_TRUE(rows) << (rows ? "" : rows.error().message);
        std::vector<store::EventRow> found = rows ? *rows : std::vector<store::EventRow>{};
        std::reverse(found.begin(), found.end());
        return found;
    }

    static std::vector<store::EventKind> kindsOf(const std::vector<store::EventRow>& rows) {
        std::vector<store::EventKind> kinds;
        for (const store::EventRow& row : rows) {
            kinds.push_back(row.kind);
        }
        return kinds;
    }

    test::TempDir home;
};

TEST_F(ConsoleStoreTest, RecordLivesInTheDataFolderOwnerOnlyAndOutlivesTheProcess) {
    for (int run = 0; run < 2; ++run) {
        const std::string said = runOnce();
        EXPECT_EQ(countOf(said, Unavailable), 0u) << said;
    }
    struct stat folder {};
    struct stat db {};
    ASSERT_EQ(::stat(data().c_str(), &folder), 0);
    ASSERT_EQ(::stat(file().c_str(), &db), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(db.st_mode & 0777, 0600u);
    using K = store::EventKind;
    EXPECT_EQ(kindsOf(events()),
              (std::vector<K>{K::ConsoleStarted, K::ConsoleStopped, K::ConsoleStarted, K::ConsoleStopped}));
}

TEST_F(ConsoleStoreTest, FaultsAreOneLineAndTheConsoleRunsOn) {
    struct Case {
        const char* name;
        std::function<void(ConsoleStoreTest&)> prepare;
        const char* said;
        std::vector<std::string> wrapper;
    };
    const Case cases[] = {
        {"damaged file",
         [](ConsoleStoreTest& t) {
             std::filesystem::create_directories(t.data());
             test::WriteTextFile(t.file(), std::string(8192, 'x'));
         },
         "已损坏，已移到",
         {}},
        {"folder that cannot be made",
         [](ConsoleStoreTest& t) {
             std::filesystem::create_directories(t.home.file(".local/share"));
             test::WriteTextFile(t.data(), "a file where the folder goes");
         },
         "无法创建数据文件夹",
         {}},
        // The file size limit, inherited through prlimit, stands for a full disk (root writes through modes).
        {"full disk", [](ConsoleStoreTest&) {}, "磁盘已满，无法写入", {"/usr/bin/prlimit", "--fsize=65536"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home.file(".local"));
        c.prepare(*this);
        const std::string said = runOnce(c.wrapper);
        EXPECT_EQ(countOf(said, Unavailable), 1u) << said;
        EXPECT_EQ(countOf(said, c.said), 1u) << said;
    }
    // The damaged file was kept beside the new one (the last case's folder is gone: look at a new run).
    std::filesystem::remove_all(home.file(".local"));
    std::filesystem::create_directories(data());
    test::WriteTextFile(file(), std::string(8192, 'x'));
    runOnce();
    std::vector<std::string> damaged;
    for (const auto& entry : std::filesystem::directory_iterator(data())) {
        if (entry.path().filename().string().starts_with("history.sqlite3.damaged-")) {
            damaged.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(test::ReadTextFile(damaged.front()), std::string(8192, 'x'));
    using K = store::EventKind;
    EXPECT_EQ(kindsOf(events()), (std::vector<K>{K::ConsoleStarted, K::ConsoleStopped}));
}

// Another process holds the file: the console says so once, runs without the record, and the holder's
// record gets nothing of it.
TEST_F(ConsoleStoreTest, FileTakenByAnotherProcessLeavesTheConsoleWithoutTheRecord) {
    store::StoreOptions options;
    options.directory = data();
    options.say = [](const std::string& line) { ADD_FAILURE() << line; };
    store::Store holder(std::move(options));
    ASSERT_TRUE(holder.flush());
    const std::string said = runOnce();
    EXPECT_EQ(countOf(said, Unavailable), 1u) << said;
    EXPECT_EQ(countOf(said, "另一个控制台正在使用"), 1u) << said;
    store::EventQuery query;
    Result<std::vector<store::EventRow>> rows = holder.queryEvents(query);
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->empty());
}

}  // namespace
}  // namespace stakeboard
