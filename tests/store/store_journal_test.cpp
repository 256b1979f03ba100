/*
 * Checks the store's record of events and of operations, and its queue while the file is busy.
 * Calls that record something return before it is written, so the tests flush, or wait on an
 * operation's ticket, before they read. Events are read back as rows with finished text, newest
 * first. An operation gets its row when it begins; its ticket gives the row's id, and finishing
 * with that ticket updates the same row. Separate SQLite connections look at the file from outside
 * or hold its lock.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace stakeboard::store {
namespace {

using test::DayStart;
using test::ManualClock;
using test::OptionsFor;
using test::SaidLines;

constexpr const char* PeerA = "10.0.0.1:9000";
constexpr const char* PeerB = "10.0.0.2:9000";

// Records the same fourteen events before each test, so that the tests can name rows by their
// place. The flush at the end of SetUp is what lets them query at once.
class StoreEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = std::make_unique<Store>(OptionsFor(dir_.path(), clock_, said_));
        store_->recordConsole(true);
        // Each step gives the next event a second of its own.
        clock_.advance(1);
        store_->recordPeerAdded(PeerA, "甲", "默认分组");
        clock_.advance(1);
        store_->recordNotice(PeerA, "甲", EventKind::Offline, 100);
        clock_.advance(1);
        store_->recordNotice(PeerB, "乙", EventKind::Stalled, 200);
        clock_.advance(1);
        store_->recordNotice(PeerA, "甲", EventKind::Recovered, 101);
        clock_.advance(1);
        // The height is 0 here and does not appear in the text of an unstable notice.
        store_->recordNotice(PeerA, "甲", EventKind::Unstable, 0);
        clock_.advance(1);
        // The address is the same before and after, so the text of the row names only the name,
        // the group and the credentials.
        store_->recordPeerEdited(PeerEdit{PeerA, PeerA, "甲", "甲一", "默认分组", "备用节点", true});
        clock_.advance(1);
        store_->recordPeerSwitched(PeerB, "乙", false);
        clock_.advance(1);
        // This event and the five after it share one second. They must still come back in reverse
        // order of recording, so time alone cannot decide the order.
        store_->recordGroup(EventKind::GroupAdded, "备用节点");
        store_->recordGroup(EventKind::GroupRenamed, "备用节点", "冷备");
        store_->recordGroup(EventKind::GroupSwitched, "冷备", {}, false);
        store_->recordGroup(EventKind::GroupRemoved, "冷备");
        store_->recordPeerRemoved(PeerB, "乙");
        store_->recordConsole(false);
        ASSERT_TRUE(store_->flush());
        // Read after the flush, when the rows of PeerA are written; the peer must have a key, as
        // nothing checks for one here.
        keyA_ = **store_->currentKey(PeerA);
    }

    std::vector<std::string> texts(const EventQuery& query) {
        Result<std::vector<EventRow>> rows = store_->queryEvents(query);
        // The message is built only when the check fails, so error() is not asked of a good
        // result.
        EXPECT_TRUE(rows) << rows.error().message;
        std::vector<std::string> out;
        // A failed query gives an empty list here, and the test goes on to compare it.
        for (const EventRow& row : rows.value_or(std::vector<EventRow>{})) {
            out.push_back(row.text);
        }
        return out;
    }

    ::stakeboard::test::TempDir dir_;
    ManualClock clock_{DayStart};
    SaidLines said_;
    // Declared last, so it is destroyed first: the store's writer thread uses the clock and the
    // list of lines, which have to outlive it.
    std::unique_ptr<Store> store_;
    int64_t keyA_ = 0;
};

TEST_F(StoreEventsTest, EveryKindIsARowWithItsText) {
    // The fields are kinds, peers, text, limit and offset; empty filters let everything through,
    // and 100 is more than the fourteen rows.
    Result<std::vector<EventRow>> rows = store_->queryEvents(EventQuery{{}, {}, {}, 100, 0});
    ASSERT_TRUE(rows);
    const std::vector<std::pair<EventKind, std::string>> expected = {
        {EventKind::ConsoleStopped, "控制台退出"},
        {EventKind::PeerRemoved, "删除节点: 乙 地址 10.0.0.2:9000"},
        {EventKind::GroupRemoved, "删除分组: 冷备"},
        {EventKind::GroupSwitched, "隐藏分组: 冷备"},
        {EventKind::GroupRenamed, "重命名分组: 备用节点 → 冷备"},
        {EventKind::GroupAdded, "添加分组: 备用节点"},
        {EventKind::PeerSwitched, "关闭节点: 乙"},
        {EventKind::PeerEdited, "修改节点: 甲一 名称 甲 → 甲一，分组 默认分组 → 备用节点，认证信息已更改"},
        {EventKind::Unstable, "不稳定: 甲 十分钟内三次故障"},
        {EventKind::Recovered, "恢复: 甲 高度 101"},
        {EventKind::Stalled, "停滞: 乙 高度 200 不再增长"},
        {EventKind::Offline, "离线: 甲 最后高度 100"},
        {EventKind::PeerAdded, "添加节点: 甲 地址 10.0.0.1:9000 分组 默认分组"},
        {EventKind::ConsoleStarted, "控制台启动"},
    };
    // Stops the test on a wrong count, since the loop and the checks after it index into the rows.
    ASSERT_EQ(rows->size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*rows)[i].kind, expected[i].first) << i;
        EXPECT_EQ((*rows)[i].text, expected[i].second) << i;
    }
    // The console's start was recorded before the clock first moved.
    EXPECT_EQ(rows->back().at, DayStart);
    EXPECT_FALSE(rows->back().key) << "the console's events belong to no peer";
    // Row 11 is the offline notice of PeerA, counted from the newest.
    EXPECT_EQ((*rows)[11].key, std::optional<int64_t>(keyA_));
}

TEST_F(StoreEventsTest, QueriesFilterAndPage) {
    struct Case {
        const char* what;
        EventQuery query;
        std::vector<std::string> expected;
    };
    // Kinds are alternatives to each other, while the different filters must all hold. In the case
    // with all three, the stalled notice has the text but belongs to PeerB, and the recovery of
    // PeerA has the text but another kind; one row is left. Offset 13 of fourteen rows leaves only
    // the oldest, although the limit is 2.
    const std::vector<Case> cases = {
        {"by kind",
         {{EventKind::Offline, EventKind::Recovered}, {}, {}, 100, 0},
         {"恢复: 甲 高度 101", "离线: 甲 最后高度 100"}},
        {"by peer",
         {{}, {keyA_}, {}, 100, 0},
         {"修改节点: 甲一 名称 甲 → 甲一，分组 默认分组 → 备用节点，认证信息已更改", "不稳定: 甲 十分钟内三次故障",
          "恢复: 甲 高度 101", "离线: 甲 最后高度 100", "添加节点: 甲 地址 10.0.0.1:9000 分组 默认分组"}},
        {"by text", {{}, {}, "冷备", 100, 0}, {"删除分组: 冷备", "隐藏分组: 冷备", "重命名分组: 备用节点 → 冷备"}},
        {"by all three",
         {{EventKind::Offline, EventKind::Stalled}, {keyA_}, "高度", 100, 0},
         {"离线: 甲 最后高度 100"}},
        {"limit", {{}, {}, {}, 2, 0}, {"控制台退出", "删除节点: 乙 地址 10.0.0.2:9000"}},
        {"offset", {{}, {}, {}, 2, 13}, {"控制台启动"}},
        {"nothing matches", {{}, {}, "没有这段文字", 100, 0}, {}},
        {"a % is text, not a pattern", {{}, {}, "%", 100, 0}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(texts(c.query), c.expected) << c.what;
    }
}

class StoreOperationsTest : public ::testing::Test {
protected:
    OperationStart transfer() const {
        return OperationStart{PeerA, "甲", "transfer", "VsFrom", "VsTo", "", 123'456'789, 1'000, 88'000};
    }
    // Newest first: the tests take front() for the operation they began last.
    std::vector<OperationRow> rows() {
        Result<std::vector<OperationRow>> found = store_->queryOperations({});
        EXPECT_TRUE(found) << found.error().message;
        return found.value_or(std::vector<OperationRow>{});
    }

    ::stakeboard::test::TempDir dir_;
    ManualClock clock_{DayStart};
    SaidLines said_;
    std::unique_ptr<Store> store_ = std::make_unique<Store>(OptionsFor(dir_.path(), clock_, said_));
};

// The row is on disk once the ticket says so, before any flush: another connection sees it.
TEST_F(StoreOperationsTest, RowIsCommittedBeforeTheTicketSaysWritten) {
    OperationTicket ticket = store_->beginOperation(transfer());
    // Bounded, so a writer that never answers fails the test instead of hanging it.
    ASSERT_EQ(ticket.row.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const std::optional<int64_t> row = ticket.row.get();
    // An empty value would mean that no row was written.
    ASSERT_TRUE(row);
    sqlite3* db = nullptr;
    // A connection of its own sees only committed data, so finding the row proves that the commit
    // came before the ticket's answer.
    ASSERT_EQ(sqlite3_open_v2(store_->path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT state, amount FROM operations WHERE id = ?", -1, &stmt, nullptr),
              SQLITE_OK);
    // Parameters are numbered from 1, the columns read below from 0.
    sqlite3_bind_int64(stmt, 1, *row);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "pending");
    EXPECT_EQ(sqlite3_column_int64(stmt, 1), 123'456'789);
    // The statement goes first, as sqlite3_close refuses to close a connection with open
    // statements.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(StoreOperationsTest, EachOutcomeUpdatesTheRow) {
    struct Case {
        OperationOutcome outcome;
        OperationState state;
        std::string result, error;
    };
    const std::vector<Case> cases = {
        {OperationOutcome::Succeeded("0xabc123"), OperationState::Succeeded, "0xabc123", ""},
        {OperationOutcome::Failed("余额不足"), OperationState::Failed, "", "余额不足"},
        {OperationOutcome::Unknown(), OperationState::Unknown, "", ""},
    };
    for (const Case& c : cases) {
        // Back to the same second in each round, so all three operations start together and
        // front() must still be the latest.
        clock_.set(DayStart);
        OperationTicket ticket = store_->beginOperation(transfer());
        // get() is called again on this ticket further down, which a plain std::future would not
        // allow.
        ASSERT_TRUE(ticket.row.get());
        ASSERT_TRUE(store_->flush());
        ASSERT_FALSE(rows().empty());
        OperationRow pending = rows().front();
        EXPECT_EQ(pending.state, OperationState::Pending);
        EXPECT_FALSE(pending.finishedAt);

        // Seven seconds pass before the end, so a start time overwritten by the update would show.
        clock_.set(DayStart + 7);
        store_->finishOperation(ticket, c.outcome);
        ASSERT_TRUE(store_->flush());
        const OperationRow done = rows().front();
        // The outcome must land in the row the ticket named, not in a new one.
        EXPECT_EQ(done.id, *ticket.row.get());
        EXPECT_EQ(done.state, c.state);
        EXPECT_EQ(done.result, c.result);
        EXPECT_EQ(done.error, c.error);
        EXPECT_EQ(done.startedAt, DayStart);
        EXPECT_EQ(done.finishedAt, std::optional<int64_t>(DayStart + 7));
        EXPECT_EQ(done.operation, "transfer");
        EXPECT_EQ(done.from, "VsFrom");
        EXPECT_EQ(done.to, "VsTo");
        EXPECT_EQ(done.amount, 123'456'789u);
        EXPECT_EQ(done.fee, 1'000u);
        EXPECT_EQ(done.frozenHeight, std::optional<uint64_t>(88'000));
        EXPECT_EQ(done.key, **store_->currentKey(PeerA));
    }
    // One row for each operation: finishing adds none.
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(StoreOperationsTest, FullRangeOfBaseUnitsIsKept) {
    OperationStart start = transfer();
    // SQLite's integers are signed 64-bit, so this amount and the fee of 2^63 lie above the
    // largest positive one and must still come back unchanged.
    start.amount = UINT64_MAX;
    start.fee = uint64_t{1} << 63;
    // No frozen height must stay apart from a height of 0.
    start.frozenHeight.reset();
    store_->beginOperation(start);
    ASSERT_TRUE(store_->flush());
    const OperationRow row = rows().front();
    EXPECT_EQ(row.amount, UINT64_MAX);
    EXPECT_EQ(row.fee, uint64_t{1} << 63);
    EXPECT_FALSE(row.frozenHeight);
}

TEST_F(StoreOperationsTest, RowLeftPendingByAnEndedRunIsUnknown) {
    store_->beginOperation(transfer());
    ASSERT_TRUE(store_->flush());
    // Ends the run with no outcome recorded. The old store must be gone before the new one is
    // made, because it holds the file and the new one would find it taken.
    store_.reset();
    store_ = std::make_unique<Store>(OptionsFor(dir_.path(), clock_, said_));
    // Waits until the new store has opened the file and dealt with the pending row.
    ASSERT_TRUE(store_->flush());
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows().front().state, OperationState::Unknown);
}

TEST_F(StoreOperationsTest, UnavailableStoreAnswersAtOnceWithoutARow) {
    // Makes sure store_ holds the file before the other store tries for it.
    ASSERT_TRUE(store_->flush());
    SaidLines second;
    Store other(OptionsFor(dir_.path(), clock_, second));  // the file is taken by store_
    OperationTicket ticket = other.beginOperation(transfer());
    ASSERT_EQ(ticket.row.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(ticket.row.get());
    other.finishOperation(ticket, OperationOutcome::Succeeded("0x1"));  // ignored, not a failure
    // The store is still off, so flush reports that, whatever happened to the outcome.
    EXPECT_FALSE(other.flush());
    EXPECT_TRUE(rows().empty());
}

}  // namespace
}  // namespace stakeboard::store

namespace stakeboard::store {
namespace {

// While another connection holds the file's write lock the writer waits (up to its busy time-out), and the
// callers do not: their passes queue, past the queue's bound a pass is dropped and counted, and once the lock
// is let go the queued passes are written. Had an append waited for the disk, the test would never reach the
// line that lets the lock go.
TEST(StoreQueueTest, CallersNeverWaitForABusyFile) {
    ::stakeboard::test::TempDir dir;
    ManualClock clock(DayStart);
    SaidLines said;
    StoreOptions options = OptionsFor(dir.path(), clock, said);
    // Room for one pass of 60 samples but not for two.
    options.maxQueuedSamples = 100;
    Store store(options);
    // The file and its tables have to exist before the lock is taken.
    ASSERT_TRUE(store.flush());

    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(store.path().c_str(), &holder), SQLITE_OK);
    // EXCLUSIVE takes the lock at once, where a plain BEGIN would wait for the first statement
    // that needs it.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto passAt = [](int64_t at) {
        std::vector<PeerSample> pass;
        for (int i = 0; i < 60; ++i) {
            pass.push_back(test::SampleAt("10.3.0." + std::to_string(i) + ":80", at));
        }
        return pass;
    };
    // This pass has to leave the queue before the next ones come, or it would use up the room
    // meant for the second.
    store.appendSamples(passAt(DayStart));
    // The writer has taken the first pass and waits for the lock.
    ASSERT_TRUE(::stakeboard::test::Eventually([&] { return store.queuedSamples() == 0; }));
    store.recordConsole(true);
    store.appendSamples(passAt(DayStart + 10));
    store.appendSamples(passAt(DayStart + 20));  // 120 queued: over the bound, dropped
    // The third pass is refused whole: the queue is not filled up to 100 with part of it.
    EXPECT_EQ(store.queuedSamples(), 60u);
    EXPECT_EQ(store.droppedSamples(), 60u);
    // From here the writer can go on; its first pass has been waiting for the lock since it was
    // taken from the queue.
    ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);

    ASSERT_TRUE(store.flush());
    Result<std::vector<PeerKeyRow>> peers = store.listPeers();
    ASSERT_TRUE(peers);
    ASSERT_EQ(peers->size(), 60u);
    for (const PeerKeyRow& peer : *peers) {
        // The range includes DayStart + 20, the time of the dropped pass, so any sample of it that
        // slipped in would make a third point.
        Result<Series> series = store.readSeries(peer.key, DayStart, DayStart + 20);
        ASSERT_TRUE(series);
        EXPECT_EQ(series->points.size(), 2u) << "two of the three passes, each whole";
    }
    // Neither the wait nor the dropped pass counts as a fault to tell the user. front() is reached
    // only if there is a line.
    EXPECT_TRUE(said.lines().empty()) << said.lines().front();
}

}  // namespace
}  // namespace stakeboard::store
