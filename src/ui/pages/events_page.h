#pragma once

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <vector>

#include "ui/models/history_reads.h"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace stakeboard::ui {

class Button;
class Select;

// The page "事件" (object name "eventsPage"): the fleet's lasting log, newest first — the notices, the
// console's starts and stops, the operator's registry changes and the wallet operations with their outcomes,
// an unknown outcome marked to be checked. Filtered by kind, by group and by a text; "导出 CSV" writes what
// is shown to a file chosen in a save dialog. Reads run in the background (ui/models/history_reads.h) and
// are applied on the GUI thread; a read answered after a newer one was asked for is dropped. The page reads
// again when a filter changes and every ten seconds while it is shown. GUI thread only.
class EventsPage : public QWidget {
    Q_OBJECT
public:
    explicit EventsPage(QWidget* window, QWidget* parent = nullptr);

    QTableWidget* table() const { return table_; }
    Select* kindSelect() const { return kind_; }
    Select* groupSelect() const { return group_; }
    QLineEdit* textEntry() const { return text_; }
    Button* exportButton() const { return export_; }
    QLabel* stateLine() const { return state_; }
    // Reads done so far (for tests that wait for one).
    int readsApplied() const { return applied_; }
    // The rows shown, as the CSV export writes them.
    const std::vector<QStringList>& shownRows() const { return rows_; }
    static QStringList header();

    // Reads the log again with the filters as they are.
    void reload();
    // Writes the rows shown to `path` in the background; the outcome is said in an information dialog.
    void exportTo(const QString& path);

private:
    void apply(const Result<std::vector<LogEntry>>& read);
    void chooseExportFile();

    QPointer<QWidget> window_;
    Select* kind_;
    Select* group_;
    QLineEdit* text_;
    Button* export_;
    QLabel* state_;
    QTableWidget* table_;
    QTimer timer_;
    std::vector<QStringList> rows_;
    unsigned asked_ = 0;
    int applied_ = 0;
};

}  // namespace stakeboard::ui
