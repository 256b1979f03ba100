/*
 * Joins the peer table to a bar of bulk actions. The view's selection drives the bar: a change of
 * selection or a reset of the model recounts the selected rows and enables or disables the action
 * buttons. A click on an action reads the selected peers' indexes from the view at that moment and
 * hands them to the fleet or to a dialog. Both dialogs are given a callback that runs `changed_`,
 * while opening a peer goes from the view's signal to `openDetail`.
 */
#include "ui/pages/fleet_table_pane.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/bulk_dialogs.h"
#include "ui/models/fleet_model.h"
#include "ui/pages/fleet_table_view.h"
#include "ui/widgets/button.h"

namespace stakeboard::ui::peerui {

FleetTablePane::FleetTablePane(FleetModel& fleet, const ListedPeers& listed, QWidget* window,
                               std::function<void()> changed,
                               std::function<void(const std::shared_ptr<Peer>&)> openDetail, QWidget* parent)
    : QWidget(parent),
      fleet_(fleet),
      window_(window),
      changed_(std::move(changed)),
      view_(new FleetTableView(fleet, listed, this)) {
    setObjectName(QStringLiteral("fleetTablePane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeBar());
    layout->addWidget(view_, 1);
    connect(view_, &FleetTableView::openRequested, this, [openDetail](const std::shared_ptr<Peer>& peer) {
        if (openDetail) {
            openDetail(peer);
        }
    });
    // The selection model here is the one made when the view's constructor set its model. A later
    // setModel on the view would bring a new one and leave this connection on the old.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FleetTablePane::selectionChanged);
    // A selection model clears itself on a reset without emitting selectionChanged, so the reset
    // has to be followed too. The view connected its own restoring of the selection earlier, so
    // the count is taken after that.
    connect(view_->model(), &QAbstractItemModel::modelReset, this, &FleetTablePane::selectionChanged);
    // Gives the label its first text and greys the actions; it needs count_ and actions_, which
    // makeBar has filled by now.
    selectionChanged();
}

QWidget* FleetTablePane::makeBar() {
    auto* bar = new QWidget(this);
    selectAll_ = new Button(tr("全选"), QString(), Importance::Medium, bar);
    selectAll_->setObjectName(QStringLiteral("selectAllListed"));
    selectAll_->setToolTip(tr("选中列出的全部节点"));
    connect(selectAll_, &QPushButton::clicked, this, [this] {
        view_->selectAll();
        view_->setFocus();
    });
    count_ = new QLabel(bar);
    count_->setObjectName(QStringLiteral("selectedCount"));
    count_->setTextFormat(Qt::PlainText);

    // Each button made here also goes into actions_, which decides both its place in the bar and
    // that selectionChanged enables it. selectAll_ stays out, so it works with nothing selected.
    const auto action = [this, bar](const QString& text, const char* name, Importance importance) {
        auto* button = new Button(text, QString(), importance, bar);
        button->setObjectName(QString::fromLatin1(name));
        actions_.push_back(button);
        return button;
    };
    QPushButton* on = action(tr("开启所选"), "switchSelectedOn", Importance::Medium);
    QPushButton* off = action(tr("关闭所选"), "switchSelectedOff", Importance::Medium);
    QPushButton* move = action(tr("移动到分组"), "moveSelected", Importance::Medium);
    QPushButton* remove = action(tr("删除所选"), "removeSelected", Importance::Danger);
    connect(on, &QPushButton::clicked, this, [this] { switchSelected(true); });
    connect(off, &QPushButton::clicked, this, [this] { switchSelected(false); });
    connect(move, &QPushButton::clicked, this, [this] {
        showMoveToGroupDialog(window_, view_->selectedPeerIndexes(), this, [this] {
            if (changed_) {
                changed_();
            }
        });
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        showBulkRemoveDialog(
            window_, view_->selectedPeerIndexes(), this, [] {},
            [this] {
                if (changed_) {
                    changed_();
                }
            });
    });

    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(selectAll_);
    layout->addWidget(count_);
    layout->addStretch();
    for (QPushButton* button : actions_) {
        layout->addWidget(button);
    }
    return bar;
}

void FleetTablePane::selectionChanged() {
    // Counts rows, not cells: one row selected across all its columns gives 1.
    const auto selected = static_cast<int>(view_->selectedRows().size());
    //: the count of selected rows of the node table
    const QString text = tr("已选 %1 个").arg(selected);
    if (count_->text() != text) {
        count_->setText(text);
    }
    for (QPushButton* button : actions_) {
        button->setEnabled(selected > 0);
    }
}

void FleetTablePane::switchSelected(bool on) {
    // Runs without `changed_`, unlike the move and the removal.
    fleet_.setSwitchedMany(view_->selectedPeerIndexes(), on);
}

}  // namespace stakeboard::ui::peerui
