// The notice policy's rules end to end on a private session bus: silences of peers and groups, the tray's
// pause, reminders of a failure that lasts, an outage of our own network, balance floors. Clocks are moved by
// hand; the peers are in the registry and pass through the poll layer's change watch.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "notify_fixture.h"
#include <QAction>
#include <QMenu>
#include <QWidget>

#include "ui/models/notice_reads.h"
#include "ui/tray_icon.h"

namespace stakeboard::ui::notifications {
namespace {

using namespace std::chrono_literals;

// Silence ends are kept as whole Unix seconds, so the test's wall clock is converted before it is
// stored or compared.
int64_t unixSeconds(WallClock::time_point at) {
    return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

// Adds a fleet of healthy peers and a timed run to the notification fixture. Time moves only when
// a test advances it, and a change of state is noticed at the next tick.
class NoticeRulesTest : public NotificationsTest {
protected:
    // `count` peers online, in `group`, named n0, n1, …
    std::vector<std::shared_ptr<Peer>> fleet(int count, const std::string& group = "默认分组", int first = 0) {
        // `first` shifts both names and ports, so two fleets in one test do not collide: fleet(2,
        // "维护", 0) makes n0 and n1 on ports 100 and 101, and a fleet starting at 2 goes on with n2
        // on port 102.
        std::vector<std::shared_ptr<Peer>> peers;
        for (int i = first; i < first + count; ++i) {
            peers.push_back(
                test::InsertPeer("n" + std::to_string(i), "127.0.0.1:" + std::to_string(100 + i), true, group));
            // Tests tick once after this, so that the watch has seen the peer online before it
            // fails.
            setOnline(peers.back(), true);
        }
        return peers;
    }
    // Ticks every `step` for `length`, noting when each notification was handed to the service.
    std::vector<SteadyClock::duration> run(SteadyClock::duration length, SteadyClock::duration step) {
        std::vector<SteadyClock::duration> at;
        // The clock moves before each tick, so times are multiples of the step, counted from the
        // start. A run of 9 h 30 min in steps of 5 min makes 114 ticks, the last at 9 h 30 min.
        for (const auto start = now; now - start < length;) {
            advance(step);
            // Only a rise within the tick is noted, so the service must already be ready when run
            // starts. Several notices in one tick would give one entry.
            const int before = notifier.sent();
            tick();
            if (notifier.sent() > before) {
                at.push_back(now - start);
            }
        }
        return at;
    }
};

TEST_F(NoticeRulesTest, SilencedPeerGivesNothingAndItsSilenceEndingWhileItFailsGivesOne) {
    registerService();
    const auto peers = fleet(6);
    tick();
    silence(peers[0]->Index, 60min);
    setOnline(peers[0], false);
    tick();
    advance(10min);
    setOnline(peers[0], true);  // back and down again while silenced: still nothing
    tick();
    setOnline(peers[0], false);
    tick();
    // 10 + 49 = 59 minutes, the last one in which the silence of 60 still holds.
    advance(49min);
    tick();
    expectCalls(0);
    advance(2min);  // the silence ends by itself: announced once
    // Minute 61. The second tick shows that the announcement is not repeated.
    tick();
    tick();
    expectCalls(1);
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("静默结束，仍然离线: n0"));
    EXPECT_EQ(service.calls[0].body, QStringLiteral("最后高度 7"));
    setOnline(peers[0], true);  // and its recovery
    tick();
    expectCalls(2);
    EXPECT_EQ(service.calls[1].summary, QStringLiteral("恢复: n0 高度 7"));

    // Lifted by hand while failing: nothing at the lift, its recovery told.
    silence(peers[1]->Index, std::nullopt);
    setOnline(peers[1], false);
    tick();
    // A silence with no end time goes away only when it is taken out of the map and the map is
    // handed over again.
    silences.erase(peers[1]->Index);
    notifier.setSilences(silences);
    tick();
    expectCalls(2);
    setOnline(peers[1], true);
    tick();
    expectCalls(3);
    EXPECT_EQ(service.calls[2].summary, QStringLiteral("恢复: n1 高度 7"));
}

TEST_F(NoticeRulesTest, GroupSilenceFromTheRegistryQuietsEveryPeerOfTheGroup) {
    registerService();
    const auto quiet = fleet(2, "维护", 0);
    const auto loud = fleet(4, "默认分组", 2);
    {
        // The group list belongs to the registry, so it is changed under its lock. The block
        // releases the lock before the first read of the silences.
        std::lock_guard lock(registryLock);
        auto group = std::make_shared<Group>(Group{"维护", true});
        group->Silenced = Silence{unixSeconds(wall + 30min), "升级中"};
        nodeManagement.PeerGroup.push_back(group);
    }
    // The notifier knows only the silences it was last given, so they are read again for the
    // current wall time before each tick, as the group's silence runs out during the test.
    const auto tickWithRegistry = [&] {
        std::optional<SilenceEnds> read = TryReadSilences(unixSeconds(wall));
        ASSERT_TRUE(read.has_value());
        notifier.setSilences(std::move(*read));
        tick();
    };
    tickWithRegistry();
    // Three peers fail together, but n0 and n1 are in the silenced group, so only n2 is announced.
    for (const auto& peer : {quiet[0], quiet[1], loud[0]}) {
        setOnline(peer, false);
    }
    tickWithRegistry();
    expectCalls(1);
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("离线: n2"));
    // One minute past the group's 30. n0 and n1 are still down and share one notice; n2 was
    // announced before and is not in it.
    advance(31min);
    tickWithRegistry();
    tickWithRegistry();
    expectCalls(2);
    EXPECT_EQ(service.calls[1].summary, QStringLiteral("静默结束: 2 个节点"));
    EXPECT_EQ(service.calls[1].body, QStringLiteral("静默结束 2 个：n0、n1"));
}

TEST_F(NoticeRulesTest, LastingFailureIsRemindedAfterOneHourThenEveryFourHoursAsOneNotice) {
    registerService();
    const auto peers = fleet(10);
    tick();
    for (int i = 0; i < 3; ++i) {
        setOnline(peers[static_cast<size_t>(i)], false);
    }
    tick();
    expectCalls(1);
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("离线: 3 个节点"));
    // Counted from the failure: 1 h, then 1 + 4 = 5 h and 5 + 4 = 9 h. The next would come at 13
    // h, after the run.
    const std::vector<SteadyClock::duration> at = run(9h + 30min, 5min);
    EXPECT_EQ(at, (std::vector<SteadyClock::duration>{1h, 5h, 9h}));
    expectCalls(4);
    for (size_t i = 1; i < service.calls.size(); ++i) {
        EXPECT_EQ(service.calls[i].summary, QStringLiteral("3 个节点仍然离线：n0、n1、n2"));
    }
    // Recovered, then nothing more.
    for (int i = 0; i < 3; ++i) {
        setOnline(peers[static_cast<size_t>(i)], true);
    }
    tick();
    // Six hours is longer than the four between reminders, so one that had not been cancelled
    // would show up here.
    EXPECT_EQ(run(6h, 10min), std::vector<SteadyClock::duration>{});
    expectCalls(5);
    EXPECT_EQ(service.calls[4].summary, QStringLiteral("恢复: 3 个节点"));
}

