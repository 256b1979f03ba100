// The events the window gives the lasting store: the operator's registry changes, through the models'
// wrappers of the core operations, and the notices the desktop notifier decides on.
#include <QDBusConnection>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "store/store.h"
#include "support/registry_fixture.h"
#include "ui/models/history_store.h"
#include "ui/notifications/desktop_notifier.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

using store::EventKind;

class HistoryEventsTest : public test::UiTest {
protected:
    void SetUp() override {
        test::UiTest::SetUp();
        store::StoreOptions options;
        options.directory = storeDir_.path();
        options.say = [](const std::string&) {};
        store_ = std::make_unique<store::Store>(std::move(options));
        ASSERT_TRUE(store_->flush());
        SetHistoryStore(store_.get());
    }
    void TearDown() override {
        SetHistoryStore(nullptr);
        store_.reset();
        test::UiTest::TearDown();
    }

    // The events written so far, oldest first.
    std::vector<store::EventRow> events() {
        EXPECT_TRUE(store_->flush());
        store::EventQuery query;
        query.limit = 1000;
        Result<std::vector<store::EventRow>> found = store_->queryEvents(query);
        EXPECT_TRUE(found);
        std::vector<store::EventRow> rows = found ? *found : std::vector<store::EventRow>{};
        std::reverse(rows.begin(), rows.end());
        return rows;
    }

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

    test::TempDir storeDir_;
    std::unique_ptr<store::Store> store_;
};

TEST_F(HistoryEventsTest, RegistryChangesBecomeEventsWithoutCredentials) {
    ASSERT_TRUE(AddPeerRecorded(record("alpha", "127.0.0.1:7001")));
    // A refused change is no event.
    EXPECT_FALSE(AddPeerRecorded(record("alpha", "127.0.0.1:7002")));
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
        EXPECT_EQ(row.text.find("pw-"), std::string::npos) << row.text;
        EXPECT_FALSE(row.text.empty());
    }
    const std::vector<EventKind> want = {EventKind::PeerAdded,    EventKind::PeerEdited,   EventKind::PeerSwitched,
                                         EventKind::GroupAdded,   EventKind::GroupRenamed, EventKind::GroupSwitched,
                                         EventKind::GroupRemoved, EventKind::PeerRemoved};
    EXPECT_EQ(kinds, want);
    ASSERT_EQ(rows.size(), want.size());
    // The peer's events share its key: the rename kept it; the removal ended it.
    ASSERT_TRUE(rows[0].key && rows[1].key && rows[2].key && rows.back().key);
    EXPECT_EQ(*rows[0].key, *rows[1].key);
    EXPECT_EQ(*rows[0].key, *rows.back().key);
    EXPECT_NE(rows[1].text.find("beta"), std::string::npos) << rows[1].text;
    Result<std::optional<int64_t>> current = store_->currentKey("127.0.0.1:7001");
    ASSERT_TRUE(current);
    EXPECT_FALSE(*current);
}

TEST_F(HistoryEventsTest, NoticesAreRecordedWhetherOrNotTheDesktopIsTold) {
    auto steady = notifications::SteadyClock::now();
    notifications::DesktopNotifier notifier([] { return QDBusConnection(QStringLiteral("never-connected")); },
                                            [&steady] { return steady; });
    auto peer = test::InsertPeer("n1", "127.0.0.1:7101", true);
    using peer::PeerChange;
    using peer::PeerChangeKind;
    notifier.deliver({PeerChange{"127.0.0.1:7101", "n1", PeerChangeKind::Offline, 10}}, false);
    steady += std::chrono::minutes(1);
    notifier.deliver({PeerChange{"127.0.0.1:7101", "n1", PeerChangeKind::Recovered, 11}}, false);
    steady += std::chrono::minutes(1);
    notifier.deliver({PeerChange{"127.0.0.1:7101", "n1", PeerChangeKind::Stalled, 11}}, false);
    // A failure while one is announced: the policy says nothing, and neither does the record.
    notifier.deliver({PeerChange{"127.0.0.1:7101", "n1", PeerChangeKind::Offline, 11}}, false);

    const std::vector<store::EventRow> rows = events();
    std::vector<EventKind> kinds;
    for (const store::EventRow& row : rows) {
        kinds.push_back(row.kind);
        EXPECT_NE(row.text.find("n1"), std::string::npos) << row.text;
    }
    EXPECT_EQ(kinds, (std::vector<EventKind>{EventKind::Offline, EventKind::Recovered, EventKind::Stalled}));
    EXPECT_EQ(notifier.sent(), 0);
}

}  // namespace
}  // namespace stakeboard::ui
