#pragma once

#include <QWidget>

namespace stakeboard::ui {

class TextObject;

// The home page: the chain-wide figures of the statistics server and the button that sets its address.
class OverviewPage : public QWidget {
    Q_OBJECT
public:
    explicit OverviewPage(QWidget* window, QWidget* parent = nullptr);

    // Copies the current figures into the page's texts. Run by the refresh tick.
    void refresh();

    // The five value texts, in the order they stand.
    TextObject* balanceText() const { return balance_; }
    TextObject* witnessText() const { return witness_; }
    TextObject* communityText() const { return community_; }
    TextObject* lightText() const { return light_; }
    TextObject* pledgeText() const { return pledge_; }

private:
    TextObject* balance_;
    TextObject* witness_;
    TextObject* community_;
    TextObject* light_;
    TextObject* pledge_;
};

}  // namespace stakeboard::ui
