/*
 * Draws a peer's samples as latency, height gap and balance lines, each on a value axis of its
 * own, with markers for offline samples, over one shared time axis. Fills end in draw: the
 * constructor, showLive and RefreshAll read the source and go through setSamples, while showStored
 * hands over its samples and end directly. The constructor and destructor keep the chart in a set
 * that RefreshAll walks without a lock, so charts must be made, refreshed and destroyed on one
 * thread.
 */
#include "ui/widgets/history_chart.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "ui/custom_theme.h"

namespace stakeboard::ui {

namespace {

std::unordered_set<HistoryChart*>& liveCharts() {
    static std::unordered_set<HistoryChart*> charts;
    return charts;
}

// Labels and title take the line's colour, which ties each scale to its line. The axis is added to
// the chart here because a series can only attach to an axis its chart already has.
QValueAxis* valueAxis(const QString& title, const QColor& colour, QChart* chart, Qt::Alignment side) {
    auto* axis = new QValueAxis(chart);
    axis->setTitleText(title);
    axis->setLabelFormat(QStringLiteral("%.6g"));
    axis->setLabelsColor(colour);
    axis->setTitleBrush(colour);
    chart->addAxis(axis, side);
    return axis;
}

// The series comes back without axes; the constructor attaches them once the axes exist too.
QLineSeries* lineSeries(const QString& name, const QColor& colour, QChart* chart) {
    auto* series = new QLineSeries(chart);
    series->setName(name);
    series->setColor(colour);
    chart->addSeries(series);
    return series;
}

// A range that shows a flat line in the middle instead of on the frame.
void fit(QValueAxis* axis, double low, double high) {
    if (!(high > low)) {
        // Five percent of the value, but at least 1 so that zero gets a range as well: a flat 200
        // shows 190 to 210, a flat 0 shows -1 to 1.
        const double pad = std::max(1.0, std::abs(high) * 0.05);
        low -= pad;
        high += pad;
    }
    axis->setRange(low, high);
}

}  // namespace

HistoryChart::HistoryChart(Source source, QWidget* parent)
    : QChartView(parent), source_(std::move(source)), span_(peer::HistorySpan) {
    setObjectName(QStringLiteral("historyChart"));
    setAccessibleName(tr("最近30分钟走势"));
    setRenderHint(QPainter::Antialiasing);
    setMinimumHeight(240);
    auto* chart = new QChart;
    chart->setTitle(tr("最近30分钟"));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    setChart(chart);

    const QColor latencyColour = CustomTheme::Color(QStringLiteral("primary"));
    const QColor gapColour = CustomTheme::Color(QStringLiteral("warning"));
    const QColor balanceColour(46, 125, 50);
    latency_ = lineSeries(tr("延迟(ms)"), latencyColour, chart);
    gap_ = lineSeries(tr("高度差"), gapColour, chart);
    balance_ = lineSeries(tr("余额"), balanceColour, chart);
    offline_ = new QScatterSeries(chart);
    offline_->setName(tr("离线"));
    offline_->setColor(CustomTheme::Color(QStringLiteral("error")));
    offline_->setMarkerSize(7);
    offline_->setBorderColor(Qt::transparent);
    chart->addSeries(offline_);

    time_ = new QDateTimeAxis(chart);
    time_->setFormat(QStringLiteral("HH:mm"));
    // Seven ticks make six intervals, so 30 minutes are marked every five.
    time_->setTickCount(7);
    chart->addAxis(time_, Qt::AlignBottom);
    latencyAxis_ = valueAxis(tr("延迟(ms)"), latencyColour, chart, Qt::AlignLeft);
    gapAxis_ = valueAxis(tr("高度差"), gapColour, chart, Qt::AlignRight);
    balanceAxis_ = valueAxis(tr("余额"), balanceColour, chart, Qt::AlignRight);
    // Offline markers lie at y = 0 and share the latency axis, whose range starts at 0, so they
    // sit on the bottom edge of the plot.
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(latency_), static_cast<QAbstractSeries*>(offline_)}) {
        series->attachAxis(time_);
        series->attachAxis(latencyAxis_);
    }
    gap_->attachAxis(time_);
    gap_->attachAxis(gapAxis_);
    balance_->attachAxis(time_);
    balance_->attachAxis(balanceAxis_);

    liveCharts().insert(this);
    // The pass count is noted before the samples are read: if a sampling lands in between, the
    // next RefreshAll sees a different count and fills again instead of missing it.
    passes_ = peer::FleetHistory().Passes();
    setSamples(source_ ? source_() : std::vector<peer::HistorySample>{});
}

