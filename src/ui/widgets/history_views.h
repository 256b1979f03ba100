#pragma once

#include <string>

class QWidget;

// The peer history's pictures, bound to the console's history (poll/peer_history.h). One place for the pages
// and the refresh tick to reach them through.
namespace stakeboard::ui {

// A card's sparkline (a Sparkline) of the peer stored under `index`.
QWidget* MakePeerSparkline(const std::string& index, QWidget* parent);
// The detail page's chart (a HistoryChart) of the peer stored under `index`.
QWidget* MakePeerHistoryChart(const std::string& index, QWidget* parent);
// Brings every sparkline and chart up to date when the history has sampled since the last call. Run by the
// refresh tick; cheap when it has not.
void RefreshHistoryViews();

}  // namespace stakeboard::ui