TEST_F(NoticeRulesTest, ReminderIntervalsAreTheSettingsAndZeroTurnsRepeatsOff) {
    registerService();
    // The first value is the wait before the first reminder, the second the gap between repeats,
    // where zero means none.
    notifier.setReminders(20min, 0min);
    const auto peers = fleet(6);
    tick();
    setOnline(peers[0], false);
    tick();
    expectCalls(1);  // the service is ready: from here a notice is handed over in its tick
    EXPECT_EQ(run(3h, 5min), (std::vector<SteadyClock::duration>{20min}));
    expectCalls(2);
    EXPECT_EQ(service.calls[1].summary, QStringLiteral("1 个节点仍然离线：n0"));
}

TEST_F(NoticeRulesTest, ThirtyOfThirtyTwoFailingAtOnceAreOneOutageAndOneRecoveryThreeAreTheUsualNotices) {
    registerService();
    const auto peers = fleet(32);
    tick();
    // Sets the first `count` peers to the given state, so fail(30, true) brings them back.
    const auto fail = [&](size_t count, bool online) {
        for (size_t i = 0; i < count; ++i) {
            setOnline(peers[i], online);
        }
    };
    // Four outages within ten minutes: each one notice, and none counts towards "unstable".
    for (int round = 0; round < 4; ++round) {
        // Only the first round has the statistics server down as well, which adds the second line
        // to the body.
        statisticsDown = round == 0;
        fail(30, false);
        tick();
        tick();
        // The count runs on over the rounds: 1, 3, 5, 7 after an outage and 2, 4, 6, 8 after its
        // recovery.
        expectCalls(static_cast<size_t>(round) * 2 + 1);
        const auto& down = service.calls.back();
        EXPECT_EQ(down.summary, QStringLiteral("本机网络可能中断：30 个节点同时离线"));
        EXPECT_EQ(down.body, round == 0 ? QStringLiteral("离线 30 个：n0、n1、n2 等\n统计服务器也无法连接")
                                        : QStringLiteral("离线 30 个：n0、n1、n2 等"));
        // A round takes two minutes, so the failures fall at 0, 2, 4 and 6 minutes. Counted peer
        // by peer, the fourth would be announced as unstable.
        advance(1min);
        fail(30, true);
        tick();
        expectCalls(static_cast<size_t>(round) * 2 + 2);
        EXPECT_EQ(service.calls.back().summary, QStringLiteral("本机网络已恢复：30 个节点重新在线"));
        advance(1min);
    }
    // Three of them: the per-peer notices.
    statisticsDown = false;
    // The fifth failure of these peers, at minute 8. The plain offline notice proves that the
    // outages were not held against them.
    fail(3, false);
    tick();
    expectCalls(9);
    EXPECT_EQ(service.calls.back().summary, QStringLiteral("离线: 3 个节点"));
    EXPECT_EQ(service.calls.back().body, QStringLiteral("离线 3 个：n0、n1、n2"));
    fail(3, true);
    tick();
    expectCalls(10);
    EXPECT_EQ(service.calls.back().summary, QStringLiteral("恢复: 3 个节点"));
}

