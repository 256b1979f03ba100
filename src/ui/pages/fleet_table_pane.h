#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/records.h"

class QLabel;
class QPushButton;

namespace stakeboard::ui {
class FleetModel;
class ListedPeers;
}  // namespace stakeboard::ui

namespace stakeboard::ui::peerui {

class FleetTableView;

// The node page's table view with its selection bar: "全选" (every listed row), the count selected, and the
// work on the selection — switch on, switch off, move to a group, remove (one confirmation naming the count).
// The bar's actions are enabled only while rows are selected. GUI thread only.
class FleetTablePane : public QWidget {
    Q_OBJECT
public:
    // `changed` runs after a saved change of the selection's peers (the page lists them again); `openDetail`
    // opens a peer's detail page.
    FleetTablePane(FleetModel& fleet, const ListedPeers& listed, QWidget* window, std::function<void()> changed,
                   std::function<void(const std::shared_ptr<Peer>&)> openDetail, QWidget* parent = nullptr);

    FleetTableView* view() const { return view_; }
    QPushButton* selectAllButton() const { return selectAll_; }

    // Switches the selected peers on or off at once (no save: the switch is not stored).
    void switchSelected(bool on);

private:
    QWidget* makeBar();
    void selectionChanged();

    FleetModel& fleet_;
    QPointer<QWidget> window_;
    std::function<void()> changed_;
    FleetTableView* view_;
    QLabel* count_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    std::vector<QPushButton*> actions_;
};

}  // namespace stakeboard::ui::peerui
