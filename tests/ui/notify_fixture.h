#pragma once

// The desktop's notification service faked on a private session bus (the suite runs each case of the
// notification tests under dbus-run-session), and the fixture that drives the poll layer's change watch and
// the notifier against it with clocks moved by hand.
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/registry.h"
#include "poll/peer_changes.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"
#include "ui/notifications/desktop_notifier.h"
#include "ui_test_support.h"

namespace stakeboard::ui::notifications {

// The desktop's notification service as far as the console uses it.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app, summary, body;
    };
    std::vector<Call> calls;
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup")};
    int capabilityQueries = 0;

public Q_SLOTS:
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

inline QStringList summaries(const std::vector<FakeNotifications::Call>& calls) {
    QStringList out;
    for (const auto& call : calls) {
        out.push_back(call.summary);
    }
    return out;
}

inline void setOnline(const std::shared_ptr<Peer>& peer, bool online, uint64_t height = 7) {
    std::lock_guard lock(registryLock);
    peer->PeerData->Online = online;
    peer->PeerData->BlockHeight = height;
}

class NotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        ASSERT_TRUE(serviceBus.registerObject(QString::fromLatin1(NotificationsPath), &service,
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serviceBus.registerService(QString::fromLatin1(NotificationsService)));
        registered = true;
    }

    // One poller tick: a pass of the watch at the test's wall time, its changes and counts delivered at the
    // test's clock.
    void tick(bool on = true) {
        std::vector<peer::PeerChange> changes = watch.Pass(wall);
        notifier.deliver(NoticeInput{std::move(changes), watch.Counts(), statisticsDown}, on);
    }
    // Both clocks on by `step`.
    void advance(std::chrono::nanoseconds step) {
        now += std::chrono::duration_cast<SteadyClock::duration>(step);
        wall += std::chrono::duration_cast<WallClock::duration>(step);
    }
    // A silence of `index` ending `length` from the test's wall time (none: until lifted), as the window
    // hands them over from the registry.
    void silence(const std::string& index, std::optional<std::chrono::minutes> length) {
        silences[index] = length ? std::optional(wall + *length) : std::nullopt;
        notifier.setSilences(silences);
    }

    // Waits for `count` calls, then a little longer to see that no more come.
    void expectCalls(size_t count) {
        test::WaitUntil([&] { return service.calls.size() >= count; }, 3000);
        test::WaitUntil([] { return false; }, 300);
        EXPECT_EQ(service.calls.size(), count) << summaries(service.calls).join(" | ").toStdString();
    }

    test::TempDir dir;
    FakeNotifications service;
    QDBusConnection serviceBus{QStringLiteral("unset")};
    bool registered = false;
    peer::PeerChangeWatch watch;
    SteadyClock::time_point now = SteadyClock::now();
    WallClock::time_point wall = WallClock::now();
    bool statisticsDown = false;
    SilenceEnds silences;
    DesktopNotifier notifier{{}, [this] { return NoticeTime{now, wall}; }};
};

}  // namespace stakeboard::ui::notifications
