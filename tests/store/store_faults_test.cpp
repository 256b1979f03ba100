/*
 * Checks what the store does when its folder or file cannot be used as it stands, and where its
 * data goes by default. Most tests set up a fault, open a Store on it, append something and flush;
 * the flush tells whether the store works, and SaidLines holds what it told the user. A damaged
 * file is moved aside and the store goes on with a new one. A file in use, a later format or a
 * folder that cannot be written leaves the store off: it still takes calls, but says its one line
 * and no more.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard::store {
namespace {

using test::DayStart;
using test::ManualClock;
using test::OptionsFor;
using test::SaidLines;
using test::SampleAt;

constexpr const char* Peer = "10.0.0.1:9000";
// Begins the line about a damaged file as well, although the store then carries on with a new
// file.
constexpr const char* Unavailable = "历史记录不可用：";

bool startsWith(const std::string& text, const std::string& prefix) {
    // With position 0, rfind tries a match at the start only and does not search the rest of the
    // text.
    return text.rfind(prefix, 0) == 0;
}

// Files of `directory` whose names start with `prefix`.
std::vector<std::string> filesStartingWith(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> found;
    // The iterator gives names in no set order, so callers check the count before they use an
    // element.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (startsWith(name, prefix)) {
            found.push_back(name);
        }
    }
    return found;
}

// A store that writes one sample and reads it back: the file works.
void expectWorks(Store& store) {
    store.appendSamples({SampleAt(Peer, DayStart)});
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(store.flush());
    Result<std::optional<int64_t>> key = store.currentKey(Peer);
    // Two things can be missing: the query may fail, or it may succeed and know no such peer.
    // Hence the double dereference below.
    ASSERT_TRUE(key && *key);
    // Both ends of the range count: it is one second long and must hold the sample of that second.
    Result<Series> series = store.readSeries(**key, DayStart, DayStart);
    ASSERT_TRUE(series);
    EXPECT_EQ(series->points.size(), 1u);
}

TEST(StoreFaultsTest, NewStoreIsOwnerOnly) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    const std::string folder = dir.file("share/network.vorn.stakeboard");
    Store store(OptionsFor(folder, clock, said));
    expectWorks(store);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Checked while the store is open and has written, since SQLite removes the -wal file when the
    // last connection closes cleanly.
    for (const std::string& name : {store.path(), store.path() + "-wal", store.path() + ".lock"}) {
        ASSERT_EQ(::stat(name.c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
    EXPECT_TRUE(store.state().available);
    EXPECT_TRUE(said.lines().empty());
}

TEST(StoreFaultsTest, SecondStoreOnTheFileRunsWithoutAndSaysSoOnce) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines first;
    SaidLines second;
    Store owner(OptionsFor(dir.path(), clock, first));
    // The flush makes sure the owner has the file before the other store tries for it.
    ASSERT_TRUE(owner.flush());
    Store other(OptionsFor(dir.path(), clock, second));
    other.appendSamples({SampleAt(Peer, DayStart)});
    other.recordConsole(true);
    Status flushed = other.flush();
    ASSERT_FALSE(flushed);
    // A second append and flush after the failure, to show that the fault is not said again.
    other.appendSamples({SampleAt(Peer, DayStart + 10)});
    EXPECT_FALSE(other.flush());

    ASSERT_EQ(second.lines().size(), 1u);
    EXPECT_TRUE(startsWith(second.lines()[0], Unavailable)) << second.lines()[0];
    EXPECT_NE(second.lines()[0].find("另一个控制台正在使用"), std::string::npos) << second.lines()[0];
    EXPECT_EQ(flushed.error().message, second.lines()[0]);
    const StoreState state = other.state();
    EXPECT_FALSE(state.available);
    EXPECT_EQ(state.reason.original(), second.lines()[0]);
    // A query fails as well, so a caller can tell a store that is off from one without events.
    EXPECT_FALSE(other.queryEvents({}));
    // The owner goes on writing, and nothing of the other's reached its file.
    expectWorks(owner);
    // expectWorks adds a sample but no event, so a row here could only be the other store's
    // recordConsole.
    Result<std::vector<EventRow>> events = owner.queryEvents({});
    ASSERT_TRUE(events);
    EXPECT_TRUE(events->empty());
    EXPECT_TRUE(first.lines().empty());
}

struct CorruptCase {
    const char* what;
    // Damages the closed file at `path`, which holds a few rows.
    void (*damage)(const std::string& path);
};

void overwriteWhole(const std::string& path) {
    // The text replaces the header too, so SQLite does not take the file for a database.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(65536, 'x');
}

// Keeps the header page (so the file still opens as a database) and fills every other page with garbage.
void overwritePagesAfterTheFirst(const std::string& path) {
    const auto size = std::filesystem::file_size(path);
    // Opened for reading as well as writing, because a plain output stream would empty the file
    // first.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(4096);
    // The file must be longer than 4096 bytes, or the unsigned subtraction wraps round; the test's
    // rows see to that.
    out << std::string(size - 4096, '\xA5');
}

class StoreCorruptTest : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(StoreCorruptTest, DamagedFileIsMovedAsideAndANewOneStarted) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    {
        // The block closes the store, so the damage is done to a file nobody has open.
        Store store(OptionsFor(dir.path(), clock, said));
        for (int i = 0; i < 50; ++i) {
            store.recordConsole(true);
            store.appendSamples({SampleAt("10.0.1." + std::to_string(i) + ":80", DayStart)});
        }
        ASSERT_TRUE(store.flush());
    }
    const std::string path = dir.file("history.sqlite3");
    // A journal left behind could be replayed over the damaged pages and change what the next
    // store finds.
    ASSERT_FALSE(std::filesystem::exists(path + "-wal")) << "a clean close checkpoints the journal";
    GetParam().damage(path);
    // Read before the next store opens, to compare with the file that was moved.
    const std::string damaged = ::stakeboard::test::ReadTextFile(path);

    Store store(OptionsFor(dir.path(), clock, said));
    // Recorded while the old file may still be in place; it has to end up in the new one.
    store.recordConsole(true);
    expectWorks(store);
    // The name carries the clock's time in UTC: DayStart is 2027-01-04 00:00:00.
    const std::vector<std::string> moved = filesStartingWith(dir.path(), "history.sqlite3.damaged-20270104-000000");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(::stakeboard::test::ReadTextFile(dir.file(moved[0])), damaged) << "kept as it was, never deleted";
    // Both stores share this list, so one line also means that the first store said nothing.
    ASSERT_EQ(said.lines().size(), 1u);
    EXPECT_TRUE(startsWith(said.lines()[0], Unavailable)) << said.lines()[0];
    EXPECT_NE(said.lines()[0].find("已损坏"), std::string::npos);
    EXPECT_NE(said.lines()[0].find(moved[0]), std::string::npos) << said.lines()[0];
    EXPECT_TRUE(store.state().available);
    Result<std::vector<EventRow>> events = store.queryEvents({});
    ASSERT_TRUE(events);
    // The old file held 50 console events; only the one recorded after the damage is here.
    EXPECT_EQ(events->size(), 1u) << "the new file begins empty";
}

INSTANTIATE_TEST_SUITE_P(Damage, StoreCorruptTest,
                         ::testing::Values(CorruptCase{"not a database at all", overwriteWhole},
                                           CorruptCase{"header intact, pages garbage", overwritePagesAfterTheFirst}),
                         [](const auto& tested) { return "case" + std::to_string(tested.index); });

TEST(StoreFaultsTest, SecondDamagedFileOfTheSameSecondGetsItsOwnName) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    // The clock stands still, so both rounds ask for the same time in the name. The store of the
    // first round is closed before its new file is overwritten in the second.
    for (int round = 0; round < 2; ++round) {
        overwriteWhole(dir.file("history.sqlite3"));
        Store store(OptionsFor(dir.path(), clock, said));
        ASSERT_TRUE(store.flush());
    }
    EXPECT_EQ(filesStartingWith(dir.path(), "history.sqlite3.damaged-").size(), 2u);
}

TEST(StoreFaultsTest, FileOfALaterVersionIsLeftAlone) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    {
        Store store(OptionsFor(dir.path(), clock, said));
        ASSERT_TRUE(store.flush());
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("history.sqlite3").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed before the store opens the file, so that no other connection is in its way.
    sqlite3_close(db);

    Store store(OptionsFor(dir.path(), clock, said));
    store.appendSamples({SampleAt(Peer, DayStart)});
    EXPECT_FALSE(store.flush());
    ASSERT_EQ(said.lines().size(), 1u);
    EXPECT_TRUE(startsWith(said.lines()[0], Unavailable));
    EXPECT_NE(said.lines()[0].find("（格式 99）"), std::string::npos) << said.lines()[0];
    // A later format is not damage: the file must not be renamed, or the newer program would lose
    // its history.
    EXPECT_TRUE(filesStartingWith(dir.path(), "history.sqlite3.damaged-").empty());
}

TEST(StoreFaultsTest, FolderThatCannotBeMadeLeavesTheStoreOff) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    ::stakeboard::test::WriteTextFile(dir.file("plain-file"), "x");
    // The parent is a regular file, so no folder can be made below it, not even by root.
    Store store(OptionsFor(dir.file("plain-file/network.vorn.stakeboard"), clock, said));
    store.appendSamples({SampleAt(Peer, DayStart)});
    EXPECT_FALSE(store.flush());
    ASSERT_EQ(said.lines().size(), 1u);
    EXPECT_TRUE(startsWith(said.lines()[0], "历史记录不可用：无法创建数据文件夹")) << said.lines()[0];
}

// Without root, a folder's mode stops writes (as root they do not: store_process_test mounts one read-only).
TEST(StoreFaultsTest, ReadOnlyFolderLeavesTheStoreOff) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes through file modes; StoreProcessTest.ReadOnlyMountLeavesTheStoreOff covers "
                        "this case with a read-only mount";
    }
    // First an empty folder, where the database cannot be created, then one with a working
    // database.
    for (const bool existing : {false, true}) {
        ::stakeboard::test::TempDir dir;
        ManualClock clock(DayStart);
        SaidLines said;
        if (existing) {
            Store store(OptionsFor(dir.path(), clock, said));
            expectWorks(store);
        }
        // With 0500 the owner can list and enter the folder but create nothing in it. The old
        // database keeps its own mode, yet its journal has to be created beside it.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
        {
            Store store(OptionsFor(dir.path(), clock, said));
            store.appendSamples({SampleAt(Peer, DayStart + 10)});
            // EXPECT and not ASSERT, so that a failure still reaches the chmod that gives the
            // folder its write permission back.
            EXPECT_FALSE(store.flush());
            EXPECT_FALSE(store.state().available);
        }
        ::chmod(dir.path().c_str(), 0700);
        ASSERT_EQ(said.lines().size(), 1u) << "existing file: " << existing;
        EXPECT_TRUE(startsWith(said.lines()[0], "历史记录不可用：无法写入")) << said.lines()[0];
    }
}

}  // namespace
}  // namespace stakeboard::store

namespace stakeboard::store {
namespace {

// The data folder follows XDG_DATA_HOME when it is an absolute path, else HOME.
TEST(StoreFilesTest, DataFolderFollowsTheEnvironment) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* expected;
    };
    // A relative or empty value counts as unset and falls back to HOME.
    const Case cases[] = {
        {"/srv/data", "/srv/data/network.vorn.stakeboard"},
        {"relative/data", "/home/operator/.local/share/network.vorn.stakeboard"},
        {"", "/home/operator/.local/share/network.vorn.stakeboard"},
        {nullptr, "/home/operator/.local/share/network.vorn.stakeboard"},
    };
    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Copied at once, because a later setenv may make the pointers from getenv invalid.
    const std::string savedHome = home ? home : "";
    // An optional keeps unset apart from empty, so that the end of the test can restore either.
    const std::optional<std::string> savedXdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    ::setenv("HOME", "/home/operator", 1);
    for (const Case& c : cases) {
        if (c.xdg != nullptr) {
            ::setenv("XDG_DATA_HOME", c.xdg, 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(DefaultDataDirectory(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    ::setenv("HOME", savedHome.c_str(), 1);
    savedXdg ? (void)::setenv("XDG_DATA_HOME", savedXdg->c_str(), 1) : (void)::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace stakeboard::store
