// Desktop notifications end to end on a private session bus (the suite runs each case under
// dbus-run-session): peers in the registry, the poll layer's change watch, the notifier, and a fake
// notification service that records every Notify call.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/registry.h"
#include "poll/peer_changes.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"
#include "ui/notifications/desktop_notifier.h"
#include "ui_test_support.h"

namespace stakeboard::ui::notifications {
namespace {

using namespace std::chrono_literals;

// The desktop's notification service as far as the console uses it.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Keeps only the three arguments the tests compare; the rest of a Notify call is dropped.
    struct Call {
        QString app, summary, body;
    };
    std::vector<Call> calls;
    // Offering body-markup is what makes the notifier escape names in the body, as the ten node
    // test expects.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup")};
    // Lets the tests tell that the notifier asks once and keeps the answer, or does not ask at
    // all.
    int capabilityQueries = 0;

public Q_SLOTS:
    // QtDBus matches a call to a slot by name and argument types, so the unused parameters have to
    // stay and keep their types. The returned id counts from 1, as the call is stored first.
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int) {
        calls.push_back(Call{app, summary, body});
        return static_cast<uint>(calls.size());
    }
    QStringList GetCapabilities() {
        ++capabilityQueries;
        return capabilities;
    }
};

QStringList summaries(const std::vector<FakeNotifications::Call>& calls) {
    QStringList out;
    for (const auto& call : calls) {
        out.push_back(call.summary);
    }
    return out;
}

// Changes what the next watch pass will see, under the lock that guards the registry. The default
// height of 7 is the one that shows up in the flapping test's recovery texts.
void setOnline(const std::shared_ptr<Peer>& peer, bool online, uint64_t height = 7) {
    std::lock_guard lock(registryLock);
    peer->PeerData->Online = online;
    peer->PeerData->BlockHeight = height;
}

// A test changes peers with setOnline(), then tick() turns the differences into notifier
// deliveries, which cross the bus and land in service.calls. Time is the member now, moved by
// hand, so minutes of silence are tested without waiting for them. Only the bus traffic takes real
// time, which is why expectCalls() waits.
class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here skips the test body but not TearDown(), which finds registered still
        // false and leaves the bus alone.
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
        test::ResetRegistry(dir);
    }
    void TearDown() override {
        if (registered) {
            serviceBus.unregisterObject(QString::fromLatin1(NotificationsPath));
            serviceBus.unregisterService(QString::fromLatin1(NotificationsService));
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
        }
    }

    // Puts the fake service on the session bus, on a connection of its own.
    void registerService() {
        serviceBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications"));
        ASSERT_TRUE(serviceBus.isConnected());
        // The object is exported before the name is claimed, so nobody can find the service by
        // name and miss the object behind it.
        ASSERT_TRUE(serviceBus.registerObject(QString::fromLatin1(NotificationsPath), &service,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceBus.registerService(QString::fromLatin1(NotificationsService)));
        registered = true;
    }

    // One poller tick: a pass of the watch, its changes delivered at the test's clock.
    void tick(bool on = true) { notifier.deliver(watch.Pass(), on); }

    // Waits for `count` calls, then a little longer to see that no more come.
    void expectCalls(size_t count) {
        // The count is the total since the test began, so a test expecting one more call passes 2
        // after 1. The second wait has a condition that is never true and so always lasts its full
        // 300 ms.
        test::WaitUntil([&] { return service.calls.size() >= count; }, 3000);
        test::WaitUntil([] { return false; }, 300);
        EXPECT_EQ(service.calls.size(), count) << summaries(service.calls).join(" | ").toStdString();
    }

    test::TempDir dir;
    FakeNotifications service;
    // QDBusConnection has no default constructor, so this holds a name without a connection until
    // registerService() replaces it.
    QDBusConnection serviceBus{QStringLiteral("unset")};
    bool registered = false;
    peer::PeerChangeWatch watch;
    SteadyClock::time_point now = SteadyClock::now();
    // The clock reads now through this at every call, so adding to now is all a test does to let
    // time pass.
    DesktopNotifier notifier{{}, [this] { return now; }};
};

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
    tick();
    // All ten change before the next pass, so a single pass sees them together and they can share
    // one notification.
    for (const auto& peer : peers) {
        setOnline(peer, false);
    }
    tick();
    // Nothing changed since the pass before, so this one must add no call.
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
    // A notifier of its own, given a connection that was never opened. The fixture's notifier
    // stays out of it, because the changes of the watch are delivered to this one only.
    DesktopNotifier lonely([] { return QDBusConnection(QStringLiteral("never-connected")); }, [this] { return now; });
    auto peer = test::InsertPeer("a", "127.0.0.1:1", true);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i) {
        // Online first, then offline and so on, so real changes keep coming after the bus was
        // found missing and must add no further line.
        setOnline(peer, i % 2 == 0);
        lonely.deliver(watch.Pass(), true);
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

#include "notifications_test.moc"
