// The events the window gives the lasting store: the operator's registry changes, through the models'
// wrappers of the core operations, and the notices the desktop notifier decides on.
#include <QDBusConnection>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <atomic>
#include <set>
#include <stop_token>

#include <gtest/gtest.h>

#include "core/bulk_operations.h"
#include "core/registry.h"
#include "store/store.h"
#include "support/registry_fixture.h"
#include "ui/main_window.h"
#include "ui/pages/events_page.h"
#include "ui/pages/log_texts.h"
#include "ui/widgets/select.h"
#include "ui/models/history_store.h"
#include "ui/notifications/desktop_notifier.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

using store::EventKind;

// Gives each test a real store in a temporary directory and installs it with SetHistoryStore. The
// code under test finds it there and writes to it, and events() reads the rows back. The fixture
// keeps ownership; what it hands over is a plain pointer.
class HistoryEventsTest : public test::UiTest {
protected:
    void SetUp() override {
        test::UiTest::SetUp();
        store::StoreOptions options;
        options.directory = storeDir_.path();
        options.say = [](const std::string&) {};
        // The store takes its time from now_, which stands still until later() moves it. The
        // callback keeps a pointer to the fixture, so the store must not outlive it.
        options.clock = [this] { return store::WallClock::time_point(std::chrono::seconds(now_.load())); };
        store_ = std::make_unique<store::Store>(std::move(options));
        // A successful flush shows that the store has its file open and can write, so a test does
        // not begin with a store that records nothing.
        ASSERT_TRUE(store_->flush());
        SetHistoryStore(store_.get());
    }
    void TearDown() override {
        // The shared pointer to the store is cleared before the store is destroyed; the other way
        // round, code that records in between would reach a dead object.
        SetHistoryStore(nullptr);
        store_.reset();
        test::UiTest::TearDown();
    }

    // The events written so far, oldest first.
    std::vector<store::EventRow> events() {
        // Rows still waiting are written first, or the query could miss what the test has just
        // recorded.
        EXPECT_TRUE(store_->flush());
        store::EventQuery query;
        query.limit = 1000;
        Result<std::vector<store::EventRow>> found = store_->queryEvents(query);
        EXPECT_TRUE(found);
        // A failed query has already been reported above; the empty list keeps the failed result
        // from being dereferenced.
        std::vector<store::EventRow> rows = found ? *found : std::vector<store::EventRow>{};
        // The query gives the newest row first, while the tests compare in the order things
        // happened.
        std::reverse(rows.begin(), rows.end());
        return rows;
    }

    // Only builds the peer; adding it is left to the caller. The endpoint doubles as the index,
    // which is why the tests address peers by endpoint. Passwords here begin with "pw-", the mark
    // searched for in the event texts.
    static std::shared_ptr<Peer> record(const std::string& name, const std::string& endpoint,
                                        const std::string& password = "pw-1") {
        auto peer = std::make_shared<Peer>();
        peer->Name = name;
        peer->Endpoint = endpoint;
        peer->Index = endpoint;
        peer->Group = std::string(DefaultGroupName);
        peer->RpcUser = "user";
        peer->RpcPwd = password;
        return peer;
    }

    // Writes to the registry directly, not through AddGroupRecorded, so the group exists without
    // leaving an event that would upset a row count.
    static void addGroupForTest(const std::string& name) {
        std::lock_guard lock(registryLock);
        auto group = std::make_shared<Group>();
        group->Name = name;
        group->Show = true;
        nodeManagement.PeerGroup.push_back(group);
    }

    // The store's clock, moved on by the tests: a second before each record keeps their order apart.
    void later() {
        // The pending rows are written before the time moves on.
        ASSERT_TRUE(store_->flush());
        ++now_;
    }

