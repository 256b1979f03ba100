#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "store/store_types.h"
#include "ui/models/history_reads.h"

// The lasting record's entries as the window shows them and the CSV export writes them: time in local time,
// the kind's name, the text. GUI thread (translations); the CSV text itself is pure and any thread.
namespace stakeboard::ui {

// "yyyy-MM-dd HH:mm:ss" in local time.
QString LogTimeText(int64_t at);
// The name of an event's kind ("离线", "节点变更"…), and the name a wallet operation's entry shows.
QString EventKindText(store::EventKind kind);
QString OperationKindText();
// A wallet operation's line: its name, from, to or payload, amount, fee, frozen height and outcome; the
// outcome unknown says so, to be checked.
QString OperationText(const store::OperationRow& row);
// The filter's choices of the events page, in its order, with the kind each stands for.
struct LogKindOption {
    QString text;
    LogKind kind;
};
std::vector<LogKindOption> LogKindOptions();

// One row of the events page as texts: time, peer, kind, text.
QStringList LogRowTexts(const LogEntry& entry);
// Rows as CSV (RFC 4180: a header row, fields quoted where needed, CRLF line ends). A field that a
// spreadsheet would take for a formula (starting with =, +, -, @) is written after a "'".
std::string LogCsv(const QStringList& header, const std::vector<QStringList>& rows);

}  // namespace stakeboard::ui
