#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "poll/peer_changes.h"
#include "ui/notifications/notice_policy.h"
#include "ui/notifications/notice_text.h"

// Desktop notifications through the desktop's notification service (the freedesktop Notifications
// interface on the session bus), fed with the poller's health changes once a refresh tick.
namespace stakeboard::ui::notifications {

inline constexpr const char* NotificationsService = "org.freedesktop.Notifications";
inline constexpr const char* NotificationsPath = "/org/freedesktop/Notifications";
inline constexpr const char* NotificationsInterface = "org.freedesktop.Notifications";

// Lives on the GUI thread; every D-Bus call is asynchronous, so nothing waits on the bus.
// The first notification asks the service for its capabilities; when there is no bus or no service, one
// line goes to standard error and nothing more is tried while the console runs (no retry per tick).
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<NoticeTime()>;
    using BusSource = std::function<QDBusConnection()>;

    // `bus` gives the connection at the first notification (the session bus when empty: connected only
    // then, and only if the session names one); `clock` the time for the notice policy (the steady and the
    // system clock when empty).
    explicit DesktopNotifier(BusSource bus = {}, Clock clock = {}, QObject* parent = nullptr);

    // One tick: the changes through the notice policy, each announcement about a peer's health an event of
    // the lasting store (ui/models/history_store.h: queued, no disk), then at most one notification — none
    // when `on` is false (the policy still follows the peers, so that a later recovery matches its failure).
    void deliver(const NoticeInput& input, bool on);

    // The notice policy's settings (NoticePolicy has their rules): the silences in force, the reminder
    // intervals, and the pause of every notification (the tray's), lifted by hand with resume().
    void setSilences(SilenceEnds silences) { policy_.SetSilences(std::move(silences)); }
    void setReminders(std::chrono::minutes first, std::chrono::minutes repeat) { policy_.SetReminders(first, repeat); }
    void pause(std::chrono::minutes length);
    void resume() { policy_.Resume(); }
    // The end of the pause on the notifier's clock, while one holds.
    std::optional<SteadyClock::time_point> pausedUntil() const;
    // The time on the notifier's clock.
    NoticeTime now() const;

    // Notifications handed to the service so far.
    int sent() const { return sent_; }
    // No service: nothing is tried any more.
    bool unavailable() const { return state_ == State::Missing; }

private:
    enum class State { Unknown, Asking, Ready, Missing };
    void ask();
    void send(const std::vector<Announcement>& announcements);
    void giveUp(const QString& reason);

    BusSource busSource_;
    Clock clock_;
    std::optional<QDBusConnection> bus_;
    NoticePolicy policy_;
    State state_ = State::Unknown;
    bool bodyMarkup_ = false;
    std::vector<std::vector<Announcement>> waiting_;  // while the capabilities are asked; a few at most
    int sent_ = 0;
};

}  // namespace stakeboard::ui::notifications
