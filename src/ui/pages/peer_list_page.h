#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>

#include <memory>
#include <stop_token>
#include <string>

#include "core/records.h"
#include "ui/helpers/refresh_registry.h"

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace stakeboard::ui {
class Button;
class Card;
class PageContainer;
class TextObject;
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
    Button* detail = nullptr;
    Button* edit = nullptr;
    Button* remove = nullptr;
};

// The column of peer cards, in PeerList order, above a closing stretch. Cards are held in chunks of a few
// dozen: when a text changes, Qt works out what to repaint by walking the changed widget's siblings, which
// with a thousand cards side by side made every refresh tick quadratic.
class PeerTable : public QWidget {
    Q_OBJECT
public:
    explicit PeerTable(QWidget* parent = nullptr);

    void append(const PeerCard& card);
    // Deletes every card at once: never call it from a handler of one of the cards.
    void clear();

    int cardCount() const { return static_cast<int>(cards_.size()); }
    const PeerCard& card(int position) const { return cards_[position]; }
    // The card of the peer stored under `index`, or null.
    const PeerCard* find(const std::string& index) const;

    static constexpr int CardsPerChunk = 32;
    static constexpr int CardSpacing = 8;

private:
    QVBoxLayout* layout_;
    QVector<QWidget*> chunks_;
    QVector<PeerCard> cards_;
};

// Builds the node page (a toolbar with the group chooser and the add button over the scrolling cards of
// the shown groups) into `rightContent`.
void PeelListPage(std::stop_token context, QWidget* window, PageContainer* rightContent);

// Rebuilds every card of `tableContent`: one per peer of PeerList whose group exists and is shown.
void refreshTable(std::stop_token context, QWidget* window, PageContainer* rightContent, PeerTable* tableContent);

// The card of `peer` built from its current values; registers its live widgets in PeerRefreshObjectMap.
PeerCard createTableRow(std::stop_token context, QWidget* window, PageContainer* rightContent,
                        PeerTable* tableContent, const std::shared_ptr<Peer>& peer);

// Brings the registered widgets of the peer stored under `index` up to date with its live data. Does
// nothing when the registry no longer holds that peer; skips absent fields.
void RefreshUI(const std::string& index, const PeerRefreshObjectRegistry::Record& record);

}  // namespace stakeboard::ui::peerui