TEST_F(NoticeRulesTest, OutageCountsOnlyThePeersThatAreNotSilenced) {
    registerService();
    const auto peers = fleet(10);
    tick();
    // Six of ten under maintenance go down together: their silence keeps it from looking like our outage.
    for (size_t i = 0; i < 6; ++i) {
        silence(peers[i]->Index, std::nullopt);
        setOnline(peers[i], false);
    }
    tick();
    expectCalls(0);
    // The other four and the first two failing now: 4 of the 4 unsilenced, but fewer than five.
    for (size_t i = 6; i < 10; ++i) {
        setOnline(peers[i], false);
    }
    tick();
    expectCalls(1);
    // Counting the silenced six too would have made it ten of ten, and the outage text.
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("离线: 4 个节点"));
}

TEST_F(NoticeRulesTest, BalanceFloorCrossedDownUpDownGivesTwo) {
    registerService();
    auto peer = test::InsertPeer("钱包", "127.0.0.1:9", true, "主网");
    {
        std::lock_guard lock(registryLock);
        auto group = std::make_shared<Group>(Group{"主网", true});
        group->BalanceFloor = 1'000'000'000;  // 10 coins
        nodeManagement.PeerGroup.push_back(group);
    }
    // Balances are set in coins, while the floor above is in units of 100000000 to the coin.
    const auto balance = [&](double coins) {
        std::lock_guard lock(registryLock);
        peer->PeerData->Online = true;
        peer->PeerData->UpdatedAt = 1;
        peer->PeerData->TotalBalance = coins;
    };
    // 9.5 falls below the floor and gives the first notice; 8 and 9 are still below and add none.
    // 10 is not below it and 30 is well above, so 2.25 is a new crossing and gives the second. 1
    // adds nothing.
    for (const double coins : {25.0, 9.5, 8.0, 9.0, 10.0, 30.0, 2.25, 1.0}) {
        balance(coins);
        tick();
        advance(1min);
    }
    expectCalls(2);
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("余额不足：钱包"));
    EXPECT_EQ(service.calls[0].body, QStringLiteral("余额 9.5，低于下限 10"));
    EXPECT_EQ(service.calls[1].body, QStringLiteral("余额 2.25，低于下限 10"));
}