HistoryChart::~HistoryChart() {
    // RefreshAll dereferences whatever the set holds, so a chart must leave it before it is gone.
    liveCharts().erase(this);
}

void HistoryChart::setSamples(const std::vector<peer::HistorySample>& samples) {
    // The newest sample is taken from the back, which relies on the oldest-first order. Without
    // samples the axis ends now.
    draw(samples, samples.empty() ? QDateTime::currentSecsSinceEpoch() : samples.back().at);
}

void HistoryChart::showLive() {
    live_ = true;
    setSpan(peer::HistorySpan, tr("最近30分钟"));
    setAccessibleName(tr("最近30分钟走势"));
    passes_ = peer::FleetHistory().Passes();
    setSamples(source_ ? source_() : std::vector<peer::HistorySample>{});
}

void HistoryChart::showStored(const std::vector<peer::HistorySample>& samples, std::chrono::seconds span, int64_t end,
                              const QString& title) {
    // RefreshAll passes over the chart from here on, so stored samples stay until showLive or
    // another fill replaces them.
    live_ = false;
    setSpan(span, title);
    setAccessibleName(tr("%1走势").arg(title));
    draw(samples, end);
}

void HistoryChart::setSpan(std::chrono::seconds span, const QString& title) {
    span_ = span;
    chart()->setTitle(title);
    // Hours and minutes within a day; the date too within a month; the date alone beyond.
    const auto day = std::chrono::seconds(std::chrono::hours(24));
    // Both limits are inclusive: exactly 24 hours still shows times alone, 7 days show date and
    // time, and 32 days show dates alone.
    time_->setFormat(span <= day        ? QStringLiteral("HH:mm")
                     : span <= day * 31 ? QStringLiteral("MM-dd HH:mm")
                                        : QStringLiteral("yyyy-MM-dd"));
}

void HistoryChart::draw(const std::vector<peer::HistorySample>& samples, int64_t end) {
    QList<QPointF> latency, gap, balance, offline;
    double highestLatency = 0, highestGap = 0;
    double lowBalance = samples.empty() ? 0 : samples.front().balance;
    double highBalance = lowBalance;
    for (const peer::HistorySample& sample : samples) {
        const double x = static_cast<double>(sample.at) * 1000.0;  // ms since the epoch, shown in local time
        if (sample.online) {
            latency.push_back({x, static_cast<double>(sample.latencyMs)});
            gap.push_back({x, static_cast<double>(sample.heightGap)});
            balance.push_back({x, static_cast<double>(sample.balance)});
            highestLatency = std::max(highestLatency, static_cast<double>(sample.latencyMs));
            highestGap = std::max(highestGap, static_cast<double>(sample.heightGap));
            lowBalance = std::min(lowBalance, static_cast<double>(sample.balance));
            highBalance = std::max(highBalance, static_cast<double>(sample.balance));
        } else {
            // The lines get no point for an offline sample, so they run straight from the last
            // online sample to the next; the marker is what shows the outage.
            offline.push_back({x, 0.0});
        }
    }
    // Replacing the points in one go updates each series once rather than once per point.
    latency_->replace(latency);
    gap_->replace(gap);
    balance_->replace(balance);
    offline_->replace(offline);
    count_ = static_cast<int>(samples.size());
    // The axis spans the chart's span, ending at `end` (now or the newest sample).
    time_->setRange(QDateTime::fromSecsSinceEpoch(end - span_.count()), QDateTime::fromSecsSinceEpoch(end));
    // A tenth of headroom above the peak, with a floor that keeps the range from collapsing and
    // small values from filling the plot: a peak of 100 gives 0 to 110, a peak of 5 gives 0 to 10.
    latencyAxis_->setRange(0, std::max(10.0, highestLatency * 1.1));
    gapAxis_->setRange(0, std::max(5.0, highestGap * 1.1));
    // Unlike the other two, this scale need not start at zero, so a small change in a large
    // balance stays visible.
    fit(balanceAxis_, lowBalance, highBalance);
}

void HistoryChart::RefreshAll(uint64_t passes) {
    // A source called in this loop must not create or destroy a chart, as that would change the
    // set being walked. Counts are held per chart, so one just filled by showLive at this count is
    // not filled twice.
    for (HistoryChart* chart : liveCharts()) {
        if (chart->live_ && chart->passes_ != passes && chart->source_) {
            chart->passes_ = passes;
            chart->setSamples(chart->source_());
        }
    }
}

}  // namespace stakeboard::ui
