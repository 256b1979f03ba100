#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/records.h"

class QLabel;

namespace stakeboard::ui {
class Accordion;
class FleetModel;
class FormDialog;
class PeerHistoryBox;
class PeerModel;
class Select;
class TextObject;
}  // namespace stakeboard::ui

// The detail page of one peer: its name, group and endpoint; the chosen wallet address with its role,
// main address, balances and stake; the node's heights; the wallet panels that fit the address's role;
// copying the address, creating a new one, and the way back to the node page. GUI thread only.
namespace stakeboard::ui::peerui {

// The page (object name "detailPage") of one visit. Its peer model follows the peer through the fleet
// model's ticks; the page's figures, its address select and its panels follow the peer model.
class DetailPage : public QWidget {
    Q_OBJECT
public:
    // `back` returns to the node page (the window replaces this page).
    DetailPage(FleetModel& fleet, std::shared_ptr<Peer> peer, QWidget* window, std::function<void()> back,
               QWidget* parent = nullptr);

    PeerModel* model() const { return model_; }
    Accordion* accordion() const { return accordion_; }
    Select* addressSelect() const { return select_; }

private:
    struct Figures {
        TextObject* role;
        TextObject* master;
        TextObject* blockHeight;
        TextObject* highestBlock;
        TextObject* balance;
        TextObject* frozen;
        TextObject* lockup;
        TextObject* deposit;
    };

    QWidget* makeBody();
    QLayout* makeAddressRow(QWidget* body);
    QLayout* makeHeightsRow(QWidget* body);
    void showAllSections();
    void showSectionsOfChoice();
    void lockWhileTransacting(QWidget* panel);
    void addressPicked(const QString& label);
    void modelChanged();
    void choiceChanged();
    void showAddressFigures();

    PeerModel* model_;
    QPointer<QWidget> window_;
    std::function<void()> back_;
    Accordion* accordion_;
    Select* select_ = nullptr;
    QLabel* addrText_ = nullptr;
    Figures figures_{};
    PeerHistoryBox* history_ = nullptr;
    bool choicePending_ = false;  // the tick chose another address while an operation kept the panels
};

// The new-address dialog (object name "newAddrDialog"): a name and the wallet password, sent to the node
// in the background; the result is shown in an information dialog even if the dialog was dismissed.
FormDialog* showNewAddrDialog(QWidget* window, const std::shared_ptr<Peer>& peer);

}  // namespace stakeboard::ui::peerui
