/*
 * Binds both history widgets to the shared fleet history: each widget gets a closure that takes a
 * new snapshot on every call, and one refresh passes both classes the same count.
 */
#include "ui/widgets/history_views.h"

#include "poll/peer_history.h"
#include "ui/widgets/history_chart.h"
#include "ui/widgets/sparkline.h"

namespace stakeboard::ui {

// The closure holds its own copy of `index`, since it outlives the caller's reference.
QWidget* MakePeerSparkline(const std::string& index, QWidget* parent) {
    return new Sparkline([index] { return peer::FleetHistory().Snapshot(index); }, parent);
}

QWidget* MakePeerHistoryChart(const std::string& index, QWidget* parent) {
    return new HistoryChart([index] { return peer::FleetHistory().Snapshot(index); }, parent);
}

void RefreshHistoryViews() {
    const uint64_t passes = peer::FleetHistory().Passes();
    Sparkline::RefreshAll(passes);
    HistoryChart::RefreshAll(passes);
}

}  // namespace stakeboard::ui
