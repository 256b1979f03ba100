#include "ui/pages/group_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records.h"
#include "ui/dialogs/group_dialogs.h"
#include "ui/helpers/formatters.h"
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
    layout_->addStretch();
    Refresh();
}

GroupList::Row GroupList::makeRow(int position) {
    auto* widget = new QWidget(this);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(8, 2, 8, 2);
    auto* name = new QLabel(QStringLiteral("GroupName"), widget);
    name->setTextFormat(Qt::PlainText);  // group names are the operator's text, never markup
    auto* edit = MakeIconButton(QStringLiteral("documentCreate"), Importance::Warning, tr("编辑"), widget);
    auto* remove = MakeIconButton(QStringLiteral("delete"), Importance::Danger, tr("删除"), widget);
    layout->addWidget(name, 1);
    layout->addWidget(edit);
    layout->addWidget(remove);
    connect(edit, &QPushButton::clicked, this, [this, position] { onEdit(position); });
    connect(remove, &QPushButton::clicked, this, [this, position] { onDelete(position); });
    // Rows sit above the closing stretch.
    layout_->insertWidget(layout_->count() - 1, widget);
    return Row{widget, name, edit, remove};
}

void GroupList::Refresh() {
    const std::vector<std::string> names = GroupNames();
    const std::map<std::string, int> counts = GroupPeerCounts();
    const int wanted = static_cast<int>(names.size());
    while (rowCount() > wanted) {
        Row last = rows_.takeLast();
        last.widget->hide();
        last.widget->deleteLater();
    }
    while (rowCount() < wanted) {
        rows_.push_back(makeRow(rowCount()));
    }
    for (int i = 0; i < wanted; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        rows_[i].name->setText(QStringLiteral("%1 (%2)").arg(
            GroupNameText(name), QString::number(counts.contains(name) ? counts.at(name) : 0)));
        rows_[i].edit->setAccessibleDescription(GroupNameText(name));
        rows_[i].remove->setAccessibleDescription(GroupNameText(name));
    }
}

QLabel* GroupList::nameLabel(int row) const {
    return row >= 0 && row < rowCount() ? rows_[row].name : nullptr;
}

Button* GroupList::editButton(int row) const {
    return row >= 0 && row < rowCount() ? rows_[row].edit : nullptr;
}

Button* GroupList::deleteButton(int row) const {
    return row >= 0 && row < rowCount() ? rows_[row].remove : nullptr;
}

void GroupList::onEdit(int position) {
    const std::optional<std::string> name = GroupNameAt(position);
    if (!name) {
        return;
    }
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
    showRemoveGroupDialog(window_, position, this, [this] { Refresh(); });
}

GroupPage::GroupPage(QWidget* window, QWidget* parent) : QWidget(parent), list_(new GroupList(window)) {
    setObjectName(QStringLiteral("groupPage"));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list_);

    auto* add = new Button(tr("添加分组"), QStringLiteral("contentAdd"), Importance::High);
    add->setObjectName(QStringLiteral("addGroup"));
    QPointer<QWidget> guardedWindow(window);
    connect(add, &QPushButton::clicked, this,
            [this, guardedWindow] { showAddGroupDialog(guardedWindow, list_, [this] { list_->Refresh(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll, 1);
    layout->addWidget(add);
}

}  // namespace stakeboard::ui
