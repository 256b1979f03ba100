#include "ui/dialogs/group_dialogs.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>

#include <optional>
#include <string>

#include "core/group_operations.h"
#include "core/notice_settings.h"
#include "core/utils/amount.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/page_report.h"
#include "ui/helpers/validators.h"
#include "ui/models/history_store.h"
#include "ui/models/notice_reads.h"
#include "ui/models/registry_reads.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/message_dialogs.h"

namespace stakeboard::ui {

namespace {

// A function rather than a constant, so the text is translated at each call; a constant at file
// scope would be set before main could install a translator.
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

// The floor as typed: empty for none, else coins as the amount reader takes them (at most 8 decimals).
Result<std::optional<uint64_t>> floorOf(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::optional<uint64_t>();
    }
    Result<uint64_t> units = utils::ParseAmount(trimmed.toStdString(), QT_TRANSLATE_NOOP("CoreText", "余额下限"));
    if (!units) {
        return std::unexpected(units.error());
    }
    return std::optional<uint64_t>(*units);
}

// The balance floor's row: coins, empty for none; refused as the amount reader refuses.
QLineEdit* addFloorRow(FormDialog* dialog, const std::optional<uint64_t>& floor) {
    auto* entry = new QLineEdit(floor ? QString::fromStdString(utils::FormatUnits(*floor)) : QString(), dialog);
    entry->setObjectName(QStringLiteral("balanceFloor"));
    entry->setPlaceholderText(QCoreApplication::translate("GroupDialogs", "不设下限"));
    entry->setToolTip(
        QCoreApplication::translate("GroupDialogs", "开启的节点总余额低于此值（币）时发送通知，余额显示为警告色"));
    const QString row = QCoreApplication::translate("GroupDialogs", "余额下限（币）");
    entry->setAccessibleName(row);
    dialog->addRow(row, entry, [](const QString& text) -> std::optional<QString> {
        Result<std::optional<uint64_t>> typed = floorOf(text);
        return typed ? std::nullopt : std::optional<QString>(CoreText(typed.error()));
    });
    return entry;
}

// The group operation, then the floor of the group it leaves named `name` when the operation worked.
Status thenFloor(Status done, const std::string& name, const std::optional<uint64_t>& floor, bool always) {
    if (!done) {
        return done;
    }
    if (!floor && !always) {
        return {};
    }
    return SetGroupBalanceFloor(name, floor);
}

}  // namespace

FormDialog* showAddGroupDialog(QWidget* window, QObject* receiver, std::function<void()> saved) {
    auto* dialog = new FormDialog(QCoreApplication::translate("GroupDialogs", "添加分组") + TitlePadding,
                                  QCoreApplication::translate("GroupDialogs", "添加"),
                                  QCoreApplication::translate("GroupDialogs", "取消"), window);
    dialog->setObjectName(QStringLiteral("addGroupDialog"));
    auto* entry = new QLineEdit(dialog);
    dialog->addRow(groupNameRow(), entry, InputValidateName(30));
    QLineEdit* floorEntry = addFloorRow(dialog, std::nullopt);
    QPointer<QWidget> guardedWindow(window);
    const PageReport report{receiver, std::move(saved)};
    QObject::connect(dialog, &FormDialog::confirmed, dialog, [entry, floorEntry, guardedWindow, done = report] {
        const QString name = entry->text();
        const Result<std::optional<uint64_t>> floor = floorOf(floorEntry->text());
        if (name.isEmpty() || !floor) {
            return;
        }
        SaveThen(
            guardedWindow,
            [name = name.toStdString(), floor = *floor] {
                return thenFloor(AddGroupRecorded(name), name, floor, false);
            },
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
    const std::optional<GroupNotice> notice = GroupNoticeOf(current);
    const std::optional<uint64_t> before = notice ? notice->floor : std::nullopt;
    QLineEdit* floorEntry = addFloorRow(dialog, before);
    QPointer<QWidget> guardedWindow(window);
    const PageReport report{receiver, std::move(saved)};
    QObject::connect(
        dialog, &FormDialog::confirmed, dialog, [entry, floorEntry, current, before, guardedWindow, done = report] {
            const QString name = entry->text();
            const Result<std::optional<uint64_t>> floor = floorOf(floorEntry->text());
            if (name.isEmpty() || !floor) {
                return;
            }
            // A rename alone keeps the group's fields; the floor is saved only when it changed.
            SaveThen(
                guardedWindow,
                [current, name = name.toStdString(), floor = *floor, changed = *floor != before] {
                    Status renamed = RenameGroupRecorded(current, name);
                    return changed ? thenFloor(std::move(renamed), name, floor, true) : renamed;
                },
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
