#include "ui/dialogs/group_dialogs.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

#include <optional>
#include <string>

#include "core/group_operations.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/page_report.h"
#include "ui/helpers/validators.h"
#include "ui/models/history_store.h"
#include "ui/models/registry_reads.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/message_dialogs.h"

namespace stakeboard::ui {

namespace {

QString groupNameRow() {
    return QCoreApplication::translate("GroupDialogs", "分组名称");
}

// The dialogs' titles are padded with blanks so that the dialog opens wide enough for the entry.
const QString TitlePadding = QString(45, QLatin1Char(' '));

void showFailure(const Status& status, QWidget* window) {
    if (!status) {
        ShowInformation(QCoreApplication::translate("GroupDialogs", "错误"), CoreText(status.error()), window);
    }
}

// After the operation: the error if any, then the page reloads.
void groupChanged(const Status& status, QWidget* window, const PageReport& saved) {
    showFailure(status, window);
    saved();
}

std::string groupNameAt(int position) {
    return GroupNameAt(position).value_or(std::string());
}

}  // namespace

FormDialog* showAddGroupDialog(QWidget* window, QObject* receiver, std::function<void()> saved) {
    auto* dialog = new FormDialog(QCoreApplication::translate("GroupDialogs", "添加分组") + TitlePadding,
                                  QCoreApplication::translate("GroupDialogs", "添加"),
                                  QCoreApplication::translate("GroupDialogs", "取消"), window);
    dialog->setObjectName(QStringLiteral("addGroupDialog"));
    auto* entry = new QLineEdit(dialog);
    dialog->addRow(groupNameRow(), entry, InputValidateName(30));
    QPointer<QWidget> guardedWindow(window);
    const PageReport report{receiver, std::move(saved)};
    QObject::connect(dialog, &FormDialog::confirmed, dialog, [entry, guardedWindow, done = report] {
        const QString name = entry->text();
        if (name.isEmpty()) {
            return;
        }
        SaveThen(
            guardedWindow, [name = name.toStdString()] { return AddGroupRecorded(name); },
            [guardedWindow, done](const Status& added) { groupChanged(added, guardedWindow, done); });
    });
    dialog->open();
    entry->setFocus();
    return dialog;
}

FormDialog* showEditGroupDialog(QWidget* window, int position, QObject* receiver, std::function<void()> saved) {
    auto* dialog = new FormDialog(QCoreApplication::translate("GroupDialogs", "编辑分组") + TitlePadding,
                                  QCoreApplication::translate("GroupDialogs", "保存"),
                                  QCoreApplication::translate("GroupDialogs", "取消"), window);
    dialog->setObjectName(QStringLiteral("editGroupDialog"));
    // The group is the one shown now, by its name: the rename runs on the save queue after whatever was asked
    // before it, by which time another group may stand at this position.
    const std::string current = groupNameAt(position);
    auto* entry = new QLineEdit(QString::fromStdString(current), dialog);
    dialog->addRow(groupNameRow(), entry, InputValidateName(30));
    QPointer<QWidget> guardedWindow(window);
    const PageReport report{receiver, std::move(saved)};
    QObject::connect(dialog, &FormDialog::confirmed, dialog, [entry, current, guardedWindow, done = report] {
        const QString name = entry->text();
        if (name.isEmpty()) {
            return;
        }
        SaveThen(
            guardedWindow, [current, name = name.toStdString()] { return RenameGroupRecorded(current, name); },
            [guardedWindow, done](const Status& updated) { groupChanged(updated, guardedWindow, done); });
    });
    dialog->open();
    entry->setFocus();
    return dialog;
}

QDialog* showRemoveGroupDialog(QWidget* window, int position, QObject* receiver, std::function<void()> saved) {
    // By name, as for the rename: the group the operator confirmed, wherever it stands when the deletion runs.
    const std::string current = groupNameAt(position);
    const QString name = QString::fromStdString(current);
    QPointer<QWidget> guardedWindow(window);
    const PageReport report{receiver, std::move(saved)};
    QDialog* dialog = ShowConfirm(
        QCoreApplication::translate("GroupDialogs", "操作分组"),
        QCoreApplication::translate("GroupDialogs", "确定移除(%1)?删除后该组节点会分配到默认分组中！").arg(name),
        QCoreApplication::translate("GroupDialogs", "确定"), QCoreApplication::translate("GroupDialogs", "取消"),
        [current, guardedWindow, done = report](bool confirmed) {
            if (!confirmed) {
                return;
            }
            SaveThen(
                guardedWindow, [current] { return DeleteGroupRecorded(current); },
                [guardedWindow, done](const Status& deleted) { groupChanged(deleted, guardedWindow, done); });
        },
        window);
    dialog->setProperty("group", name);
    return dialog;
}

}  // namespace stakeboard::ui
