#include "ui/pages/peer_table.h"

#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/widgets/card.h"

namespace stakeboard::ui::peerui {

PeerTable::PeerTable(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("peerTable"));
    layout_->setContentsMargins(4, 4, 4, 4);
    layout_->setSpacing(CardSpacing);
    layout_->addStretch();
}

void PeerTable::watch(QScrollArea* area) {
    area_ = area;
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisible(); });
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { buildVisible(); });
    area->viewport()->installEventFilter(this);
}

bool PeerTable::eventFilter(QObject* watched, QEvent* event) {
    if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
        buildVisible();
    }
    return QWidget::eventFilter(watched, event);
}

void PeerTable::setPeers(std::vector<std::shared_ptr<Peer>> peers, std::vector<std::string> indexes, Builder build) {
    clear();
    fitColumns();
    peers_ = std::move(peers);
    indexes_ = std::move(indexes);
    build_ = std::move(build);
    for (int first = 0; first < cardCount(); first += CardsPerChunk) {
        const int count = std::min(CardsPerChunk, cardCount() - first);
        auto* widget = new QWidget(this);
        auto* grid = new QGridLayout(widget);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(CardSpacing);
        grid->setAlignment(Qt::AlignTop);
        // Until its cards are made a chunk holds their room, so that the scroll bar is right from the start.
        widget->setFixedHeight(estimatedHeight(count));
        // Chunks sit above the closing stretch.
        layout_->insertWidget(layout_->count() - 1, widget);
        chunks_.push_back(Chunk{widget, first, count, false});
    }
    buildVisible();
}

void PeerTable::clear() {
    // Deleted at once rather than later: a thousand deferred deletions behind a thousand new cards' queued
    // events cost each deletion a walk over the whole event queue.
    for (const Chunk& chunk : chunks_) {
        delete chunk.widget;
    }
    chunks_.clear();
    cards_.clear();
    peers_.clear();
    indexes_.clear();
}

void PeerTable::buildAll() {
    for (Chunk& chunk : chunks_) {
        buildChunk(chunk);
    }
}

const PeerCard* PeerTable::find(const std::string& index) const {
    const auto found = cards_.find(index);
    return found == cards_.end() ? nullptr : &found->second;
}

int PeerTable::estimatedHeight(int cards) const {
    const int card = cardHeight_ > 0 ? cardHeight_ : 150;
    const int rows = (cards + columns_ - 1) / columns_;
    return rows * card + (rows - 1) * CardSpacing;
}

void PeerTable::fitColumns() {
    const int width = area_ ? area_->viewport()->width() : this->width();
    const int columns = std::max(1, (width + CardSpacing) / (CardColumnWidth + CardSpacing));
    if (columns == columns_) {
        return;
    }
    columns_ = columns;
    for (const Chunk& chunk : chunks_) {
        if (chunk.built) {
            place(chunk);
        } else {
            chunk.widget->setFixedHeight(estimatedHeight(chunk.count));
        }
    }
}

// Puts the chunk's cards at their row and column for the current number of columns.
void PeerTable::place(const Chunk& chunk) {
    auto* grid = static_cast<QGridLayout*>(chunk.widget->layout());
    for (int i = 0; i < chunk.count; ++i) {
        const auto found = cards_.find(indexes_[static_cast<size_t>(chunk.first + i)]);
        if (found != cards_.end()) {
            grid->removeWidget(found->second.card);
            grid->addWidget(found->second.card, i / columns_, i % columns_);
        }
    }
    for (int column = 0; column < std::max(columns_, grid->columnCount()); ++column) {
        grid->setColumnStretch(column, column < columns_ ? 1 : 0);
    }
}

void PeerTable::buildVisible() {
    if (building_) {
        return;
    }
    if (!area_) {
        buildAll();
        return;
    }
    // Everything within one screen above or below the view. Before the view has been laid out, the window
    // tells how much room there will be.
    const int screen = std::max({area_->viewport()->height(), area_->window()->height(), 1});
    const int top = area_->verticalScrollBar()->value() - screen;
    const int bottom = area_->verticalScrollBar()->value() + 2 * screen;
    int y = layout_->contentsMargins().top();
    for (Chunk& chunk : chunks_) {
        if (y > bottom) {
            break;
        }
        if (!chunk.built && y + estimatedHeight(chunk.count) >= top) {
            buildChunk(chunk);
        }
        y += (chunk.built ? chunk.widget->sizeHint().height() : estimatedHeight(chunk.count)) + CardSpacing;
    }
}

void PeerTable::buildChunk(Chunk& chunk) {
    if (chunk.built) {
        return;
    }
    building_ = true;
    chunk.built = true;
    // Made while the chunk is hidden, its cards are shown in one pass instead of each queueing its own show.
    const bool shown = chunk.widget->isVisible();
    if (shown) {
        chunk.widget->hide();
    }
    chunk.widget->setMinimumHeight(0);
    chunk.widget->setMaximumHeight(QWIDGETSIZE_MAX);
    for (int i = chunk.first; i < chunk.first + chunk.count; ++i) {
        PeerCard card = build_(peers_[static_cast<size_t>(i)], indexes_[static_cast<size_t>(i)]);
        cards_[card.index] = card;
    }
    place(chunk);
    if (cardHeight_ == 0 && chunk.count > 0) {
        // The first cards made tell how much room the others will take.
        cardHeight_ = cards_[indexes_[static_cast<size_t>(chunk.first)]].card->sizeHint().height();
        for (const Chunk& other : chunks_) {
            if (!other.built) {
                other.widget->setFixedHeight(estimatedHeight(other.count));
            }
        }
    }
    if (shown) {
        chunk.widget->show();
    }
    building_ = false;
}

}  // namespace stakeboard::ui::peerui
