#pragma once

#include <QChartView>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "poll/peer_history.h"

class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace stakeboard::ui {

// The detail page's chart of a peer's recent past: height gap, latency and balance over local time, offline
// samples marked on the time axis. By default it shows the last 30 minutes, fed from `source` when it is made
// and whenever the history has sampled (RefreshAll, run by the refresh tick); over a longer span
// (showStored) it shows the samples it is given, read from the lasting store, and the source rests.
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
    // The span of the time axis, and whether the chart follows its source (the last 30 minutes).
    std::chrono::seconds span() const { return span_; }
    bool live() const { return live_; }

    // Follows the source again over the last 30 minutes, refilled from it at once.
    void showLive();
    // Shows `samples` (oldest first) over `span` ending `end` (seconds since the epoch), titled `title`,
    // and no longer follows the source.
    void showStored(const std::vector<peer::HistorySample>& samples, std::chrono::seconds span, int64_t end,
                    const QString& title);

    // Refills every chart from its source when the history has sampled since the chart's last fill.
    static void RefreshAll(uint64_t passes);

private:
    void setSpan(std::chrono::seconds span, const QString& title);
    void draw(const std::vector<peer::HistorySample>& samples, int64_t end);

    Source source_;
    std::chrono::seconds span_;
    bool live_ = true;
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