// The tray's "暂停通知 1 小时", as its menu gives it.
TEST_F(NoticeRulesTest, TrayPauseQuietsEveryPeerAndEndsByItself) {
    registerService();
    QWidget window;
    TrayIcon tray(&window, notifier, false);
    // Entries are found by object name, which does not change with their text.
    QAction* pause = tray.menu()->findChild<QAction*>(QStringLiteral("pause1h"));
    ASSERT_NE(pause, nullptr);
    const auto peers = fleet(6);
    tick();
    pause->trigger();
    EXPECT_TRUE(notifier.pausedUntil().has_value());
    EXPECT_TRUE(tray.resumeAction()->isEnabled());
    EXPECT_TRUE(tray.toolTip().contains(QStringLiteral("通知暂停至"))) << tray.toolTip().toStdString();
    setOnline(peers[0], false);
    setOnline(peers[1], true, 9);
    tick();
    advance(30min);
    // n0 failed at the start of the pause and n1 fails half an hour in; both must turn up in the
    // one notice after it.
    setOnline(peers[1], false, 9);
    tick();
    expectCalls(0);
    advance(31min);
    // 30 + 31 = 61 minutes. The pause is over by the clock alone, before any tick has run.
    EXPECT_FALSE(notifier.pausedUntil().has_value());
    tick();
    tick();
    expectCalls(1);
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("静默结束: 2 个节点"));
    // The menu entry is brought up to date by refresh, so it is checked only after one.
    tray.refresh(watch.Counts());
    EXPECT_FALSE(tray.resumeAction()->isEnabled());
    // Lifted by hand ("恢复通知"): what fails in the pause stays unsaid, its recovery is told.
    tray.menu()->findChild<QAction*>(QStringLiteral("pause4h"))->trigger();
    setOnline(peers[2], false);
    tick();
    tray.resumeAction()->trigger();
    EXPECT_FALSE(notifier.pausedUntil().has_value());
    tick();
    expectCalls(1);
    setOnline(peers[2], true);
    tick();
    expectCalls(2);
    EXPECT_EQ(service.calls[1].summary, QStringLiteral("恢复: n2 高度 7"));
}

