/*
 * Puts two questions about a set of selected peers, one asking for a target group and one asking
 * for consent, and runs the answer through SaveThen. In both, the operation is one lambda that
 * carries copies of the indexes, and the result handler is another that shows an error before it
 * reports back to the page. Completion is reported after a failure as well, so the page can reload
 * either way.
 */
#include "ui/dialogs/bulk_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>

#include "core/bulk_operations.h"
#include "core/group_operations.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/formatters.h"
#include "ui/models/history_store.h"
#include "ui/helpers/page_report.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::peerui {

namespace {

QString errorTitle() {
    return QCoreApplication::translate("BulkDialogs", "错误");
}

// Serves both the Status of a move and the Result<size_t> of a removal, as it needs only a truth
// test and error(). Success shows nothing.
template <typename Outcome>
void showFailure(const Outcome& outcome, QWidget* window) {
    if (!outcome) {
        ShowInformation(errorTitle(), CoreText(outcome.error()), window);
    }
}

}  // namespace

FormDialog* showMoveToGroupDialog(QWidget* window, std::vector<std::string> indexes, QObject* receiver,
                                  std::function<void()> done) {
    auto* dialog = new FormDialog(QCoreApplication::translate("BulkDialogs", "移动到分组"),
                                  QCoreApplication::translate("BulkDialogs", "移动"),
                                  QCoreApplication::translate("BulkDialogs", "取消"), window);
    dialog->setObjectName(QStringLiteral("moveToGroupDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QStringList shown;
    QStringList names;
    // The two lists run in parallel: shown holds the text for display, names the stored name that
    // selectedValue returns and PeersMove needs.
    for (const std::string& group : PeerGroupNames()) {
        names << QString::fromStdString(group);
        shown << GroupNameText(group);
    }
    auto* group = new Select(
        {}, [](const QString&) {}, dialog);
    group->setObjectName(QString::fromLatin1(MoveGroupSelect));
    group->setOptions(shown, names);
    if (!names.isEmpty()) {
        group->setSelectedValue(names.front());
    }
    //: the row of the move dialog: %1 the number of selected nodes
    dialog->addRow(QCoreApplication::translate("BulkDialogs", "%1 个节点移到").arg(indexes.size()), group);
    group->setAccessibleName(QCoreApplication::translate("BulkDialogs", "目标分组"));
    // The window can be destroyed before the save ends; the QPointer then turns null instead of
    // dangling.
    QPointer<QWidget> guardedWindow(window);
    const PageReport report{receiver, std::move(done)};
    QObject::connect(dialog, &FormDialog::confirmed, dialog, [group, indexes, guardedWindow, report] {
        const std::string target = group->selectedValue().toStdString();
        // Without a target nothing is queued and done does not run.
        if (target.empty()) {
            return;
        }
        SaveThen(
            guardedWindow,
            [indexes, target] {
                // Created before the move and recorded after it, in that order; record() runs for
                // a failed move too, since the status is returned only afterwards.
                const RegistryChanges changes;
                Status moved = PeersMove(indexes, target);
                changes.record();
                return moved;
            },
            [guardedWindow, report](const Status& moved) {
                showFailure(moved, guardedWindow);
                report();
            });
    });
    dialog->open();
    return dialog;
}

QDialog* showBulkRemoveDialog(QWidget* window, std::vector<std::string> indexes, QObject* receiver,
                              std::function<void()> started, std::function<void()> done) {
    QPointer<QWidget> guardedWindow(window);
    const PageReport reportStart{receiver, std::move(started)};
    const PageReport reportDone{receiver, std::move(done)};
    // Read before indexes is moved into the lambda below: the arguments of one call have no fixed
    // order of evaluation, so size() there could see an emptied vector.
    const size_t count = indexes.size();
    return ShowConfirm(
        QCoreApplication::translate("BulkDialogs", "操作节点"),
        //: %1: the number of selected nodes
        QCoreApplication::translate("BulkDialogs", "确定移除选中的 %1 个节点?").arg(count),
        QCoreApplication::translate("BulkDialogs", "确定"), QCoreApplication::translate("BulkDialogs", "取消"),
        [indexes = std::move(indexes), guardedWindow, reportStart, reportDone](bool confirmed) {
            if (!confirmed) {
                return;
            }
            // Runs before the work is handed over, so started precedes done. A refusal has
            // returned above and calls neither.
            reportStart();
            // The removal waits about a second for the poller: in the background, its result applied even
            // when the page was left meanwhile.
            SaveThen(
                qApp,
                [indexes] {
                    const RegistryChanges changes;
                    Result<size_t> removed = PeersRemove(indexes);
                    changes.record();
                    return removed;
                },
                [guardedWindow, reportDone](const Result<size_t>& removed) {
                    showFailure(removed, guardedWindow);
                    reportDone();
                });
        },
        window);
}

}  // namespace stakeboard::ui::peerui
