// Desktop notifications end to end on a private session bus (the suite runs each case under
// dbus-run-session): peers in the registry, the poll layer's change watch, the notifier, and a fake
// notification service that records every Notify call.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "notify_fixture.h"

namespace stakeboard::ui::notifications {
namespace {

using namespace std::chrono_literals;

TEST_F(NotificationsTest, FailingNodeGivesOneNotificationNamingItAndItsRecoveryOne) {
    registerService();
    auto peer = test::InsertPeer("节点<b>&1", "127.0.0.1:1", true);
    auto other = test::InsertPeer("other", "127.0.0.1:2", true);
    setOnline(other, true);
    tick();  // `peer` never online yet: switching on says nothing
    setOnline(peer, true, 40);
    tick();
    setOnline(peer, false, 40);
    // Five passes over 2.25 s of test time with the node down throughout: only the change to
    // offline is told, not the state itself.
    for (int i = 0; i < 5; ++i) {
        tick();
        now += 450ms;
    }
    expectCalls(1);
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("离线: 节点<b>&1"));  // the summary is plain text
    EXPECT_EQ(service.calls[0].body, QStringLiteral("最后高度 40"));
    EXPECT_EQ(service.calls[0].app, QStringLiteral("管理工具"));

    setOnline(peer, true, 41);
    for (int i = 0; i < 5; ++i) {
        tick();
    }
    expectCalls(2);
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_EQ(service.calls[1].summary, QStringLiteral("恢复: 节点<b>&1 高度 41"));
    // Two notifications went out but the capabilities were fetched once.
    EXPECT_EQ(service.capabilityQueries, 1);
    EXPECT_EQ(notifier.sent(), 2);
}

TEST_F(NotificationsTest, TenNodesFailingInOneTickGiveOneNotification) {
    registerService();
    std::vector<std::shared_ptr<Peer>> peers;
    for (int i = 0; i < 10; ++i) {
        peers.push_back(test::InsertPeer("n<" + std::to_string(i) + ">", "127.0.0.1:" + std::to_string(10 + i), true));
        setOnline(peers.back(), true);
    }
    // Ten healthy ones beside them: half the fleet failing is no outage of our own (notice_rules_test).
    for (int i = 0; i < 10; ++i) {
        setOnline(test::InsertPeer("ok" + std::to_string(i), "127.0.0.1:" + std::to_string(30 + i), true), true);
    }
    tick();
    for (const auto& peer : peers) {
        setOnline(peer, false);
    }
    tick();
    tick();
    expectCalls(1);
    ASSERT_EQ(service.calls.size(), 1u);
    EXPECT_EQ(service.calls[0].summary, QStringLiteral("离线: 10 个节点"));
    // The service reads markup: the names are escaped, so it shows them as typed.
    EXPECT_EQ(service.calls[0].body, QStringLiteral("离线 10 个：n&lt;0&gt;、n&lt;1&gt;、n&lt;2&gt; 等"));

    // They come back together: one more.
    for (const auto& peer : peers) {
        setOnline(peer, true);
    }
    tick();
    expectCalls(2);
    ASSERT_EQ(service.calls.size(), 2u);
    EXPECT_EQ(service.calls[1].summary, QStringLiteral("恢复: 10 个节点"));
}

TEST_F(NotificationsTest, FlappingNodeGivesThreePairsThenUnstableThenTenMinutesOfSilence) {
    registerService();
    auto peer = test::InsertPeer("flap", "127.0.0.1:1", true);
    setOnline(peer, true);
    tick();
    // Down three seconds, up three seconds, one pass a second.
    const auto flap = [&](std::chrono::seconds length) {
        const auto end = now + length;
        for (int second = 0; now < end; ++second) {
            // Seconds 0 to 2 give 0 and are down, 3 to 5 give 1 and are up, and so on. The
            // failures therefore start at 0, 6, 12 and 18 s: three pairs make six calls, and the
            // fourth failure brings the seventh. Every call of flap starts its count at 0 and so
            // begins with the node down.
            setOnline(peer, (second / 3) % 2 == 1);
            tick();
            now += 1s;
        }
    };
    flap(9min);
    const QStringList pairsAndUnstable{QStringLiteral("离线: flap"),  QStringLiteral("恢复: flap 高度 7"),
                                       QStringLiteral("离线: flap"),  QStringLiteral("恢复: flap 高度 7"),
                                       QStringLiteral("离线: flap"),  QStringLiteral("恢复: flap 高度 7"),
                                       QStringLiteral("不稳定: flap")};
    expectCalls(7);
    EXPECT_EQ(summaries(service.calls), pairsAndUnstable);
    // The unstable one came at the fourth failure, 18 s in; nothing more until ten minutes after it.
    flap(1min + 15s);
    expectCalls(7);
    EXPECT_EQ(summaries(service.calls), pairsAndUnstable);
    // Then the peer is heard of again.
    flap(10s);
    test::WaitUntil([&] { return service.calls.size() > 7; }, 3000);
    EXPECT_GT(service.calls.size(), 7u);
}

TEST_F(NotificationsTest, SwitchOffGivesNone) {
    registerService();
    auto peer = test::InsertPeer("a", "127.0.0.1:1", true);
    setOnline(peer, true);
    tick(false);
    setOnline(peer, false);
    tick(false);
    setOnline(peer, true);
    tick(false);
    expectCalls(0);
    EXPECT_EQ(service.capabilityQueries, 0);  // the bus is not even asked
    EXPECT_EQ(notifier.sent(), 0);
}

TEST_F(NotificationsTest, NoServiceGivesOneLineAndNoRetries) {
    auto peer = test::InsertPeer("a", "127.0.0.1:1", true);
    setOnline(peer, true);
    tick();
    // Capturing starts after the first pass, with registerService() never called, so the bus is
    // there but nobody owns the notification name.
    testing::internal::CaptureStderr();
    for (int i = 0; i < 6; ++i) {
        setOnline(peer, i % 2 == 1);
        tick();
        // The failure is known only once the bus has answered, so the loop waits for it. In later
        // rounds the condition already holds and the wait ends at once.
        test::WaitUntil([&] { return notifier.unavailable(); }, 3000);
        now += 1min;
    }
    // Ends the capture before the checks, so that their own failure messages are not swallowed.
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(notifier.unavailable());
    EXPECT_EQ(notifier.sent(), 0);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("桌面通知不可用："), std::string::npos) << err;
}

