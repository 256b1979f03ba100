#pragma once

#include <QChartView>

#include <cstdint>
#include <functional>
#include <vector>

#include "poll/peer_history.h"

class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace stakeboard::ui {

// The detail page's chart of a peer's last 30 minutes: height gap, latency and balance over local time,
// offline samples marked on the time axis. Fed from `source` when it is made and whenever the history has
// sampled (RefreshAll, run by the refresh tick).
class HistoryChart : public QChartView {
    Q_OBJECT
public:
    using Source = std::function<std::vector<peer::HistorySample>()>;

    explicit HistoryChart(Source source, QWidget* parent = nullptr);
    ~HistoryChart() override;

    // Shows `samples` (oldest first).
    void setSamples(const std::vector<peer::HistorySample>& samples);
    // Samples shown now.
    int sampleCount() const { return count_; }

    // Refills every chart from its source when the history has sampled since the chart's last fill.
    static void RefreshAll(uint64_t passes);

private:
    Source source_;
    uint64_t passes_ = 0;
    int count_ = 0;
    QLineSeries* gap_;
    QLineSeries* latency_;
    QLineSeries* balance_;
    QScatterSeries* offline_;
    QDateTimeAxis* time_;
    QValueAxis* gapAxis_;
    QValueAxis* latencyAxis_;
    QValueAxis* balanceAxis_;
};

}  // namespace stakeboard::ui
