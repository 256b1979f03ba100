#include "ui/dialogs/group_dialogs.h"

#include <QLineEdit>
#include <QPointer>

#include <mutex>
#include <string>

#include "core/group_operations.h"
#include "core/registry.h"
#include "ui/helpers/background.h"
#include "ui/helpers/lookups.h"
#include "ui/helpers/validators.h"
#include "ui/pages/group_page.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/message_dialogs.h"

namespace stakeboard::ui {

namespace {

const QString ErrorTitle = QStringLiteral("错误");
const QString GroupNameRow = QStringLiteral("分组名称");
// The dialogs' titles are padded with blanks so that the dialog opens wide enough for the entry.
const QString TitlePadding = QString(45, QLatin1Char(' '));

void report(const Status& status, QWidget* window) {
    if (!status) {
        ShowInformation(ErrorTitle, QString::fromStdString(status.error().message), window);
    }
}

// After a rename or a deletion: the error if any, the peers' counts by group, the list.
void groupChanged(const Status& status, QWidget* window, GroupList* list) {
    report(status, window);
    groupPeelCount();
    if (list) {
        list->Refresh();
    }
}

std::string groupNameAt(int position) {
    std::lock_guard lock(registryLock);
    if (position < 0 || static_cast<size_t>(position) >= nodeManagement.PeerGroup.size() ||
        !nodeManagement.PeerGroup[static_cast<size_t>(position)]) {
        return {};
    }
    return nodeManagement.PeerGroup[static_cast<size_t>(position)]->Name;
}

}  // namespace

FormDialog* showAddGroupDialog(QWidget* window, GroupList* list) {
    auto* dialog = new FormDialog(QStringLiteral("添加分组") + TitlePadding, QStringLiteral("添加"),
                                  QStringLiteral("取消"), window);
    dialog->setObjectName(QStringLiteral("addGroupDialog"));
    auto* entry = new QLineEdit(dialog);
    dialog->addRow(GroupNameRow, entry, InputValidateName(30));
    QPointer<QWidget> guardedWindow(window);
    QPointer<GroupList> guardedList(list);
    QObject::connect(dialog, &FormDialog::confirmed, dialog, [entry, guardedWindow, guardedList] {
        const QString name = entry->text();
        if (name.isEmpty()) {
            return;
        }
        SaveThen(
            guardedWindow, [name = name.toStdString()] { return PeerGroupAdd(name); },
            [guardedWindow, guardedList](const Status& added) {
                report(added, guardedWindow);
                if (guardedList) {
                    guardedList->Refresh();
                }
            });
    });
    dialog->open();
    entry->setFocus();
    return dialog;
}

FormDialog* showEditGroupDialog(QWidget* window, int position, GroupList* list) {
    auto* dialog = new FormDialog(QStringLiteral("编辑分组") + TitlePadding, QStringLiteral("保存"),
                                  QStringLiteral("取消"), window);
    dialog->setObjectName(QStringLiteral("editGroupDialog"));
    // The group is the one shown now, by its name: the rename runs on the save queue after whatever was asked
    // before it, by which time another group may stand at this position.
    const std::string current = groupNameAt(position);
    auto* entry = new QLineEdit(QString::fromStdString(current), dialog);
    dialog->addRow(GroupNameRow, entry, InputValidateName(30));
    QPointer<QWidget> guardedWindow(window);
    QPointer<GroupList> guardedList(list);
    QObject::connect(dialog, &FormDialog::confirmed, dialog, [entry, current, guardedWindow, guardedList] {
        const QString name = entry->text();
        if (name.isEmpty()) {
            return;
        }
        SaveThen(
            guardedWindow, [current, name = name.toStdString()] { return PeerGroupUpdate(current, name); },
            [guardedWindow, guardedList](const Status& updated) { groupChanged(updated, guardedWindow, guardedList); });
    });
    dialog->open();
    entry->setFocus();
    return dialog;
}

QDialog* showRemoveGroupDialog(QWidget* window, int position, GroupList* list) {
    // By name, as for the rename: the group the operator confirmed, wherever it stands when the deletion runs.
    const std::string current = groupNameAt(position);
    const QString name = QString::fromStdString(current);
    QPointer<QWidget> guardedWindow(window);
    QPointer<GroupList> guardedList(list);
    QDialog* dialog = ShowConfirm(
        QStringLiteral("操作分组"), QStringLiteral("确定移除(%1)?删除后该组节点会分配到默认分组中！").arg(name),
        QStringLiteral("确定"), QStringLiteral("取消"),
        [current, guardedWindow, guardedList](bool confirmed) {
            if (!confirmed) {
                return;
            }
            SaveThen(
                guardedWindow, [current] { return PeerGroupDelete(current); },
                [guardedWindow, guardedList](const Status& deleted) { groupChanged(deleted, guardedWindow, guardedList); });
        },
        window);
    dialog->setProperty("group", name);
    return dialog;
}

}  // namespace stakeboard::ui
