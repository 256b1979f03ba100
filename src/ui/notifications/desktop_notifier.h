#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "poll/peer_changes.h"
#include "ui/notifications/notice_policy.h"

// Desktop notifications through the desktop's notification service (the freedesktop Notifications
// interface on the session bus), fed with the poller's health changes once a refresh tick.
namespace stakeboard::ui::notifications {

inline constexpr const char* NotificationsService = "org.freedesktop.Notifications";
inline constexpr const char* NotificationsPath = "/org/freedesktop/Notifications";
inline constexpr const char* NotificationsInterface = "org.freedesktop.Notifications";

// Names a notification lists before "等".
inline constexpr int NamesShown = 3;

struct Notice {
    QString summary;  // plain text in the protocol
    QString body;     // markup when the service says it reads markup: then escaped here

    bool operator==(const Notice&) const = default;
};

// One notification for one tick's announcements (not empty). A single one names its peer ("恢复: <name> 高度
// <h>"); several give their count, and per kind the count and the first NamesShown names. Names are as typed;
// with `bodyMarkup` the body escapes them, so a name is never taken for markup.
Notice ComposeNotice(const std::vector<Announcement>& announcements, bool bodyMarkup);

// Lives on the GUI thread; every D-Bus call is asynchronous, so nothing waits on the bus.
// The first notification asks the service for its capabilities; when there is no bus or no service, one
// line goes to standard error and nothing more is tried while the console runs (no retry per tick).
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<SteadyClock::time_point()>;
    using BusSource = std::function<QDBusConnection()>;

    // `bus` gives the connection at the first notification (the session bus when empty: connected only
    // then, and only if the session names one); `clock` the time for the notice policy (SteadyClock when empty).
    explicit DesktopNotifier(BusSource bus = {}, Clock clock = {}, QObject* parent = nullptr);

    // One tick: the changes through the notice policy, each announcement an event of the lasting store
    // (ui/models/history_store.h: queued, no disk), then at most one notification — none when `on` is false
    // (the policy still follows the peers, so that a later recovery matches its failure).
    void deliver(const std::vector<peer::PeerChange>& changes, bool on);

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