    // Declared before store_ and so destroyed after it: the directory is still there when the
    // store closes.
    test::TempDir storeDir_;
    std::atomic<int64_t> now_{1'800'000'000};
    std::unique_ptr<store::Store> store_;
};

// Twelve calls lead to eight events. The refused addition, the save without changes and the two
// repeated switches are the four that must leave no trace.
TEST_F(HistoryEventsTest, RegistryChangesBecomeEventsWithoutCredentials) {
    ASSERT_TRUE(AddPeerRecorded(record("alpha", "127.0.0.1:7001")));
    // A refused change is no event.
    EXPECT_FALSE(AddPeerRecorded(record("alpha", "127.0.0.1:7002")));
    // Name and password change in one save, which makes a single event. Its text has to mention
    // the new name and keep quiet about the password.
    ASSERT_TRUE(UpdatePeerRecorded("127.0.0.1:7001", *record("beta", "127.0.0.1:7001", "pw-2")));
    // Saved with nothing changed: no event.
    ASSERT_TRUE(UpdatePeerRecorded("127.0.0.1:7001", *record("beta", "127.0.0.1:7001", "pw-2")));
    SwitchPeerRecorded("127.0.0.1:7001", true);
    SwitchPeerRecorded("127.0.0.1:7001", true);  // already on: no event
    ASSERT_TRUE(AddGroupRecorded("g1"));
    ASSERT_TRUE(RenameGroupRecorded("g1", "g2"));
    ShowGroupRecorded("g2", false);
    ShowGroupRecorded("g2", false);  // already hidden: no event
    ASSERT_TRUE(DeleteGroupRecorded("g2"));
    ASSERT_TRUE(RemovePeerRecorded("127.0.0.1:7001"));

    const std::vector<store::EventRow> rows = events();
    std::vector<EventKind> kinds;
    for (const store::EventRow& row : rows) {
        kinds.push_back(row.kind);
        // Both the old and the new password begin with this, so one search covers either.
        EXPECT_EQ(row.text.find("pw-"), std::string::npos) << row.text;
        EXPECT_FALSE(row.text.empty());
    }
    const std::vector<EventKind> want = {EventKind::PeerAdded,    EventKind::PeerEdited,   EventKind::PeerSwitched,
                                         EventKind::GroupAdded,   EventKind::GroupRenamed, EventKind::GroupSwitched,
                                         EventKind::GroupRemoved, EventKind::PeerRemoved};
    EXPECT_EQ(kinds, want);
    // Comparing the kinds does not stop the test on a mismatch; this does, before single rows are
    // indexed.
    ASSERT_EQ(rows.size(), want.size());
    // The peer's events share its key: the rename kept it; the removal ended it.
    ASSERT_TRUE(rows[0].key && rows[1].key && rows[2].key && rows.back().key);
    EXPECT_EQ(*rows[0].key, *rows[1].key);
    EXPECT_EQ(*rows[0].key, *rows.back().key);
    EXPECT_NE(rows[1].text.find("beta"), std::string::npos) << rows[1].text;
    // The answer has two levels: the outer result says whether the query worked, the inner
    // optional whether the endpoint has a key now. After the removal the first must hold and the
    // second be empty.
    Result<std::optional<int64_t>> current = store_->currentKey("127.0.0.1:7001");
    ASSERT_TRUE(current);
    EXPECT_FALSE(*current);
}

// Operations over many peers (the table's bulk move and removal, an import) are recorded by what they changed.
TEST_F(HistoryEventsTest, ChangesOfManyPeersAreRecordedByWhatTheyChanged) {
    ASSERT_TRUE(AddPeerRecorded(record("a", "127.0.0.1:7401")));
    ASSERT_TRUE(AddPeerRecorded(record("b", "127.0.0.1:7402")));
    ASSERT_TRUE(AddGroupRecorded("g"));
    // The three set-up calls have left events of their own; only rows after this position are
    // examined.
    const size_t before = events().size();
    {
        // Must be created before the operation and asked to record after it. The operation is not
        // told about it, so what changed can only come from comparing the registry at the two
        // moments.
        const RegistryChanges changes;
        ASSERT_TRUE(PeersMove({"127.0.0.1:7401", "127.0.0.1:7402"}, "g"));
        changes.record();
    }
    {
        const RegistryChanges changes;
        ASSERT_TRUE(PeersRemove({"127.0.0.1:7401"}));
        changes.record();
    }
    {
        const RegistryChanges nothing;  // no change, no event
        nothing.record();
    }
    const std::vector<store::EventRow> rows = events();
    // Moving two peers makes one event for each, and the removal makes the third.
    ASSERT_EQ(rows.size(), before + 3);
    // A multiset compares the kinds without regard to their order but still counts repeats, so one
    // missing PeerEdited would show.
    std::multiset<EventKind> kinds;
    for (size_t i = before; i < rows.size(); ++i) {
        kinds.insert(rows[i].kind);
        EXPECT_EQ(rows[i].text.find("pw-"), std::string::npos) << rows[i].text;
    }
    EXPECT_EQ(kinds, (std::multiset<EventKind>{EventKind::PeerEdited, EventKind::PeerEdited, EventKind::PeerRemoved}));
    EXPECT_NE(rows.back().text.find("a"), std::string::npos) << rows.back().text;
    // Removal ends the key of the first peer, while the second, only moved to another group, still
    // has one.
    Result<std::optional<int64_t>> removed = store_->currentKey("127.0.0.1:7401");
    ASSERT_TRUE(removed);
    EXPECT_FALSE(*removed);
    Result<std::optional<int64_t>> kept = store_->currentKey("127.0.0.1:7402");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(*kept);
}

TEST_F(HistoryEventsTest, NoticesAreRecordedWhetherOrNotTheDesktopIsTold) {
    notifications::NoticeTime now{notifications::SteadyClock::now(), notifications::WallClock::now()};
    // No connection was registered under this name, so Qt returns an object that is not connected
    // and no message can leave. The second callback reads now by reference, which lets the test
    // move the notifier's time.
    notifications::DesktopNotifier notifier([] { return QDBusConnection(QStringLiteral("never-connected")); },
                                            [&now] { return now; });
    // This variable does not hide the namespace peer in the two lines that follow: a name before
    // "::" is looked up only among namespaces, types and templates.
    auto peer = test::InsertPeer("n1", "127.0.0.1:7101", true);
    using peer::PeerChange;
    using peer::PeerChangeKind;
    // Wraps one change of the peer in the input deliver expects, as a pass in which nothing else
    // happened.
    const auto change = [](PeerChangeKind kind, uint64_t height) {
        PeerChange one;
        one.index = "127.0.0.1:7101";
        one.name = "n1";
        one.kind = kind;
        one.height = height;
        notifications::NoticeInput input;
        input.changes = {one};
        return input;
    };
    notifier.deliver(change(PeerChangeKind::Offline, 10), false);
    now.steady += std::chrono::minutes(1);
    notifier.deliver(change(PeerChangeKind::Recovered, 11), false);
    // The last two deliveries share this moment: the stall is announced, and the failure that
    // follows comes with no time in between.
    now.steady += std::chrono::minutes(1);
    notifier.deliver(change(PeerChangeKind::Stalled, 11), false);
    // A failure while one is announced: the policy says nothing, and neither does the record.
    notifier.deliver(change(PeerChangeKind::Offline, 11), false);

    const std::vector<store::EventRow> rows = events();
    std::vector<EventKind> kinds;
    for (const store::EventRow& row : rows) {
        kinds.push_back(row.kind);
        EXPECT_NE(row.text.find("n1"), std::string::npos) << row.text;
    }
    // Four deliveries leave three rows, since the record follows the policy's decision and not the
    // raw change.
    EXPECT_EQ(kinds, (std::vector<EventKind>{EventKind::Offline, EventKind::Recovered, EventKind::Stalled}));
    // Nothing was sent, yet the rows above exist: recording does not wait for a message to go out.
    EXPECT_EQ(notifier.sent(), 0);
}

// The window's mark: shown, in the store's words, while the store does not record; hidden while it does and
// when the console runs without one.
TEST_F(HistoryEventsTest, WindowMarksAStoreThatDoesNotRecord) {
    std::stop_source context;
    // Declared before the second store, whose callback appends to it, so it is destroyed after
    // that store.
    std::vector<std::string> said;
    store::StoreOptions options;
    options.directory = storeDir_.path();
    options.say = [&said](const std::string& line) { said.push_back(line); };
    store::Store second(std::move(options));  // the file is the fixture's store's: taken
    ASSERT_FALSE(second.flush());
    // The moment the writer opens the file is no fault; a file taken is one.
    EXPECT_TRUE(HistoryOpening(store::StoreState{false, Text(QT_TRANSLATE_NOOP("CoreText", "历史记录正在打开"))}));
    // Neither store is still opening: the second has failed for good and the fixture's is
    // recording. Only the passing state above may count as opening.
    EXPECT_FALSE(HistoryOpening(second.state()));
    EXPECT_FALSE(HistoryOpening(store_->state()));
    struct Case {
        store::Store* store;
        bool shown;
    };
    // The null case has to stay last. It takes the second store out of the shared pointer before
    // that store is destroyed at the end of the test, which happens ahead of TearDown.
    for (const Case& c : {Case{store_.get(), false}, Case{&second, true}, Case{nullptr, false}}) {
        // Set before the window is built, so the window finds this store from the start.
        SetHistoryStore(c.store);
        MainWindow window(context.get_token());
        window.show();
        EXPECT_EQ(window.historyMark()->isVisibleTo(&window), c.shown);
        if (c.shown) {
            // The store reported its trouble once, and the mark must repeat that line word for
            // word.
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(window.historyMark()->text().toStdString(), said.front());
            EXPECT_TRUE(window.historyMark()->text().startsWith(QStringLiteral("历史记录不可用：另一个控制台正在使用")))
                << window.historyMark()->text().toStdString();
            // Plain text keeps anything in the message that looks like markup from being rendered.
            EXPECT_EQ(window.historyMark()->textFormat(), Qt::PlainText);
        }
    }
}

TEST_F(HistoryEventsTest, EventsPageFiltersMarksUnknownOutcomesAndExportsWhatItShows) {
    addGroupForTest("东区");
    test::InsertPeer("e1", "127.0.0.1:7201", true, "东区");
    test::InsertPeer("w1", "127.0.0.1:7202", true);
    store_->recordNotice("127.0.0.1:7201", "e1", EventKind::Offline, 5);
    later();
    store_->recordNotice("127.0.0.1:7202", "w1", EventKind::Stalled, 6);
    later();
    // Both operations start from this same description; only their tickets tell them apart
    // afterwards.
    store::OperationStart start;
    start.endpoint = "127.0.0.1:7202";
    start.name = "w1";
    start.operation = "transfer";
    start.from = "A";
    start.to = "=B";  // a formula to a spreadsheet
    // In base units, 100000000 to one: the amount is 1.5 and the fee below 0.1, as the exported
    // text shows.
    start.amount = 150000000;
    start.fee = 10000000;
    const store::OperationTicket lost = store_->beginOperation(start);
    later();
    const store::OperationTicket sent = store_->beginOperation(start);
    ASSERT_TRUE(store_->flush());
    // Finishing gives an outcome to the row the ticket stands for and adds none, so two notices
    // and two operations make the four rows expected below.
    store_->finishOperation(lost, store::OperationOutcome::Unknown());
    store_->finishOperation(sent, store::OperationOutcome::Succeeded("ok"));
    ASSERT_TRUE(store_->flush());

    EventsPage page(nullptr);
    // The page applies its reads some time after a filter changes. The count is taken before the
    // change so that a quick read is not missed, and the change must really cause a read, or the
    // wait fails.
    const auto read = [&page](const std::function<void()>& change) {
        const int before = page.readsApplied();
        change();
        EXPECT_TRUE(test::WaitUntil([&] { return page.readsApplied() > before; }));
    };
    // The page reads once by itself when it is created; waiting for that keeps it from being
    // mistaken for the answer to a later change.
    ASSERT_TRUE(test::WaitUntil([&] { return page.readsApplied() > 0; }));
    EXPECT_EQ(page.table()->rowCount(), 4);
    EXPECT_EQ(page.kindSelect()->accessibleName(), QStringLiteral("类型"));
    EXPECT_EQ(page.groupSelect()->accessibleName(), QStringLiteral("分组"));
    EXPECT_EQ(page.textEntry()->accessibleName(), QStringLiteral("搜索"));

    struct Case {
        const char* kind;
        const char* group;  // "" for every group
        const char* text;
        std::vector<std::string> peers;  // the rows' peers, newest first
    };
    // The filters narrow together: the stalled peer w1 is not in the group 东区, so the last row
    // finds nothing. The page is kept from case to case, so each starts from the filters the one
    // before it left.
    const Case cases[] = {
        {"全部", "", "", {"w1", "w1", "w1", "e1"}},
        {"离线", "", "", {"e1"}},
        {"钱包操作", "", "", {"w1", "w1"}},
        {"结果未知的操作", "", "", {"w1"}},
        {"全部", "东区", "", {"e1"}},
        {"全部", "", "e1", {"e1"}},
        {"停滞", "东区", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + "/" + c.group + "/" + c.text);
        // Each filter is touched only if it differs. Setting the value it already has would start
        // no read for the helper to wait for.
        if (page.kindSelect()->selected() != QString::fromUtf8(c.kind)) {
            read([&] { page.kindSelect()->setSelected(QString::fromUtf8(c.kind)); });
        }
        if (page.groupSelect()->selectedValue() != QString::fromUtf8(c.group)) {
            read([&] { page.groupSelect()->setSelectedValue(QString::fromUtf8(c.group)); });
        }
        if (page.textEntry()->text() != QString::fromUtf8(c.text)) {
            read([&] { page.textEntry()->setText(QString::fromUtf8(c.text)); });
        }
        std::vector<std::string> peers;
        for (int row = 0; row < page.table()->rowCount(); ++row) {
            peers.push_back(page.table()->item(row, 1)->text().toStdString());
        }
        EXPECT_EQ(peers, c.peers);
    }
    // The last case left a group chosen that holds no wallet operation, so it is cleared before
    // the kind is changed.
    read([&] { page.groupSelect()->setSelectedValue(QString()); });
    read([&] { page.kindSelect()->setSelected(QStringLiteral("结果未知的操作")); });
    ASSERT_EQ(page.table()->rowCount(), 1);
    const QTableWidgetItem* unknown = page.table()->item(0, 3);
    EXPECT_TRUE(unknown->text().contains(QStringLiteral("结果未知：请求已发出但未收到回复，请核对")))
        << unknown->text().toStdString();
    EXPECT_TRUE(unknown->font().bold());

    read([&] { page.kindSelect()->setSelected(QStringLiteral("钱包操作")); });
    const std::string path = dir_.file("events.csv");
    // The export is taken as finished when one more top-level widget appears than before, and the
    // file is read only after that.
    const int dialogs = static_cast<int>(QApplication::topLevelWidgets().size());
    page.exportTo(QString::fromStdString(path));
    ASSERT_TRUE(test::WaitUntil([&] { return static_cast<int>(QApplication::topLevelWidgets().size()) > dialogs; }));
    const std::string csv = test::ReadTextFile(path);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "时间,节点,类型,内容");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);  // the header and the two rows shown
    // The receiver "=B" stands unaltered because the field itself begins with "transfer"; only the
    // beginning of a field matters for the formula guard checked below.
    EXPECT_NE(csv.find("w1,钱包操作,transfer 从 A 到 =B，数量 1.5，手续费 0.1；结果未知"), std::string::npos) << csv;
    EXPECT_NE(csv.find("w1,钱包操作,transfer 从 A 到 =B，数量 1.5，手续费 0.1；成功：ok\r\n"), std::string::npos)
        << csv;
    // Quoting, and a field a spreadsheet would run as a formula.
    EXPECT_EQ(LogCsv({QStringLiteral("a"), QStringLiteral("b")}, {{QStringLiteral("=1+1"), QStringLiteral("x,y")},
                                                                  {QStringLiteral("q\"z"), QStringLiteral("l\nm")}}),
              "a,b\r\n'=1+1,\"x,y\"\r\n\"q\"\"z\",\"l\nm\"\r\n");
}

}  // namespace
}  // namespace stakeboard::ui
