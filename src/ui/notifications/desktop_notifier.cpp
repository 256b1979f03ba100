/*
 * Passes each tick's changes through the notice policy, records the health events and sends the
 * rest of the way over D-Bus. A state steers the sending: Unknown until there is something to
 * show, Asking while the capabilities call is pending, then Ready or Missing. Batches that arrive
 * while asking wait in a short queue, which is sent when the reply comes and dropped on failure.
 * Missing is final.
 */
#include "ui/notifications/desktop_notifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>
#include <string>

#include "core/log_line.h"
#include "ui/models/history_store.h"
#include "ui/notifications/notice_events.h"

namespace stakeboard::ui::notifications {

namespace {

// Ticks of announcements kept while the service's capabilities are asked.
constexpr size_t MaxWaiting = 8;

// One line to standard error; a service's text on one line.
void warn(const QString& text) {
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const std::string line = FormatLogLine(flat.toStdString());
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The session bus if the session names one: otherwise the bus library would try to start one (dbus-launch),
// which is no business of a monitoring console.
QDBusConnection sessionBusIfAny() {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Either sign of a bus is enough: a non-empty address, or an existing entry named bus in the
    // runtime directory. With XDG_RUNTIME_DIR set to /run/user/1000, the path tested is
    // /run/user/1000/bus.
    if (address.isEmpty() && (runtime.isEmpty() || !QFileInfo::exists(QString::fromLocal8Bit(runtime) + "/bus"))) {
        return QDBusConnection(QStringLiteral("stakeboard-no-session-bus"));  // not connected
    }
    return QDBusConnection::sessionBus();
}

}  // namespace

DesktopNotifier::DesktopNotifier(BusSource bus, Clock clock, QObject* parent)
    : QObject(parent), busSource_(std::move(bus)), clock_(std::move(clock)) {}

NoticeTime DesktopNotifier::now() const {
    return clock_ ? clock_() : NoticeTime{SteadyClock::now(), WallClock::now()};
}

void DesktopNotifier::pause(std::chrono::minutes length) {
    // Measured on the steady clock, so setting the system time does not stretch or shorten the
    // pause.
    policy_.Pause(now().steady + length);
}

std::optional<SteadyClock::time_point> DesktopNotifier::pausedUntil() const {
    const std::optional<SteadyClock::time_point> until = policy_.PausedUntil();
    // An end already reached counts as no pause, even if the policy still holds it.
    return until && now().steady < *until ? until : std::nullopt;
}

void DesktopNotifier::deliver(const NoticeInput& input, bool on) {
    std::vector<Announcement> announcements = policy_.Filter(input, now());
    // The lasting record takes every decision about a peer's health, shown on the desktop or not.
    for (const Announcement& announcement : announcements) {
        // An announcement without a store kind is left out of the record but can still be shown.
        if (const std::optional<store::EventKind> kind = StoreEventKind(announcement)) {
            RecordNotice(announcement.index, announcement.name, *kind, announcement.height);
        }
    }
    // With notifications off the bus is not touched either: the capabilities are first asked when
    // there is something to show.
    if (announcements.empty() || !on || state_ == State::Missing) {
        return;
    }
    if (state_ == State::Ready) {
        send(announcements);
        return;
    }
    // While the answer is pending, a ninth batch is not queued; its health events are already
    // recorded above.
    if (waiting_.size() < MaxWaiting) {
        waiting_.push_back(std::move(announcements));
    }
    // Comes after the queueing, so the batch that triggers the question is sent with the reply. A
    // later tick finds Asking and does not ask twice.
    if (state_ == State::Unknown) {
        ask();
    }
}

void DesktopNotifier::ask() {
    state_ = State::Asking;
    bus_ = busSource_ ? busSource_() : sessionBusIfAny();
    if (!bus_->isConnected()) {
        giveUp(QStringLiteral("没有会话总线"));
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(NotificationsService), QString::fromLatin1(NotificationsPath),
        QString::fromLatin1(NotificationsInterface), QStringLiteral("GetCapabilities"));
    // The notifier is both the watcher's parent and the connection's context, so no reply reaches
    // it after its destruction.
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QStringList> reply = *finished;
        if (reply.isError()) {
            giveUp(reply.error().message());
            return;
        }
        bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
        state_ = State::Ready;
        // The queue is moved out and cleared before sending, as a moved-from vector has no
        // guaranteed content. Each tick's batch becomes its own notice, oldest first.
        std::vector<std::vector<Announcement>> waiting = std::move(waiting_);
        waiting_.clear();
        for (const std::vector<Announcement>& announcements : waiting) {
            send(announcements);
        }
    });
}

void DesktopNotifier::send(const std::vector<Announcement>& announcements) {
    const Notice notice = ComposeNotice(announcements, bodyMarkup_);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(NotificationsService), QString::fromLatin1(NotificationsPath),
        QString::fromLatin1(NotificationsInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    // The C++ types decide the D-Bus signature: urgency has to travel as a byte, hence uchar, and
    // the 0u below as an unsigned integer. A plain int would change the type sent.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(1)));
    call << QStringLiteral("管理工具") << QVariant::fromValue(0u) << QString() << notice.summary << notice.body
         << QStringList() << hints << QVariant::fromValue(-1);
    // Counted when the call is issued, so one that fails later is included.
    ++sent_;
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        // Several calls may be pending at once; after the first failure the others find Missing,
        // so the warning is written once.
        if (finished->isError() && state_ != State::Missing) {
            giveUp(finished->error().message());
        }
    });
}

void DesktopNotifier::giveUp(const QString& reason) {
    state_ = State::Missing;
    waiting_.clear();
    warn(QStringLiteral("桌面通知不可用：") + reason);
}

}  // namespace stakeboard::ui::notifications
