/*
 * Turns log entries into translated texts for display and turns rows of texts into CSV.
 * LogRowTexts gives the same four columns for both sorts of entry, time, peer, kind and
 * description, and takes the last two from the operation's or the event's side. LogCsv works on
 * finished strings and escapes them field by field, the header included. The functions keep no
 * state between calls.
 */
#include "ui/pages/log_texts.h"

#include <QCoreApplication>
#include <QDateTime>

#include "core/utils/amount.h"

namespace stakeboard::ui {

namespace {

QString outside(const std::string& text) {
    return QString::fromStdString(text);
}

QString units(uint64_t value) {
    return QString::fromStdString(utils::FormatUnits(value));
}

std::string csvField(const QString& text) {
    QString field = text;
    // A spreadsheet takes a field that begins with one of these characters for a formula; the
    // apostrophe makes it text. "=1+1" becomes "'=1+1", and a negative number such as "-5" gets
    // the mark as well.
    if (!field.isEmpty() && QStringLiteral("=+-@").contains(field.front())) {
        field.prepend(QLatin1Char('\''));
    }
    const bool quoted = field.contains(QLatin1Char('"')) || field.contains(QLatin1Char(',')) ||
                        field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
    if (quoted) {
        // Inner quotes have to be doubled before the outer pair is added, or the outer pair would
        // be doubled too. The field a"b,c comes out as "a""b,c" with its enclosing quotes.
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field.toStdString();
}

void appendRow(std::string& out, const QStringList& fields) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        out += csvField(fields[i]);
    }
    // Each row ends in CR LF, the last one included; an empty list gives a bare line end.
    out += "\r\n";
}

}  // namespace

QString LogTimeText(int64_t at) {
    // `at` is in seconds since the epoch and is shown in the computer's local time, so the same
    // entry reads differently in another time zone.
    return QDateTime::fromSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString EventKindText(store::EventKind kind) {
    using K = store::EventKind;
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new kind.
    switch (kind) {
    case K::Offline:
        return QCoreApplication::translate("LogTexts", "离线");
    case K::Stalled:
        return QCoreApplication::translate("LogTexts", "停滞");
    case K::Recovered:
        return QCoreApplication::translate("LogTexts", "恢复");
    case K::Unstable:
        return QCoreApplication::translate("LogTexts", "不稳定");
    case K::ConsoleStarted:
    case K::ConsoleStopped:
        return QCoreApplication::translate("LogTexts", "控制台");
    case K::PeerAdded:
    case K::PeerEdited:
    case K::PeerRemoved:
    case K::PeerSwitched:
        return QCoreApplication::translate("LogTexts", "节点变更");
    // The group kinds leave the switch for the return below it, which also answers for a value
    // outside the enum.
    case K::GroupAdded:
    case K::GroupRenamed:
    case K::GroupRemoved:
    case K::GroupSwitched:
        break;
    }
    return QCoreApplication::translate("LogTexts", "分组变更");
}

QString OperationKindText() {
    return QCoreApplication::translate("LogTexts", "钱包操作");
}

QString OperationText(const store::OperationRow& row) {
    QString outcome;
    // The result and the error are each read only in their own state; the other two states have
    // fixed texts.
    switch (row.state) {
    case store::OperationState::Succeeded:
        outcome = QCoreApplication::translate("LogTexts", "成功：%1").arg(outside(row.result));
        break;
    case store::OperationState::Failed:
        outcome = QCoreApplication::translate("LogTexts", "失败：%1").arg(outside(row.error));
        break;
    case store::OperationState::Unknown:
        outcome = QCoreApplication::translate("LogTexts", "结果未知：请求已发出但未收到回复，请核对");
        break;
    case store::OperationState::Pending:
        outcome = QCoreApplication::translate("LogTexts", "等待节点回复");
        break;
    }
    // An operation without a recipient shows its payload in the recipient's place.
    const QString target = !row.to.empty() ? outside(row.to) : outside(row.payload);
    // All five values go in with one arg call, so a "%4" inside a name or payload stays as it is
    // and is not replaced by the amount.
    QString text = QCoreApplication::translate("LogTexts", "%1 从 %2 到 %3，数量 %4，手续费 %5")
                       .arg(outside(row.operation), outside(row.from), target, units(row.amount), units(row.fee));
    // Tests whether a height is present, not its value, so a height of 0 would still be printed.
    if (row.frozenHeight) {
        text += QCoreApplication::translate("LogTexts", "，冻结高度 %1").arg(QString::number(*row.frozenHeight));
    }
    return QCoreApplication::translate("LogTexts", "%1；%2").arg(text, outcome);
}

// The labels repeat the words of EventKindText and OperationKindText, so a change of wording has
// to be made in both places. Console, Peers and Groups each stand for several event kinds under
// one label.
std::vector<LogKindOption> LogKindOptions() {
    return {
        {QCoreApplication::translate("LogTexts", "全部"), LogKind::All},
        {QCoreApplication::translate("LogTexts", "离线"), LogKind::Offline},
        {QCoreApplication::translate("LogTexts", "停滞"), LogKind::Stalled},
        {QCoreApplication::translate("LogTexts", "恢复"), LogKind::Recovered},
        {QCoreApplication::translate("LogTexts", "不稳定"), LogKind::Unstable},
        {QCoreApplication::translate("LogTexts", "控制台"), LogKind::Console},
        {QCoreApplication::translate("LogTexts", "节点变更"), LogKind::Peers},
        {QCoreApplication::translate("LogTexts", "分组变更"), LogKind::Groups},
        {QCoreApplication::translate("LogTexts", "钱包操作"), LogKind::Operations},
        {QCoreApplication::translate("LogTexts", "结果未知的操作"), LogKind::Unknown},
    };
}

QStringList LogRowTexts(const LogEntry& entry) {
    // Both returns have to keep the same column order, since a table or a CSV header above them
    // fits only one.
    if (entry.operation) {
        return {LogTimeText(entry.at), outside(entry.peer), OperationKindText(), OperationText(entry.row)};
    }
    return {LogTimeText(entry.at), outside(entry.peer), EventKindText(entry.kind), outside(entry.text)};
}

std::string LogCsv(const QStringList& header, const std::vector<QStringList>& rows) {
    // With no rows the result is the header line alone. The text is UTF-8, and no byte order mark
    // is put in front.
    std::string out;
    appendRow(out, header);
    for (const QStringList& row : rows) {
        appendRow(out, row);
    }
    return out;
}

}  // namespace stakeboard::ui
