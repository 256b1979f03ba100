/*
 * Builds a modal form for scope, format, path and passwords, and on confirmation hands copies of
 * the answers to ExportPeers through SaveThen. The widgets are read once, in the click handler;
 * the work itself touches none of them. When the result arrives the form is closed if it still
 * exists, and the outcome, good or bad, is told in a message over the window. Until then the form
 * is disabled.
 */
#include "ui/dialogs/export_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/peer_export.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/widgets/button.h"
#include "ui/widgets/message_dialogs.h"

namespace stakeboard::ui::peerui {

namespace {}  // namespace

// Returns while the user is still choosing, since the dialog is opened and not executed; all later
// work happens in the connected handlers. The dialog deletes itself on close, so a caller that
// keeps the pointer should guard it.
QDialog* showExportDialog(QWidget* window, std::vector<std::string> listed, std::vector<std::string> selected) {
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("exportDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QCoreApplication::translate("ExportDialog", "导出节点"));
    dialog->setModal(true);
    dialog->setMinimumWidth(520);
    auto* layout = new QVBoxLayout(dialog);

    //: %1: how many nodes are listed on the node page
    auto* all =
        new QRadioButton(QCoreApplication::translate("ExportDialog", "列出的节点（%1 个）").arg(listed.size()), dialog);
    //: %1: how many rows of the node table are selected
    auto* some = new QRadioButton(
        QCoreApplication::translate("ExportDialog", "选中的节点（%1 个）").arg(selected.size()), dialog);
    some->setObjectName(QString::fromLatin1(ExportSelectedOnly));
    some->setEnabled(!selected.empty());
    (selected.empty() ? all : some)->setChecked(true);
    auto* csv = new QRadioButton(QStringLiteral("CSV"), dialog);
    auto* yaml = new QRadioButton(QStringLiteral("YAML (configure.yaml)"), dialog);
    yaml->setObjectName(QString::fromLatin1(ExportYaml));
    csv->setChecked(true);
    auto* scope = new QWidget(dialog);  // each pair of choices excludes within itself
    auto* scopeRow = new QHBoxLayout(scope);
    scopeRow->setContentsMargins(0, 0, 0, 0);
    scopeRow->addWidget(all);
    scopeRow->addWidget(some);
    scopeRow->addStretch();
    auto* format = new QWidget(dialog);
    auto* formatRow = new QHBoxLayout(format);
    formatRow->setContentsMargins(0, 0, 0, 0);
    formatRow->addWidget(csv);
    formatRow->addWidget(yaml);
    formatRow->addStretch();
    layout->addWidget(scope);
    layout->addWidget(format);

    auto* path = new QLineEdit(QDir::home().filePath(QStringLiteral("stakeboard-nodes.csv")), dialog);
    path->setObjectName(QString::fromLatin1(ExportPathEntry));
    path->setAccessibleName(QCoreApplication::translate("ExportDialog", "导出文件"));
    auto* browse =
        new Button(QCoreApplication::translate("ExportDialog", "浏览..."), QString(), Importance::Medium, dialog);
    browse->setAccessibleName(QCoreApplication::translate("ExportDialog", "选择导出文件"));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path, 1);
    pathRow->addWidget(browse);
    layout->addLayout(pathRow);
    // Keeps the file suffix in step with the format: choosing YAML turns "nodes.csv" into
    // "nodes.yaml", and going back to CSV reverses it. One connection covers both directions, as
    // toggled fires with false when yaml loses its mark. Another ending such as "nodes.txt" is
    // left alone; the comparison is case-sensitive, so ".CSV" stays too.
    QObject::connect(yaml, &QRadioButton::toggled, dialog, [path](bool on) {
        QString text = path->text();
        const QString from = on ? QStringLiteral(".csv") : QStringLiteral(".yaml");
        if (text.endsWith(from)) {
            text.chop(from.size());
            path->setText(text + (on ? QStringLiteral(".yaml") : QStringLiteral(".csv")));
        }
    });
    QObject::connect(browse, &QPushButton::clicked, dialog, [dialog, path] {
        auto* chooser =
            new QFileDialog(dialog, QCoreApplication::translate("ExportDialog", "选择导出文件"), path->text());
        // Each click builds a new chooser as a child of the dialog; without this they would pile
        // up until the dialog goes.
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        chooser->setAcceptMode(QFileDialog::AcceptSave);
        chooser->setOption(QFileDialog::DontUseNativeDialog);
        QObject::connect(chooser, &QFileDialog::fileSelected, path, &QLineEdit::setText);
        chooser->open();
    });

    auto* passwords = new QCheckBox(QCoreApplication::translate("ExportDialog", "包含密码"), dialog);
    passwords->setObjectName(QString::fromLatin1(ExportPasswords));
    // The text promises a file mode, but the file is written by ExportPeers, so a change there has
    // to be matched here and in the closing message.
    auto* note = new QLabel(
        QCoreApplication::translate("ExportDialog", "文件将含有 RPC 密码，以 0600 权限创建，只有您本人可以读写。"),
        dialog);
    note->setObjectName(QString::fromLatin1(ExportModeNote));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    // toggled fires only on a change, so the hidden state that matches the unticked box has to be
    // set by hand.
    note->setVisible(false);
    QObject::connect(passwords, &QCheckBox::toggled, note, &QLabel::setVisible);
    layout->addWidget(passwords);
    layout->addWidget(note);

    auto* confirm =
        new Button(QCoreApplication::translate("ExportDialog", "导出"), QString(), Importance::High, dialog);
    confirm->setObjectName(QString::fromLatin1(ExportConfirm));
    auto* cancel =
        new Button(QCoreApplication::translate("ExportDialog", "取消"), QString(), Importance::Medium, dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<QWidget> guardedWindow(window);
    QObject::connect(confirm, &QPushButton::clicked, dialog, [=] {
        const std::vector<std::string> indexes = some->isChecked() ? selected : listed;
        const std::string file = path->text().toStdString();
        const ExportFormat chosen = yaml->isChecked() ? ExportFormat::Yaml : ExportFormat::Csv;
        const bool withPasswords = passwords->isChecked();
        // An empty path or list leaves the form open and enabled, with nothing queued.
        if (file.empty() || indexes.empty()) {
            return;
        }
        // Blocks a second click from starting another export while this one runs.
        dialog->setEnabled(false);
        // The dialog may be gone before the write ends, for instance along with its parent window,
        // so the result handler checks a guarded pointer.
        QPointer<QDialog> guardedDialog(dialog);
        SaveThen(
            qApp, [=] { return ExportPeers(indexes, file, chosen, withPasswords); },
            [=](const Result<size_t>& written) {
                // Done for a failure too, so another attempt means opening the dialog again. The
                // messages below take the window as parent, because the dialog is deleted once
                // closed.
                if (guardedDialog) {
                    guardedDialog->accept();
                }
                if (!written) {
                    ShowInformation(
                        QCoreApplication::translate("ExportDialog", "错误"),
                        QCoreApplication::translate("ExportDialog", "导出失败：%1").arg(CoreText(written.error())),
                        guardedWindow);
                    return;
                }
                //: %1: how many nodes were written; %2: the file
                QString text = QCoreApplication::translate("ExportDialog", "已导出 %1 个节点到 %2。")
                                   .arg(QString::number(*written), QString::fromStdString(file));
                // withPasswords is the value taken at the click; the checkbox belongs to a dialog
                // that has been closed by now.
                if (withPasswords) {
                    text +=
                        QCoreApplication::translate("ExportDialog", "文件含有密码，权限为 0600，只有您本人可以读写。");
                }
                ShowInformation(QCoreApplication::translate("ExportDialog", "导出节点"), text, guardedWindow);
            });
    });
    dialog->open();
    confirm->setFocus();
    return dialog;
}

}  // namespace stakeboard::ui::peerui
