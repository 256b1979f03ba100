#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records.h"
#include "ui/widgets/text_object.h"

class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace stakeboard::ui {
class Button;
class Card;
}  // namespace stakeboard::ui

namespace stakeboard::ui::peerui {

// One peer's card and the widgets a test or a handler needs to reach.
struct PeerCard {
    std::string index;
    Card* card = nullptr;
    TextObject* group = nullptr;
    Button* name = nullptr;
    TextObject* blockHeight = nullptr;
    TextObject* highestBlock = nullptr;
    QLabel* totalBalance = nullptr;
    TextObject* role = nullptr;
    QCheckBox* actived = nullptr;
    TextObject* latency = nullptr;
    TextObject* stalled = nullptr;  // "停滞" while the poller finds the height standing still
    TextObject* silence = nullptr;  // the muted mark of a silence: its end and its note; hidden without one
    Button* detail = nullptr;
    Button* edit = nullptr;
    Button* remove = nullptr;
    Button* silenceMenu = nullptr;  // opens the silence menu (as a right click on the card does)
};

// The peer cards, in PeerList order, above a closing stretch: in as many columns as the view's width holds
// cards of CardColumnWidth (one at the window's first size), filled row by row.
//
// Cards are made as they come near the view, a chunk of a few dozen at a time: a Qt card costs about a
// millisecond to make, so a page of a thousand peers opens as fast as a page of thirty, and a refresh tick
// touches only cards that were ever in view (the others are made from the newest values when they come).
// Chunks also keep repaints linear: Qt works out what to repaint by walking the changed widget's later
// siblings, which with a thousand cards side by side made every tick quadratic.
class PeerTable : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<PeerCard(const std::shared_ptr<Peer>& peer, const std::string& index)>;

    explicit PeerTable(QWidget* parent = nullptr);

    // Scrolling or resizing `area` (which shows this table) makes the cards that come near the view. Without
    // it every card is made at once.
    void watch(QScrollArea* area);
    // Replaces every card: one per peer of `peers` (whose indexes are `indexes`), made by `build`.
    void setPeers(std::vector<std::shared_ptr<Peer>> peers, std::vector<std::string> indexes, Builder build);
    // Deletes every card at once: never call it from a handler of one of the cards.
    void clear();
    // Makes every card not made yet.
    void buildAll();

    // The peers listed, made or not yet, in order.
    const std::vector<std::shared_ptr<Peer>>& peers() const { return peers_; }
    // Peers with a card, made or not yet, and the index of the one at `position`.
    int cardCount() const { return static_cast<int>(indexes_.size()); }
    const std::string& indexAt(int position) const { return indexes_[static_cast<size_t>(position)]; }
    // Cards made so far.
    int builtCount() const { return static_cast<int>(cards_.size()); }
    // The card of the peer stored under `index` once it is made, or null.
    const PeerCard* find(const std::string& index) const;

    static constexpr int CardsPerChunk = 24;  // whole rows at one to four, six or eight columns
    static constexpr int CardSpacing = 8;
    // The narrowest a column of cards gets before the cards go into one column fewer.
    static constexpr int CardColumnWidth = 520;
    // Columns the cards are laid out in now.
    int columns() const { return columns_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Chunk {
        QWidget* widget;
        int first;
        int count;
        bool built;
    };
    void buildVisible();
    void buildChunk(Chunk& chunk);
    int estimatedHeight(int cards) const;
    // Lays the made cards out again when the width holds another number of columns.
    void fitColumns();
    void place(const Chunk& chunk);

    QVBoxLayout* layout_;
    QPointer<QScrollArea> area_;
    std::vector<Chunk> chunks_;
    std::vector<std::shared_ptr<Peer>> peers_;
    std::vector<std::string> indexes_;
    Builder build_;
    std::unordered_map<std::string, PeerCard> cards_;
    int cardHeight_ = 0;
    int columns_ = 1;
    bool building_ = false;
};

}  // namespace stakeboard::ui::peerui