TEST_F(NotificationsTest, NoBusGivesOneLine) {
    DesktopNotifier lonely([] { return QDBusConnection(QStringLiteral("never-connected")); },
                           [this] {
                               return NoticeTime{now, wall};
                           });
    auto peer = test::InsertPeer("a", "127.0.0.1:1", true);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i) {
        setOnline(peer, i % 2 == 0);
        lonely.deliver(NoticeInput{watch.Pass(), watch.Counts(), false}, true);
        now += 1min;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(lonely.unavailable());
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("桌面通知不可用：没有会话总线"), std::string::npos) << err;
}

TEST(ComposeNoticeTest, TextsForOneAndForSeveral) {
    using A = Announcement;
    struct Case {
        std::vector<A> announcements;
        bool markup;
        Notice want;
    };
    // Only names in the body are escaped, and only with markup on: a< becomes a&lt; there, while
    // a&b stays as it is in a summary. Several announcements of one kind share a title naming that
    // kind; mixed kinds get a general title with the total, here 3, and one body line per kind, 2
    // offline and 1 recovered.
    const Case cases[] = {
        {{A{"a&b", NoticeKind::Offline, 5}}, true, {"离线: a&b", "最后高度 5"}},
        {{A{"a", NoticeKind::Stalled, 5}}, false, {"停滞: a", "高度 5 不再增长"}},
        {{A{"<i>a</i>", NoticeKind::Recovered, 6}}, true, {"恢复: <i>a</i> 高度 6", ""}},
        {{A{"a", NoticeKind::Unstable, 6}}, true, {"不稳定: a", "十分钟内三次故障，十分钟内不再提醒"}},
        {{A{"a<", NoticeKind::Offline, 1}, A{"b", NoticeKind::Recovered, 2}, A{"c", NoticeKind::Offline, 3}},
         false,
         {"状态变化: 3 个节点", "离线 2 个：a<、c\n恢复 1 个：b"}},
        {{A{"a<", NoticeKind::Offline, 1}, A{"b", NoticeKind::Offline, 2}},
         true,
         {"离线: 2 个节点", "离线 2 个：a&lt;、b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComposeNotice(c.announcements, c.markup), c.want)
            << c.want.summary.toStdString() << " / " << ComposeNotice(c.announcements, c.markup).body.toStdString();
    }
}

}  // namespace
}  // namespace stakeboard::ui::notifications
