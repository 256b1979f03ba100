/*
 * Draws recent latency as a small line, with bands over the offline stretches. The widget stores
 * no samples: each paint event asks the source and passes the result to PaintSparkline, which
 * works on the painter and rectangle it is given. RefreshAll merely schedules repaints of the
 * widgets in the live() set, and does so when the pass count differs from the last one it saw.
 */
#include "ui/widgets/sparkline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <unordered_set>

#include "ui/custom_theme.h"

namespace stakeboard::ui {

namespace {

// The sparklines alive, on the GUI thread.
std::unordered_set<Sparkline*>& live() {
    static std::unordered_set<Sparkline*> sparklines;
    return sparklines;
}

// One count serves all sparklines, since a new one reads its source at its first paint and has
// nothing to catch up on.
uint64_t lastPasses = 0;

}  // namespace

Sparkline::Sparkline(Source source, QWidget* parent) : QWidget(parent), source_(std::move(source)) {
    setObjectName(QStringLiteral("sparkline"));
    setAccessibleName(tr("最近30分钟延迟"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    live().insert(this);
}

Sparkline::~Sparkline() {
    live().erase(this);
}

void Sparkline::RefreshAll(uint64_t passes) {
    if (passes == lastPasses) {
        return;
    }
    lastPasses = passes;
    for (Sparkline* sparkline : live()) {
        sparkline->update();  // clipped away at once for one off screen
    }
}

void Sparkline::paintEvent(QPaintEvent*) {
    ++paints_;
    QPainter painter(this);
    PaintSparkline(painter, QRectF(rect()), source_ ? source_() : std::vector<peer::HistorySample>{});
}

void PaintSparkline(QPainter& painter, const QRectF& rect, const std::vector<peer::HistorySample>& samples) {
    // The painter belongs to the caller, so both ways out restore its pen and render hints.
    painter.save();
    const QRectF area = rect.adjusted(0.5, 1.5, -0.5, -1.5);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    if (samples.empty()) {
        painter.restore();
        return;
    }
    const double span = static_cast<double>(std::chrono::seconds(peer::HistorySpan).count());
    const double end = samples.back().at;
    const double step = static_cast<double>(peer::HistoryPeriod.count());
    // The newest sample sits on the right edge and older ones lie left of it in proportion: with a
    // span of 1800 s, a sample 450 s older lands at three quarters of the width.
    const auto xOf = [&](double at) { return area.left() + area.width() * (1.0 - (end - at) / span); };
    // Starts at 1 because it divides the latency below, where all samples may be offline or read
    // 0.
    uint16_t highest = 1;
    for (const peer::HistorySample& sample : samples) {
        if (sample.online) {
            highest = std::max(highest, sample.latencyMs);
        }
    }
    // Offline stretches: each offline sample covers the period up to it.
    const QColor offline = CustomTheme::Color(QStringLiteral("error"));
    QColor band = offline;
    band.setAlpha(90);
    for (const peer::HistorySample& sample : samples) {
        if (!sample.online) {
            const double right = xOf(sample.at);
            // The band is cut at the left edge and kept at least 1.5 pixels wide: at 180 pixels
            // for 1800 s, a 10 s period would otherwise be a single pixel.
            const double left = std::max(area.left(), xOf(sample.at - step));
            painter.fillRect(QRectF(QPointF(left, area.top()), QPointF(std::max(right, left + 1.5), area.bottom())),
                             band);
        }
    }
    // Latency of the online samples, one line per online stretch.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(CustomTheme::Color(QStringLiteral("primary")), 1.3));
    QPainterPath path;
    bool drawing = false;
    double previous = 0;
    for (const peer::HistorySample& sample : samples) {
        if (!sample.online) {
            drawing = false;
            continue;
        }
        // Scaled to the highest latency shown: with a peak of 200, a latency of 100 lies halfway
        // up and 200 touches the top.
        const QPointF point(xOf(sample.at), area.bottom() - area.height() * sample.latencyMs / highest);
        // Samples more than two periods apart also start a new line, so a longer hole in the
        // history is not bridged, while a single missed sample is.
        if (!drawing || sample.at - previous > 2 * step) {
            path.moveTo(point);
            path.lineTo(point + QPointF(0.01, 0));  // a lone sample still shows
        } else {
            path.lineTo(point);
        }
        drawing = true;
        previous = sample.at;
    }
    painter.drawPath(path);
    painter.restore();
}

}  // namespace stakeboard::ui
