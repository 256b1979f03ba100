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

namespace stakeboard::ui::notifications {

namespace {

store::EventKind eventKind(NoticeKind kind) {
    switch (kind) {
    case NoticeKind::Offline:
        return store::EventKind::Offline;
    case NoticeKind::Stalled:
        return store::EventKind::Stalled;
    case NoticeKind::Recovered:
        return store::EventKind::Recovered;
    case NoticeKind::Unstable:
        break;
    }
    return store::EventKind::Unstable;
}

// Ticks of announcements kept while the service's capabilities are asked.
constexpr size_t MaxWaiting = 8;

QString nameOf(const Announcement& announcement) {
    return QString::fromStdString(announcement.name);
}

QString heightOf(const Announcement& announcement) {
    return QString::number(announcement.height);
}

Notice single(const Announcement& one) {
    switch (one.kind) {
    case NoticeKind::Offline:
        return {QCoreApplication::translate("DesktopNotifier", "离线: %1").arg(nameOf(one)),
                QCoreApplication::translate("DesktopNotifier", "最后高度 %1").arg(heightOf(one))};
    case NoticeKind::Stalled:
        return {QCoreApplication::translate("DesktopNotifier", "停滞: %1").arg(nameOf(one)),
                QCoreApplication::translate("DesktopNotifier", "高度 %1 不再增长").arg(heightOf(one))};
    case NoticeKind::Recovered:
        return {QCoreApplication::translate("DesktopNotifier", "恢复: %1 高度 %2").arg(nameOf(one), heightOf(one)),
                QString()};
    case NoticeKind::Unstable:
        return {QCoreApplication::translate("DesktopNotifier", "不稳定: %1").arg(nameOf(one)),
                QCoreApplication::translate("DesktopNotifier", "十分钟内三次故障，十分钟内不再提醒")};
    }
    return {};
}

QString kindText(NoticeKind kind) {
    switch (kind) {
    case NoticeKind::Offline:
        return QCoreApplication::translate("DesktopNotifier", "离线");
    case NoticeKind::Stalled:
        return QCoreApplication::translate("DesktopNotifier", "停滞");
    case NoticeKind::Recovered:
        return QCoreApplication::translate("DesktopNotifier", "恢复");
    case NoticeKind::Unstable:
        return QCoreApplication::translate("DesktopNotifier", "不稳定");
    }
    return {};
}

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
    if (address.isEmpty() && (runtime.isEmpty() || !QFileInfo::exists(QString::fromLocal8Bit(runtime) + "/bus"))) {
        return QDBusConnection(QStringLiteral("stakeboard-no-session-bus"));  // not connected
    }
    return QDBusConnection::sessionBus();
}

}  // namespace

Notice ComposeNotice(const std::vector<Announcement>& announcements, bool bodyMarkup) {
    const auto escape = [bodyMarkup](const QString& text) { return bodyMarkup ? text.toHtmlEscaped() : text; };
    if (announcements.size() == 1) {
        Notice notice = single(announcements.front());
        notice.body = escape(notice.body);
        return notice;
    }
    const NoticeKind order[] = {NoticeKind::Offline, NoticeKind::Stalled, NoticeKind::Recovered, NoticeKind::Unstable};
    QStringList lines;
    int kinds = 0;
    NoticeKind only = NoticeKind::Offline;
    for (const NoticeKind kind : order) {
        QStringList names;
        int count = 0;
        for (const Announcement& one : announcements) {
            if (one.kind != kind) {
                continue;
            }
            if (++count <= NamesShown) {
                names.push_back(nameOf(one));
            }
        }
        if (count == 0) {
            continue;
        }
        ++kinds;
        only = kind;
        // The kind, the count and the first names; "等" when there are more.
        const QString line = (count > NamesShown ? QCoreApplication::translate("DesktopNotifier", "%1 %2 个：%3 等")
                                                 : QCoreApplication::translate("DesktopNotifier", "%1 %2 个：%3"))
                                 .arg(kindText(kind), QString::number(count),
                                      names.join(QCoreApplication::translate("DesktopNotifier", "、")));
        lines.push_back(escape(line));
    }
    const QString count = QString::number(announcements.size());
    Notice notice;
    notice.summary =
        QCoreApplication::translate("DesktopNotifier", "%1: %2 个节点")
            .arg(kinds == 1 ? kindText(only) : QCoreApplication::translate("DesktopNotifier", "状态变化"), count);
    notice.body = lines.join(QLatin1Char('\n'));
    return notice;
}

DesktopNotifier::DesktopNotifier(BusSource bus, Clock clock, QObject* parent)
    : QObject(parent), busSource_(std::move(bus)), clock_(std::move(clock)) {}

void DesktopNotifier::deliver(const std::vector<peer::PeerChange>& changes, bool on) {
    const SteadyClock::time_point now = clock_ ? clock_() : SteadyClock::now();
    std::vector<Announcement> announcements = policy_.Filter(changes, now);
    // The lasting record takes every decision, shown on the desktop or not.
    for (const Announcement& announcement : announcements) {
        RecordNotice(announcement.index, announcement.name, eventKind(announcement.kind), announcement.height);
    }
    if (announcements.empty() || !on || state_ == State::Missing) {
        return;
    }
    if (state_ == State::Ready) {
        send(announcements);
        return;
    }
    if (waiting_.size() < MaxWaiting) {
        waiting_.push_back(std::move(announcements));
    }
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
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(1)));
    call << QStringLiteral("管理工具") << QVariant::fromValue(0u) << QString() << notice.summary << notice.body
         << QStringList() << hints << QVariant::fromValue(-1);
    ++sent_;
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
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
