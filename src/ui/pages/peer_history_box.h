#pragma once

#include <QTimer>
#include <QWidget>

#include <string>

#include "ui/models/history_reads.h"

class QLabel;
class QTableWidget;

namespace stakeboard::ui {

class HistoryChart;
class Select;

// The detail page's history of one peer (object name "peerHistory"): the chart with its range choice —
// "30分钟" from the in-memory ring, live, the longer ones ("6小时" … "一年") from the lasting store in local
// time — over the list of the peer's newest events and wallet operations from the store. Reads run in the
// background (ui/models/history_reads.h), again when the range changes and every minute; a read answered
// after a newer one was asked for is dropped. When the store cannot be read, a line says why and the chart
// keeps the last 30 minutes. GUI thread only.
class PeerHistoryBox : public QWidget {
    Q_OBJECT
public:
    PeerHistoryBox(std::string index, QWidget* parent = nullptr);

    HistoryChart* chart() const { return chart_; }
    Select* rangeSelect() const { return range_; }
    QTableWidget* list() const { return list_; }
    QLabel* stateLine() const { return state_; }
    // Reads applied so far (for tests that wait for one).
    int readsApplied() const { return applied_; }

    // Reads the store again for the range chosen now.
    void reload();

private:
    void apply(const Result<PeerPast>& read, size_t range, int64_t now);

    std::string index_;
    Select* range_;
    HistoryChart* chart_;
    QLabel* state_;
    QTableWidget* list_;
    QTimer timer_;
    unsigned asked_ = 0;
    int applied_ = 0;
};

}  // namespace stakeboard::ui
