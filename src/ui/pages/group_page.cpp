/*
 * Lists the registry's groups and lets the user silence, edit, delete or add them.
 * GroupList::Refresh reads the names, peer counts and notices, fits the number of rows to the
 * names and binds the texts by position, reusing the widgets it has. A row's buttons carry only
 * that position, and the handlers ask the registry again for the name there when pressed. The
 * dialogs and the silence menu are each given a callback to Refresh, so that the rows can follow a
 * change. GroupPage puts the list into a scroll area above the add button.
 */
#include "ui/pages/group_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/notice_settings.h"
#include "core/records.h"
#include "core/utils/amount.h"
#include "ui/custom_theme.h"
#include "ui/dialogs/silence_dialogs.h"
#include "ui/dialogs/group_dialogs.h"
#include "ui/helpers/formatters.h"
#include "ui/models/notice_reads.h"
#include "ui/models/registry_reads.h"
#include "ui/pages/page_container.h"
#include "ui/widgets/button.h"
#include "ui/widgets/message_dialogs.h"

namespace stakeboard::ui {

GroupList::GroupList(QWidget* window, QWidget* parent)
    : QWidget(parent), window_(window), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("groupList"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    // Has to be in the layout before Refresh makes rows, because makeRow inserts just above the
    // last item. With two rows the count is 3, so the next row goes in at 2.
    layout_->addStretch();
    Refresh();
}

GroupList::Row GroupList::makeRow(int position) {
    auto* widget = new QWidget(this);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(8, 2, 8, 2);
    auto* name = new QLabel(QStringLiteral("GroupName"), widget);
    name->setTextFormat(Qt::PlainText);  // group names are the operator's text, never markup
    auto* mark = new QLabel(widget);
    mark->setTextFormat(Qt::PlainText);  // the note is the operator's text
    mark->setObjectName(QStringLiteral("groupMark"));
    QPalette muted = mark->palette();
    muted.setColor(QPalette::WindowText, CustomTheme::Color(QStringLiteral("disabled")));
    mark->setPalette(muted);
    auto* silence = MakeIconButton(QStringLiteral("bell"), Importance::Low, tr("静默"), widget);
    silence->setObjectName(QStringLiteral("groupSilence"));
    auto* edit = MakeIconButton(QStringLiteral("documentCreate"), Importance::Warning, tr("编辑"), widget);
    auto* remove = MakeIconButton(QStringLiteral("delete"), Importance::Danger, tr("删除"), widget);
    layout->addWidget(name, 1);
    layout->addWidget(mark);
    layout->addWidget(silence);
    layout->addWidget(edit);
    layout->addWidget(remove);
    // The captured position stays equal to the row's place in rows_, because Refresh adds and
    // removes rows only at the end.
    connect(edit, &QPushButton::clicked, this, [this, position] { onEdit(position); });
    connect(remove, &QPushButton::clicked, this, [this, position] { onDelete(position); });
    connect(silence, &QPushButton::clicked, this, [this, position] { onSilence(position); });
    // Rows sit above the closing stretch.
    layout_->insertWidget(layout_->count() - 1, widget);
    return Row{widget, name, mark, silence, edit, remove};
}

void GroupList::Refresh() {
    const std::vector<std::string> names = GroupNames();
    const std::map<std::string, int> counts = GroupPeerCounts();
    const std::vector<GroupNotice> notices = GroupNotices();
    const int wanted = static_cast<int>(names.size());
    while (rowCount() > wanted) {
        Row last = rows_.takeLast();
        // Hidden at once, but deleted only when control is back in the event loop, so a Refresh
        // that was started from one of this row's own buttons does not destroy the button under
        // its caller.
        last.widget->hide();
        last.widget->deleteLater();
    }
    while (rowCount() < wanted) {
        // The current count is the index that the new row will take, which is the position its
        // buttons need.
        rows_.push_back(makeRow(rowCount()));
    }
    for (int i = 0; i < wanted; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        // Both values go into one arg call, so a "%2" inside a group's name is left alone: such a
        // name with 3 peers reads "%2 (3)", while chained calls would give "3 (3)". A group
        // missing from the counts shows 0.
        rows_[i].name->setText(QStringLiteral("%1 (%2)").arg(
            GroupNameText(name), QString::number(counts.contains(name) ? counts.at(name) : 0)));
        // The edit and delete buttons have the same name in each row, so the description tells a
        // screen reader which group they belong to.
        rows_[i].edit->setAccessibleDescription(GroupNameText(name));
        rows_[i].remove->setAccessibleDescription(GroupNameText(name));
        rows_[i].silence->setAccessibleName(tr("静默：%1").arg(GroupNameText(name)));
        QStringList marks;
        // Names and notices come from separate reads, so the entry at this position is used only
        // if its name agrees. Otherwise the row goes without marks until the next Refresh.
        if (static_cast<size_t>(i) < notices.size() && notices[static_cast<size_t>(i)].name == name) {
            const GroupNotice& notice = notices[static_cast<size_t>(i)];
            // Checked against the present time, so a stored silence that no longer holds gives no
            // mark.
            if (notice.silence && SilenceHolds(*notice.silence, NowUnixSeconds())) {
                marks.push_back(SilenceMarkText(*notice.silence));
            }
            if (notice.floor) {
                marks.push_back(tr("余额下限 %1").arg(QString::fromStdString(utils::FormatUnits(*notice.floor))));
            }
        }
        rows_[i].mark->setText(marks.join(QStringLiteral(" · ")));
        // A hidden label takes no room in the row's layout, so the name gets the width.
        rows_[i].mark->setVisible(!marks.isEmpty());
    }
}

QLabel* GroupList::nameLabel(int row) const {
    // Null for a row out of range. The pointer is good only as long as the row: a Refresh that
    // finds fewer groups deletes rows from the end.
    return row >= 0 && row < rowCount() ? rows_[row].name : nullptr;
}

Button* GroupList::editButton(int row) const {
    return row >= 0 && row < rowCount() ? rows_[row].edit : nullptr;
}

Button* GroupList::silenceButton(int row) const {
    return row >= 0 && row < rowCount() ? rows_[row].silence : nullptr;
}

QLabel* GroupList::markLabel(int row) const {
    return row >= 0 && row < rowCount() ? rows_[row].mark : nullptr;
}

// The silence menu of the group at `position` when pressed, under its button.
void GroupList::onSilence(int position) {
    const std::optional<std::string> name = GroupNameAt(position);
    // The registry may have changed since the last Refresh, so the position has to exist both
    // there and among the rows, whose button places the menu.
    if (!name || position >= rowCount()) {
        return;
    }
    Button* button = rows_[position].silence;
    // Holds the name by value and reads the notice afresh at each call, so the answer follows this
    // group even if its position shifts.
    const auto silenced = [name = *name] {
        const std::optional<GroupNotice> notice = GroupNoticeOf(name);
        return notice && notice->silence && SilenceHolds(*notice->silence, NowUnixSeconds());
    };
    QMenu* menu = MakeSilenceMenu(
        window_, SilenceTarget{nullptr, *name, GroupNameText(*name)}, silenced, this, [this] { Refresh(); }, button);
    // A menu announces that it is hiding before the chosen action is triggered, so the deletion is
    // queued to let the action run first.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater, Qt::QueuedConnection);
    // The menu's corner goes to the button's lower left: for a button 30 pixels high that is the
    // point (0, 30), turned into screen coordinates. popup returns without waiting for a choice.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

Button* GroupList::deleteButton(int row) const {
    return row >= 0 && row < rowCount() ? rows_[row].remove : nullptr;
}

void GroupList::onEdit(int position) {
    const std::optional<std::string> name = GroupNameAt(position);
    if (!name) {
        return;
    }
    // Judged by the name the registry gives now, not by the label, so the default group is refused
    // even when the shown row is out of date.
    if (*name == DefaultGroupName) {
        ShowInformation(tr("错误"), tr("默认分组无法修改"), window_);
        return;
    }
    showEditGroupDialog(window_, position, this, [this] { Refresh(); });
}

void GroupList::onDelete(int position) {
    const std::optional<std::string> name = GroupNameAt(position);
    if (!name) {
        return;
    }
    if (*name == DefaultGroupName) {
        ShowInformation(tr("错误"), tr("默认分组无法删除"), window_);
        return;
    }
    // The dialog gets the position, the same one whose name was checked just above.
    showRemoveGroupDialog(window_, position, this, [this] { Refresh(); });
}

// The list starts without a parent; the scroll area takes ownership of it in setWidget, and the
// layout then makes the scroll area a child of the page.
GroupPage::GroupPage(QWidget* window, QWidget* parent) : QWidget(parent), list_(new GroupList(window)) {
    setObjectName(QStringLiteral("groupPage"));
    auto* scroll = new QScrollArea;
    // Lets the list follow the width of the scroll area; otherwise it would stay at its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list_);

    auto* add = new Button(tr("添加分组"), QStringLiteral("contentAdd"), Importance::High);
    add->setObjectName(QStringLiteral("addGroup"));
    // Becomes null if the window is destroyed, so a later click does not pass on a dangling
    // pointer.
    QPointer<QWidget> guardedWindow(window);
    connect(add, &QPushButton::clicked, this,
            [this, guardedWindow] { showAddGroupDialog(guardedWindow, list_, [this] { list_->Refresh(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll, 1);
    layout->addWidget(add);
}

}  // namespace stakeboard::ui