TEST(TrayTest, ToolTipCountsIconShowsFailuresAndTheMenuOpensPausesAndQuits) {
    // The second, third and fourth counts are the offline, stalled and silenced peers; the first
    // does not appear in the text.
    EXPECT_EQ(TrayToolTip(peer::FleetCounts{10, 2, 1, 3}, std::nullopt),
              QStringLiteral("管理工具 · 离线 2 · 停滞 1 · 静默 3"));
    EXPECT_EQ(TrayToolTip(peer::FleetCounts{}, QStringLiteral("14:05")),
              QStringLiteral("管理工具 · 离线 0 · 停滞 0 · 静默 0 · 通知暂停至 14:05"));
    QWidget window;
    DesktopNotifier notifier({}, {});
    TrayIcon tray(&window, notifier, false);
    EXPECT_FALSE(tray.shown());  // no tray asked for: no icon
    tray.refresh(peer::FleetCounts{4, 0, 1, 0});
    EXPECT_TRUE(tray.failing());
    EXPECT_EQ(tray.toolTip(), QStringLiteral("管理工具 · 离线 0 · 停滞 1 · 静默 0"));
    // Silenced peers alone do not make the tray show a failure, though a single stalled one did.
    tray.refresh(peer::FleetCounts{4, 0, 0, 4});
    EXPECT_FALSE(tray.failing());
    QStringList texts;
    for (QAction* action : tray.menu()->actions()) {
        // Separators are actions too and have no place in the list of texts.
        if (!action->isSeparator()) {
            texts.push_back(action->text());
        }
    }
    EXPECT_EQ(texts,
              (QStringList{"打开窗口", "暂停通知 1 小时", "暂停通知 4 小时", "暂停通知 8 小时", "恢复通知", "退出"}));
    tray.menu()->actions().front()->trigger();
    EXPECT_TRUE(window.isVisible());
    bool quit = false;
    // The quit entry only emits a signal, so the test can note it and carry on.
    QObject::connect(&tray, &TrayIcon::quitRequested, [&quit] { quit = true; });
    tray.menu()->findChild<QAction*>(QStringLiteral("quitConsole"))->trigger();
    EXPECT_TRUE(quit);
    tray.menu()->findChild<QAction*>(QStringLiteral("pause8h"))->trigger();
    ASSERT_TRUE(notifier.pausedUntil().has_value());
    // This notifier was given no clock, so the pause is measured against the real one. Some time
    // has passed since the click, hence a minute less than eight hours.
    EXPECT_GT(*notifier.pausedUntil() - SteadyClock::now(), 7h + 59min);
}

TEST(ComposeRulesNoticeTest, TextsOfTheNewKinds) {
    using A = Announcement;
    struct Case {
        std::vector<A> announcements;
        Notice want;
    };
    // For an ended silence or a reminder, the fourth field is the failure that lasts and picks the
    // wording. Mixed reminders put the offline peers in the summary and the stalled ones in the
    // body, whatever their order. The tiny balance must be written out in full, without an
    // exponent. Five recoveries name three peers and then "等", with the reminder on a line below.
    const Case cases[] = {
        {{A{"a", NoticeKind::SilenceEnded, 5, NoticeKind::Stalled}}, {"静默结束，仍然停滞: a", "高度 5 不再增长"}},
        {{A{"a", NoticeKind::Reminder, 5, NoticeKind::Offline}}, {"1 个节点仍然离线：a", ""}},
        {{A{"a", NoticeKind::Reminder, 5, NoticeKind::Offline}, A{"b", NoticeKind::Reminder, 5, NoticeKind::Stalled},
          A{"c", NoticeKind::Reminder, 5, NoticeKind::Offline}},
         {"2 个节点仍然离线：a、c", "1 个节点仍然停滞：b"}},
        {{A{"<w>", NoticeKind::BalanceLow, 5, NoticeKind::Offline, 0.00000001, 100'000'000}},
         {"余额不足：<w>", "余额 0.00000001，低于下限 1"}},
        {{A{"a", NoticeKind::OutageRecovered, 1}, A{"b", NoticeKind::OutageRecovered, 1},
          A{"c", NoticeKind::OutageRecovered, 1}, A{"d", NoticeKind::OutageRecovered, 1},
          A{"e", NoticeKind::OutageRecovered, 1}, A{"f", NoticeKind::Reminder, 1, NoticeKind::Offline}},
         {"本机网络已恢复：5 个节点重新在线", "恢复 5 个：a、b、c 等\n1 个节点仍然离线：f"}},
    };
    for (const Case& c : cases) {
        const Notice got = ComposeNotice(c.announcements, false);
        EXPECT_EQ(got, c.want) << got.summary.toStdString() << " / " << got.body.toStdString();
    }
}

}  // namespace
}  // namespace stakeboard::ui::notifications
