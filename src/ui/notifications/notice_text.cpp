/*
 * Composes one notice, a summary and a body, from a tick's announcements. ComposeNotice counts the
 * kinds and takes the first form that fits: an outage or its end, reminders alone, a single
 * announcement, or a mixed batch. The listing forms get their lines from kindLines and
 * reminderLines, which both use namesOf to count the matches and pick the names to show. The
 * helpers return plain text; escaping is done once, in ComposeNotice, and for the body alone.
 */
#include "ui/notifications/notice_text.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "core/utils/amount.h"

namespace stakeboard::ui::notifications {

namespace {

QString nameOf(const Announcement& announcement) {
    return QString::fromStdString(announcement.name);
}

QString heightOf(const Announcement& announcement) {
    return QString::number(announcement.height);
}

// Coins as the shortest exact decimal of their base units.
QString coins(double balance) {
    // One coin is 1e8 base units, so 12.5 becomes 1250000000. The product is rounded because a
    // double can land just below the whole number, where a plain cast would lose a unit. A
    // negative balance is shown as 0, since it has no valid unsigned value.
    return QString::fromStdString(
        utils::FormatUnits(static_cast<uint64_t>(std::llround(std::max(balance, 0.0) * 1e8))));
}

// The failure's detail line: what an offline or a stalled peer's single notice says below its name.
QString failureBody(NoticeKind failure, const Announcement& one) {
    // Context and source text are spelled out as literals in each call, because Qt's lupdate
    // collects them from the source code.
    return failure == NoticeKind::Stalled
               ? QCoreApplication::translate("DesktopNotifier", "高度 %1 不再增长").arg(heightOf(one))
               : QCoreApplication::translate("DesktopNotifier", "最后高度 %1").arg(heightOf(one));
}

Notice single(const Announcement& one) {
    switch (one.kind) {
    case NoticeKind::Offline:
    case NoticeKind::Outage:
        return {QCoreApplication::translate("DesktopNotifier", "离线: %1").arg(nameOf(one)),
                failureBody(NoticeKind::Offline, one)};
    case NoticeKind::Stalled:
        return {QCoreApplication::translate("DesktopNotifier", "停滞: %1").arg(nameOf(one)),
                failureBody(NoticeKind::Stalled, one)};
    case NoticeKind::Recovered:
    case NoticeKind::OutageRecovered:
        // Both values go into one arg call, which Qt fills in a single pass; with two chained
        // calls a name containing "%2" would itself be filled in.
        return {QCoreApplication::translate("DesktopNotifier", "恢复: %1 高度 %2").arg(nameOf(one), heightOf(one)),
                QString()};
    // The text has its numbers written out, so it must be changed together with UnstableFailures
    // and UnstableWindow.
    case NoticeKind::Unstable:
        return {QCoreApplication::translate("DesktopNotifier", "不稳定: %1").arg(nameOf(one)),
                QCoreApplication::translate("DesktopNotifier", "十分钟内三次故障，十分钟内不再提醒")};
    case NoticeKind::SilenceEnded:
        // The kind says only that the quiet is over; whether the peer is offline or stalled comes
        // from `failure`, for the title and the body alike.
        return {(one.failure == NoticeKind::Stalled
                     ? QCoreApplication::translate("DesktopNotifier", "静默结束，仍然停滞: %1")
                     : QCoreApplication::translate("DesktopNotifier", "静默结束，仍然离线: %1"))
                    .arg(nameOf(one)),
                failureBody(one.failure, one)};
    case NoticeKind::Reminder:
        return {(one.failure == NoticeKind::Stalled
                     ? QCoreApplication::translate("DesktopNotifier", "%1 个节点仍然停滞：%2")
                     : QCoreApplication::translate("DesktopNotifier", "%1 个节点仍然离线：%2"))
                    .arg(QStringLiteral("1"), nameOf(one)),
                QString()};
    case NoticeKind::StatisticsDown:
        return {QCoreApplication::translate("DesktopNotifier", "统计服务器也无法连接"), QString()};
    // The balance is a double in coins and goes through coins(); the floor is already in base
    // units, as FormatUnits takes it.
    case NoticeKind::BalanceLow:
        //: %1: the balance in coins; %2: the group's floor in coins
        return {QCoreApplication::translate("DesktopNotifier", "余额不足：%1").arg(nameOf(one)),
                QCoreApplication::translate("DesktopNotifier", "余额 %1，低于下限 %2")
                    .arg(coins(one.balance), QString::fromStdString(utils::FormatUnits(one.floor)))};
    }
    return {};
}

// The label at the head of a line, and in the summary when a batch has one kind. Outage shares its
// label with Offline and OutageRecovered with Recovered, so kindLines can give two lines that
// begin alike.
QString kindText(NoticeKind kind) {
    switch (kind) {
    case NoticeKind::Offline:
    case NoticeKind::Outage:
        return QCoreApplication::translate("DesktopNotifier", "离线");
    case NoticeKind::Stalled:
        return QCoreApplication::translate("DesktopNotifier", "停滞");
    case NoticeKind::Recovered:
    case NoticeKind::OutageRecovered:
        return QCoreApplication::translate("DesktopNotifier", "恢复");
    case NoticeKind::Unstable:
        return QCoreApplication::translate("DesktopNotifier", "不稳定");
    case NoticeKind::SilenceEnded:
        return QCoreApplication::translate("DesktopNotifier", "静默结束");
    case NoticeKind::Reminder:
        return QCoreApplication::translate("DesktopNotifier", "仍然故障");
    case NoticeKind::StatisticsDown:
        return QCoreApplication::translate("DesktopNotifier", "统计服务器");
    case NoticeKind::BalanceLow:
        return QCoreApplication::translate("DesktopNotifier", "余额不足");
    }
    return {};
}

// The names of the announcements `take` picks: their count, the first NamesShown joined, and whether there are
// more (for "等").
struct Names {
    // Counts the matches, also those not listed in `text`.
    int count = 0;
    QString text;
    bool more = false;
};

template <typename Take>
Names namesOf(const std::vector<Announcement>& announcements, Take take) {
    QStringList names;
    int count = 0;
    for (const Announcement& one : announcements) {
        // `take` is tested first, so the count rises for matches only. It goes on past NamesShown:
        // five matches give three names, a count of 5 and `more` set.
        if (take(one) && ++count <= NamesShown) {
            names.push_back(nameOf(one));
        }
    }
    return {count, names.join(QCoreApplication::translate("DesktopNotifier", "、")), count > NamesShown};
}

// "3 个节点仍然离线：a、b、c" and the stalled ones' line; empty lines left out.
QStringList reminderLines(const std::vector<Announcement>& announcements) {
    QStringList lines;
    // Offline comes first, and ComposeNotice relies on the order: the first line becomes the
    // summary when there are reminders alone.
    for (const NoticeKind failure : {NoticeKind::Offline, NoticeKind::Stalled}) {
        const Names names = namesOf(announcements, [failure](const Announcement& one) {
            return one.kind == NoticeKind::Reminder && one.failure == failure;
        });
        if (names.count > 0) {
            lines.push_back((failure == NoticeKind::Stalled
                                 ? QCoreApplication::translate("DesktopNotifier", "%1 个节点仍然停滞：%2")
                                 : QCoreApplication::translate("DesktopNotifier", "%1 个节点仍然离线：%2"))
                                .arg(QString::number(names.count),
                                     names.more
                                         ? QCoreApplication::translate("DesktopNotifier", "%1 等").arg(names.text)
                                         : names.text));
        }
    }
    return lines;
}

// One line per kind but the reminders: the kind, the count and the first names.
QStringList kindLines(const std::vector<Announcement>& announcements) {
    // The order of the lines in the body. Reminder is absent because reminderLines covers it, and
    // StatisticsDown because it names no peer. A kind added to NoticeKind needs a place here, or
    // it gets no line.
    const NoticeKind order[] = {NoticeKind::Outage,          NoticeKind::Offline,   NoticeKind::Stalled,
                                NoticeKind::OutageRecovered, NoticeKind::Recovered, NoticeKind::Unstable,
                                NoticeKind::SilenceEnded,    NoticeKind::BalanceLow};
    QStringList lines;
    for (const NoticeKind kind : order) {
        // Five offline peers a to e give "离线 5 个：a、b、c 等"; exactly three give "离线 3 个：a、b、c".
        const Names names = namesOf(announcements, [kind](const Announcement& one) { return one.kind == kind; });
        if (names.count > 0) {
            // The kind, the count and the first names; "等" when there are more.
            lines.push_back((names.more ? QCoreApplication::translate("DesktopNotifier", "%1 %2 个：%3 等")
                                        : QCoreApplication::translate("DesktopNotifier", "%1 %2 个：%3"))
                                .arg(kindText(kind), QString::number(names.count), names.text));
        }
    }
    return lines;
}

int countOf(const std::vector<Announcement>& announcements, NoticeKind kind) {
    return static_cast<int>(std::count_if(announcements.begin(), announcements.end(),
                                          [kind](const Announcement& one) { return one.kind == kind; }));
}

}  // namespace

// Needs at least one announcement: an empty vector would fall through to the last form and report
// 0 peers. The order of the tests matters, since a batch can fit more than one form.
Notice ComposeNotice(const std::vector<Announcement>& announcements, bool bodyMarkup) {
    // A service that does not read markup would show the escapes as they are, so the text is then
    // left alone.
    const auto escape = [bodyMarkup](const QString& text) { return bodyMarkup ? text.toHtmlEscaped() : text; };
    const auto bodyOf = [&escape](const QStringList& lines) {
        QStringList escaped;
        for (const QString& line : lines) {
            escaped.push_back(escape(line));
        }
        return escaped.join(QLatin1Char('\n'));
    };
    const int outage = countOf(announcements, NoticeKind::Outage);
    const int back = countOf(announcements, NoticeKind::OutageRecovered);
    const int reminders = countOf(announcements, NoticeKind::Reminder);
    const bool statistics = countOf(announcements, NoticeKind::StatisticsDown) > 0;
    // Comes first so that an outage leads whatever else the tick brought. With six peers in an
    // outage and one Recovered, the summary speaks of the six and the seventh has only its line in
    // the body. If an outage and the end of one meet in a tick, the new outage gets the summary.
    if (outage > 0 || back > 0) {
        QStringList lines = kindLines(announcements);
        if (statistics) {
            lines.push_back(QCoreApplication::translate("DesktopNotifier", "统计服务器也无法连接"));
        }
        lines += reminderLines(announcements);
        const QString summary =
            outage > 0 ? QCoreApplication::translate("DesktopNotifier", "本机网络可能中断：%1 个节点同时离线")
                             .arg(QString::number(outage))
                       : QCoreApplication::translate("DesktopNotifier", "本机网络已恢复：%1 个节点重新在线")
                             .arg(QString::number(back));
        return {summary, bodyOf(lines)};
    }
    // Holds only when there is nothing but reminders; mixed with other kinds they go to the last
    // form, as lines below the rest.
    if (reminders > 0 && static_cast<size_t>(reminders) == announcements.size()) {
        QStringList lines = reminderLines(announcements);
        // takeFirst must not be called on an empty list. There is a line here because the policy
        // gives a reminder only Offline or Stalled as its failure, the two that reminderLines
        // looks for. With both present the stalled line is left as the body; otherwise the body is
        // empty.
        const QString summary = lines.takeFirst();
        return {summary, bodyOf(lines)};
    }
    if (announcements.size() == 1) {
        Notice notice = single(announcements.front());
        // Only the body is escaped: the summary is plain text in the protocol, and escapes would
        // show in it.
        notice.body = escape(notice.body);
        return notice;
    }
    // `only` has a meaning just when `kinds` ends at 1. Three offline peers give "离线: 3 个节点"; two
    // offline and one recovered make two kinds and give "状态变化: 3 个节点". Outage and OutageRecovered
    // need no place in the list, as they have returned above.
    int kinds = 0;
    NoticeKind only = NoticeKind::Offline;
    for (const NoticeKind kind : {NoticeKind::Offline, NoticeKind::Stalled, NoticeKind::Recovered, NoticeKind::Unstable,
                                  NoticeKind::SilenceEnded, NoticeKind::Reminder, NoticeKind::BalanceLow}) {
        if (countOf(announcements, kind) > 0) {
            ++kinds;
            only = kind;
        }
    }
    // Reminders come last, below the lines of the tick's other kinds.
    QStringList lines = kindLines(announcements);
    lines += reminderLines(announcements);
    Notice notice;
    notice.summary = QCoreApplication::translate("DesktopNotifier", "%1: %2 个节点")
                         .arg(kinds == 1 ? kindText(only) : QCoreApplication::translate("DesktopNotifier", "状态变化"),
                              QString::number(announcements.size()));
    notice.body = bodyOf(lines);
    return notice;
}

}  // namespace stakeboard::ui::notifications
