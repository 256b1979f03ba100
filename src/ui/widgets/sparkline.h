#pragma once

#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "poll/peer_history.h"

class QPainter;

namespace stakeboard::ui {

// Draws a sparkline of `samples` into `rect` (as a Sparkline paints itself; the table's history column
// paints with it). GUI thread; leaves the painter's state as it found it.
void PaintSparkline(QPainter& painter, const QRectF& rect, const std::vector<peer::HistorySample>& samples);

// A card's picture of a peer's last 30 minutes: its latency as a line, the stretches it was offline as red
// bands. It reads its samples from `source` when it paints, and Qt paints only what is on screen, so cards
// scrolled away cost nothing. Time runs left to right over HistorySpan, ending at the newest sample.
class Sparkline : public QWidget {
    Q_OBJECT
public:
    using Source = std::function<std::vector<peer::HistorySample>()>;

    explicit Sparkline(Source source, QWidget* parent = nullptr);
    ~Sparkline() override;

    QSize sizeHint() const override { return {140, 22}; }
    QSize minimumSizeHint() const override { return {60, 18}; }

    // Times this sparkline has painted (its source was read as often).
    int paints() const { return paints_; }

    // Asks every sparkline for a repaint when the history has sampled since the last call (`passes` is
    // peer::PeerHistory::Passes()); those off screen are not painted. GUI thread.
    static void RefreshAll(uint64_t passes);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Source source_;
    int paints_ = 0;
};

}  // namespace stakeboard::ui
