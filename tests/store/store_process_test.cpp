/*
 * Runs the store in a child process and judges it from outside, by its exit status, its standard
 * error and the file it leaves. Two tests kill the child and then open the same folder with a
 * Store of their own; the other two let it run to its end and count the lines it printed. Files
 * tell the parent when to go on: committed pass numbers in one test, a ready mark in another.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store_fixture.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

// The store in a process of its own (tests/store/store_child.cpp): killed in the middle of a write, holding
// the file against this one, at its file size limit, on a read-only mount.
namespace stakeboard::store {
namespace {

using ::stakeboard::test::ChildProcess;
using ::stakeboard::test::ReadTextFile;
using ::stakeboard::test::TempDir;
using test::DayStart;
using test::ManualClock;
using test::OptionsFor;
using test::SaidLines;

// Handed to the child as an argument and compared with listPeers afterwards, so both sides must
// take it from here.
constexpr int ChildPeers = 2000;

std::map<std::string, std::string> childEnvironment(const TempDir& dir) {
    return ::stakeboard::test::IsolatedEnvironment(dir.path());
}

// The pass numbers the child said were committed.
std::vector<int64_t> progressOf(const std::string& path) {
    std::istringstream in(ReadTextFile(path));
    std::vector<int64_t> passes;
    for (std::string line; std::getline(in, line);) {
        passes.push_back(std::stoll(line));
    }
    return passes;
}

// Returns SQLite's "ok" for a sound file, otherwise the first problem it names, or "cannot open"
// when the open, the prepare or the step fails.
std::string integrityOf(const std::string& path) {
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            answer = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        // Finalizing comes before closing, because sqlite3_close refuses a connection with a live
        // statement; both calls accept null.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return answer;
}

// Killed at random moments while it writes passes of 2,000 peers, the child leaves a file that opens whole,
// with every pass it saw committed, and each pass either for all of its peers or for none.
TEST(StoreProcessTest, KillDuringAWriteKeepsEveryCommittedPass) {
    // The fixed seed keeps the sequence of delays the same from run to run; the exact point of the
    // kill still varies with scheduling.
    std::mt19937 random(20270103);
    std::uniform_int_distribution<int> delayMicros(0, 20000);
    // Round 0 waits for 2 committed passes and round 5 for 7, so the kill meets files of growing
    // size.
    for (int round = 0; round < 6; ++round) {
        TempDir dir;
        const std::string progress = dir.file("progress");
        ChildProcess child(STORE_CHILD_BINARY, {"write", dir.file("data"), progress, std::to_string(ChildPeers)},
                           childEnvironment(dir), dir.file("stderr"));
        ASSERT_TRUE(child.started());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (progressOf(progress).size() < static_cast<size_t>(2 + round) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        child.signal(SIGKILL);
        // A status of -SIGKILL shows that the child was still running when killed; waiting also
        // ensures that it writes nothing more to the files read below.
        ASSERT_EQ(child.waitFor(std::chrono::seconds(10)), std::optional<int>(-SIGKILL))
            << ReadTextFile(dir.file("stderr"));
        // Read again, as the child may have committed more passes between the last poll and the
        // kill.
        const std::vector<int64_t> committed = progressOf(progress);
        ASSERT_GE(committed.size(), static_cast<size_t>(2 + round)) << "round " << round;

        const std::string path = dir.file("data/history.sqlite3");
        ASSERT_EQ(integrityOf(path), "ok") << "round " << round;
        ManualClock clock(DayStart);
        SaidLines said;
        Store store(OptionsFor(dir.file("data"), clock, said));
        ASSERT_TRUE(store.flush()) << "the dead child's lock went with it";
        Result<std::vector<PeerKeyRow>> peers = store.listPeers();
        ASSERT_TRUE(peers);
        ASSERT_EQ(peers->size(), static_cast<size_t>(ChildPeers));
        std::optional<size_t> passes;
        for (const PeerKeyRow& peer : *peers) {
            Result<Series> series = store.readSeries(peer.key, DayStart, DayStart + 86400);
            ASSERT_TRUE(series);
            if (!passes) {
                passes = series->points.size();
                // The bounds allow for a child that dies after a commit and before noting it: with
                // 3 passes noted, the file may hold 3 or 4, but not 2.
                ASSERT_GE(*passes, committed.size()) << "round " << round << ": a committed pass is missing";
                ASSERT_LE(*passes, committed.size() + 1) << "at most the pass under way when it died";
            }
            ASSERT_EQ(series->points.size(), *passes) << "a pass written for some peers and not others";
            for (size_t n = 0; n < *passes; ++n) {
                // Pass n carries its own number as the balance: the third point, n = 2, must be at
                // DayStart + 20 with balance 2, so a lost or repeated pass shows.
                ASSERT_EQ(series->points[n].at, DayStart + static_cast<int64_t>(n) * 10);
                ASSERT_EQ(series->points[n].balance, static_cast<float>(n));
            }
        }
        EXPECT_TRUE(said.lines().empty());
    }
}

TEST(StoreProcessTest, FileHeldByAnotherProcessIsLeftToIt) {
    TempDir dir;
    const std::string ready = dir.file("ready");
    ChildProcess child(STORE_CHILD_BINARY, {"hold", dir.file("data"), ready}, childEnvironment(dir),
                       dir.file("stderr"));
    ASSERT_TRUE(child.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Opening the store before the child reports ready could let this process take the file first
    // and turn the roles round.
    while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(std::filesystem::exists(ready));

    ManualClock clock(DayStart);
    SaidLines said;
    {
        // Lives in a block of its own so that the refused store is gone before the folder is
        // opened again below.
        Store store(OptionsFor(dir.file("data"), clock, said));
        store.recordConsole(true);
        EXPECT_FALSE(store.flush());
        ASSERT_EQ(said.lines().size(), 1u);
        EXPECT_NE(said.lines()[0].find("历史记录不可用：另一个控制台正在使用"), std::string::npos) << said.lines()[0];
    }
    child.signal(SIGKILL);
    child.waitFor(std::chrono::seconds(10));
    Store store(OptionsFor(dir.file("data"), clock, said));
    EXPECT_TRUE(store.flush()) << "free again once the holder is gone";
}

// Counts matches that don't overlap: "aaa" holds "aa" once. The part must not be empty, or the
// search would stay in one place.
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// At its file size limit (as on a full disk) the child says so once on standard error, keeps running, and
// writes again once there is room.
TEST(StoreProcessTest, FullDiskIsSaidOnceAndTheProcessGoesOn) {
    TempDir dir;
    ChildProcess child(STORE_CHILD_BINARY, {"full", dir.file("data"), std::to_string(512 * 1024)},
                       childEnvironment(dir), dir.file("stderr"));
    ASSERT_TRUE(child.started());
    const std::optional<int> status = child.waitFor(std::chrono::seconds(120));
    const std::string said = ReadTextFile(dir.file("stderr"));
    ASSERT_EQ(status, std::optional<int>(0)) << said;
    EXPECT_EQ(countOf(said, "历史记录不可用：磁盘已满，无法写入"), 1u) << said;
    EXPECT_EQ(countOf(said, "\n"), 2u) << "the fault and the resumption, nothing more: " << said;
    EXPECT_EQ(countOf(said, "历史记录恢复写入"), 1u) << said;
    EXPECT_EQ(integrityOf(dir.file("data/history.sqlite3")), "ok");
}

// Root writes through file modes, so the folder is mounted read-only in the child's own mount namespace.
TEST(StoreProcessTest, ReadOnlyMountLeavesTheStoreOff) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root may mount; StoreFaultsTest.ReadOnlyFolderLeavesTheStoreOff covers this with modes";
    }
    // An empty folder and one with a history file are separate cases: in the first the store can't
    // create its file, in the second it can't write to the one it finds.
    for (const bool existing : {false, true}) {
        TempDir dir;
        const std::string data = dir.file("data");
        if (existing) {
            // This store closes with the block, before the child starts, so the child meets a
            // read-only folder and not a file held by another process.
            ManualClock clock(DayStart);
            SaidLines said;
            Store store(OptionsFor(data, clock, said));
            store.recordConsole(true);
            ASSERT_TRUE(store.flush());
        } else {
            std::filesystem::create_directories(data);
        }
        ChildProcess child(STORE_CHILD_BINARY, {"readonly", data}, childEnvironment(dir), dir.file("stderr"));
        ASSERT_TRUE(child.started());
        const std::optional<int> status = child.waitFor(std::chrono::seconds(60));
        if (status == std::optional<int>(77)) {
            GTEST_SKIP() << "no mount namespace can be made here (unshare or mount refused), and root ignores "
                            "file modes: no other way to make a folder read-only for this process";
        }
        const std::string said = ReadTextFile(dir.file("stderr"));
        ASSERT_EQ(status, std::optional<int>(0)) << said;
        EXPECT_EQ(countOf(said, "\n"), 1u) << said;
        EXPECT_EQ(countOf(said, "历史记录不可用：无法写入"), 1u) << "existing file: " << existing << ": " << said;
    }
}

}  // namespace
}  // namespace stakeboard::store
