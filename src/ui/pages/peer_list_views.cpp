// The node page's two views and what switches between them: the view bar ("卡片 / 表格", the summary line
// and its status links), the table's state across a detail visit (see peer_list_page.h).
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

#include <memory>

#include "core/preferences.h"
#include "ui/helpers/background.h"
#include "ui/models/fleet_table_model.h"
#include "ui/pages/fleet_table_pane.h"
#include "ui/pages/fleet_table_view.h"
#include "ui/pages/peer_list_page.h"
#include "ui/pages/status_links.h"

namespace stakeboard::ui::peerui {

// Builds the row with the view switch and the summary, and under it the row with the status links.
// The summary label and the import and export buttons must exist already, since they are only laid
// out here.
QWidget* PeerListPage::makeViewBar() {
    auto* bar = new QWidget(this);
    cardsButton_ = new QPushButton(tr("卡片"), bar);
    cardsButton_->setObjectName(QStringLiteral("showCards"));
    cardsButton_->setAccessibleName(tr("以卡片显示节点"));
    tableButton_ = new QPushButton(tr("表格"), bar);
    tableButton_->setObjectName(QStringLiteral("showTable"));
    tableButton_->setAccessibleName(tr("以表格显示节点"));
    auto* slash = new QLabel(QStringLiteral("/"), bar);
    auto* group = new QButtonGroup(bar);
    for (QPushButton* button : {cardsButton_, tableButton_}) {
        button->setCheckable(true);
        button->setFlat(true);
        // The group is exclusive by default, so checking one button unchecks the other, and a
        // click on the checked one leaves it checked.
        group->addButton(button);
    }
    // clicked comes from the user and not from setChecked, so showTable can set the buttons
    // without calling itself again.
    connect(cardsButton_, &QPushButton::clicked, this, [this] { showTable(false); });
    connect(tableButton_, &QPushButton::clicked, this, [this] { showTable(true); });

    links_ = new StatusLinks(bar);
    connect(links_, &StatusLinks::chosen, this, &PeerListPage::filterStatus);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(cardsButton_);
    row->addWidget(slash);
    row->addWidget(tableButton_);
    row->addSpacing(12);
    row->addWidget(summary_, 1);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row);
    auto* linksRow = new QHBoxLayout;
    linksRow->setContentsMargins(0, 0, 0, 0);
    linksRow->addWidget(links_, 1);
    linksRow->addWidget(importButton_);
    linksRow->addWidget(exportButton_);
    column->addLayout(linksRow);
    // After the view switch and the links, as they stand on the screen.
    const QList<QPushButton*> links = links_->findChildren<QPushButton*>();
    // With no button among the links, the chain starts from 表格 instead. It is set after the
    // layouts have put both buttons under the bar, as setTabOrder needs its widgets in one window.
    QWidget::setTabOrder(links.isEmpty() ? static_cast<QWidget*>(tableButton_) : links.back(), importButton_);
    QWidget::setTabOrder(importButton_, exportButton_);
    return bar;
}

// Called with the view already held in state_, it only brings the stack and the buttons in line,
// and neither saves nor updates the summary.
void PeerListPage::showTable(bool table) {
    const bool changed = state_.table != table;
    state_.table = table;
    views_->setCurrentWidget(table ? static_cast<QWidget*>(tablePane_) : cards_);
    // An exclusive group ignores unchecking its checked button, so when switching to the table it
    // is the next line that really clears this one.
    cardsButton_->setChecked(!table);
    tableButton_->setChecked(table);
    if (!changed) {
        return;
    }
    // Kept for the next start, through the save queue; a failed save costs only that memory.
    const std::string view(table ? NodeViewTable : NodeViewCards);
    // The save captures just its own copy of the string, so it reads nothing from the page.
    SaveThen(
        this, [view] { return SetNodeViewChoice(view); }, [](const Status&) {});
    updateSummary();
}

// An empty status lifts the filter. The choice goes into state_ and listed_ before the table and
// the cards list their peers again.
void PeerListPage::filterStatus(std::optional<NodeStatus> status) {
    state_.status = status;
    listed_.setStatusFilter(status);
    tablePane_->view()->refilter();
    relist(false);
    updateSummary();
}

// The sort, the selection, the current row and the scroll as they were when the page was left.
void PeerListPage::restoreTable() {
    FleetTableView* view = tablePane_->view();
    listed_.setStatusFilter(state_.status);
    view->refilter();
    // -1 means no sort was kept, so the registry's order stays.
    if (state_.sortColumn >= 0) {
        view->sortByColumn(state_.sortColumn, state_.sortOrder);
    }
    view->selectIndexes(state_.selected, state_.current);
    QScrollBar* bar = view->verticalScrollBar();
    const int target = state_.tableScroll;
    // The flag is shared so that the lambda can clear it: the first range above zero restores the
    // scroll, and later range changes leave the operator's position alone. With a target of 300, a
    // maximum of 0 is passed over, then a maximum of 250 scrolls to 250.
    auto pending = std::make_shared<bool>(target > 0);
    connect(bar, &QScrollBar::rangeChanged, this, [bar, target, pending](int, int maximum) {
        if (*pending && maximum > 0) {
            *pending = false;
            bar->setValue(std::min(target, maximum));
        }
    });
}

// The counterpart of restoreTable, reading the live view. The status and the chosen view are not
// gathered here because filterStatus and showTable store them at once.
void PeerListPage::keepTableState() {
    FleetTableView* view = tablePane_->view();
    const QHeaderView* header = view->horizontalHeader();
    state_.sortColumn =
        header->sortIndicatorSection() < FleetTableModel::ColumnCount ? header->sortIndicatorSection() : -1;
    state_.sortOrder = header->sortIndicatorOrder();
    state_.selected = view->selectedPeerIndexes();
    state_.current = view->currentPeerIndex();
    state_.tableScroll = view->verticalScrollBar()->value();
}

}  // namespace stakeboard::ui::peerui
