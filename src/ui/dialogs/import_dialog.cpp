/*
 * Builds a modal dialog that previews an import file and then saves its rows. showImportDialog
 * creates the widgets, gathers their pointers in an ImportForm and hands copies of it to the
 * signal handlers. A preview request reads and judges the file in the background, then fills
 * PreviewModel and stores the unjudged rows in a vector that the form's copies share. Confirming
 * passes those stored rows, not the path, to ApplyImport, so a preview has to succeed first. A
 * shared generation counter discards results that a newer request has overtaken.
 */
#include "ui/dialogs/import_dialog.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>
#include <vector>

#include "core/keyring_passwords.h"
#include "core/peer_import.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/page_report.h"
#include "ui/helpers/peer_form_check.h"
#include "ui/models/history_store.h"
#include "ui/widgets/button.h"
#include "ui/widgets/message_dialogs.h"

namespace stakeboard::ui::peerui {

namespace {

// The preview's rows: line, name, group, address, verdict.
class PreviewModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Rows and the update flag change inside one model reset, so the view never pairs new rows
    // with the duplicate wording of the old choice. The reset also covers a changed row count,
    // which a plain dataChanged would not.
    void setRows(std::vector<JudgedRow> rows, bool update) {
        beginResetModel();
        rows_ = std::move(rows);
        update_ = update;
        endResetModel();
    }
    const std::vector<JudgedRow>& rows() const { return rows_; }

    // A table has no child rows, so a valid parent yields 0; columnCount follows the same rule.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // Vertical headers get nothing here, as the line number is already a column of its own.
        // The accessible role gets the same words as the display role.
        if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) {
            return {};
        }
        return heading(section);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || static_cast<size_t>(index.row()) >= rows_.size()) {
            return {};
        }
        const JudgedRow& row = rows_[static_cast<size_t>(index.row())];
        // Colour applies to the verdict column alone. Other columns fall through to the end, where
        // ForegroundRole gives an empty QVariant and the view keeps its default colour.
        if (role == Qt::ForegroundRole && index.column() == 4) {
            switch (row.verdict) {
            case ImportVerdict::New:
                return colours::Green;
            case ImportVerdict::Duplicate:
                return colours::Orange;
            case ImportVerdict::Refused:
                return colours::Red;
            }
        }
        // Both values go into one arg() call, which substitutes them in a single pass: a node name
        // that itself contains "%1" is shown as it stands. Chained calls would replace markers
        // inside the inserted text.
        if (role == Qt::AccessibleTextRole) {
            //: how a screen reader reads a preview cell: %1 the column's heading, %2 the cell's value
            return QCoreApplication::translate("ImportDialog", "%1：%2")
                .arg(heading(index.column()), text(row, index.column()));
        }
        return role == Qt::DisplayRole ? QVariant(text(row, index.column())) : QVariant();
    }

private:
    static QString heading(int column) {
        switch (column) {
        case 0:
            return QCoreApplication::translate("ImportDialog", "行");
        case 1:
            return QCoreApplication::translate("ImportDialog", "名称");
        case 2:
            return QCoreApplication::translate("ImportDialog", "分组");
        case 3:
            return QCoreApplication::translate("ImportDialog", "地址");
        default:
            return QCoreApplication::translate("ImportDialog", "结果");
        }
    }

    QString text(const JudgedRow& row, int column) const {
        switch (column) {
        case 0:
            return QString::number(row.row.line);
        case 1:
            return QString::fromStdString(row.row.name);
        case 2:
            return GroupNameText(row.row.group);
        case 3:
            return QString::fromStdString(row.row.endpoint);
        default:
            return verdictText(row);
        }
    }

    // The wording for a duplicate depends on update_, the choice given to setRows along with these
    // rows, not on the checkbox's present state.
    QString verdictText(const JudgedRow& row) const {
        switch (row.verdict) {
        case ImportVerdict::New:
            return QCoreApplication::translate("ImportDialog", "新增");
        case ImportVerdict::Duplicate:
            //: %1: the name of the node already at the row's address
            return (update_ ? QCoreApplication::translate("ImportDialog", "重复，将更新“%1”")
                            : QCoreApplication::translate("ImportDialog", "重复，跳过（已有“%1”）"))
                .arg(QString::fromStdString(row.existingName));
        case ImportVerdict::Refused:
            //: %1: why the row is refused (the add form's words)
            return QCoreApplication::translate("ImportDialog", "拒绝：%1").arg(CoreText(row.reason));
        }
        // Reached only by a value outside the enumerators. Leaving out a default case lets the
        // compiler warn when a new verdict is not handled above.
        return {};
    }

    std::vector<JudgedRow> rows_;
    bool update_ = false;
};

// Passed around and captured by value. The raw pointers refer to children of the dialog, so a copy
// may be used only while the dialog lives; handlers ensure this by having the dialog as their
// context object. The two shared_ptr members make all copies see the same rows and the same
// counter.
struct ImportForm {
    QDialog* dialog = nullptr;
    QLineEdit* path = nullptr;
    QCheckBox* update = nullptr;
    QCheckBox* switchOn = nullptr;
    QLabel* summary = nullptr;
    PreviewModel* preview = nullptr;
    QPushButton* confirm = nullptr;
    QPushButton* browse = nullptr;
    QPushButton* show = nullptr;
    // The rows as read, without verdicts, from the last preview that was shown. A failed read
    // empties them.
    std::shared_ptr<std::vector<ImportRow>> rows = std::make_shared<std::vector<ImportRow>>();
    std::shared_ptr<int> generation = std::make_shared<int>(0);  // the newest preview asked for

    // Reads the checkboxes, so it must be called on the GUI thread; background work is given the
    // returned value instead.
    ImportChoices choices() const { return {std::string(), update->isChecked(), switchOn->isChecked()}; }
};

// Sums the verdicts held by the model and decides whether there is anything to import. With 0 new
// and 3 duplicates the confirm button is enabled only while duplicates are to be updated; with
// refused rows alone it stays disabled.
void showCounts(const ImportForm& form) {
    int added = 0;
    int duplicates = 0;
    int refused = 0;
    for (const JudgedRow& row : form.preview->rows()) {
        added += row.verdict == ImportVerdict::New ? 1 : 0;
        duplicates += row.verdict == ImportVerdict::Duplicate ? 1 : 0;
        refused += row.verdict == ImportVerdict::Refused ? 1 : 0;
    }
    form.summary->setText(QCoreApplication::translate("ImportDialog", "新增 %1 · 重复 %2 · 拒绝 %3")
                              .arg(QString::number(added), QString::number(duplicates), QString::number(refused)));
    form.confirm->setEnabled(added > 0 || (duplicates > 0 && form.update->isChecked()));
}

// Reads the file and judges its rows in the background; the newest request alone is shown.
void preview(const ImportForm& form) {
    // The counter is shared, so a pending result can tell that it is outdated. If request 1 is
    // still reading when the update box is toggled, the counter becomes 2, and result 1 is dropped
    // whichever of the two finishes first.
    const int generation = ++*form.generation;
    // Disabled until the new result arrives; otherwise a confirm during the read would import the
    // rows of the preceding preview.
    form.confirm->setEnabled(false);
    form.summary->setText(QCoreApplication::translate("ImportDialog", "正在读取..."));
    // Path and choices are copied out here because widgets must not be touched from the background
    // task.
    const std::string path = form.path->text().toStdString();
    const ImportChoices choices = form.choices();
    struct Read {
        Result<std::vector<ImportRow>> rows;
        std::vector<JudgedRow> judged;
    };
    RunThen(
        form.dialog,
        [path, choices] {
            Read read{ReadImportFile(path), {}};
            // On a failed read the judged list stays empty and the error travels in read.rows to
            // the GUI step.
            if (read.rows) {
                read.judged = JudgeImport(*read.rows, choices, PeerFormRefusal);
            }
            return read;
        },
        [form, generation](Read read) {
            if (generation != *form.generation) {
                return;  // a newer preview is on its way
            }
            if (!read.rows) {
                // Nothing of an earlier file may remain after a failed read, neither in the table
                // nor in the rows kept for the import.
                form.rows->clear();
                form.preview->setRows({}, false);
                form.summary->setText(CoreText(read.rows.error()));
                form.confirm->setEnabled(false);
                return;
            }
            *form.rows = std::move(*read.rows);
            // The box still has the state the rows were judged with: toggling it starts a new
            // preview, which would have made this result outdated above.
            form.preview->setRows(std::move(read.judged), form.update->isChecked());
            showCounts(form);
        });
}

// Expects the rows of a finished preview. ApplyImport receives the plain rows and the choices, not
// the preview's verdicts, and the closing message shows the counts it returns.
void runImport(const ImportForm& form, QWidget* window, const PageReport& report) {
    form.confirm->setEnabled(false);
    // Blocks the path entry, the checkboxes and a second confirm while the save is pending.
    form.dialog->setEnabled(false);
    // The save is tied to the application, so its result may arrive after the dialog or the window
    // has been destroyed. The QPointers turn null in that case, where raw pointers would dangle.
    QPointer<QDialog> dialog(form.dialog);
    QPointer<QWidget> guardedWindow(window);
    SaveThen(
        qApp,
        [rows = *form.rows, choices = form.choices()] {
            // Must be constructed before ApplyImport and recorded after it, so that it spans the
            // import. record() runs for a failed import as well.
            const RegistryChanges changes;
            Result<ImportOutcome> outcome = ApplyImport(rows, choices, PeerFormRefusal);
            changes.record();
            if (outcome) {
                // With passwords kept in the keyring the imported ones follow; should it refuse, they stay in the
                // file, where the import saved them.
                (void)FollowChoiceAfterImport(InstalledSecretStore());
            }
            return outcome;
        },
        [dialog, guardedWindow, report](const Result<ImportOutcome>& outcome) {
            // Closed before the message is shown, on success and on failure alike;
            // WA_DeleteOnClose then disposes of the dialog.
            if (dialog) {
                dialog->accept();
            }
            if (!outcome) {
                ShowInformation(
                    QCoreApplication::translate("ImportDialog", "错误"),
                    QCoreApplication::translate("ImportDialog", "导入未保存：%1").arg(CoreText(outcome.error())),
                    guardedWindow);
            } else {
                ShowInformation(
                    QCoreApplication::translate("ImportDialog", "导入节点"),
                    QCoreApplication::translate("ImportDialog", "已导入：新增 %1，更新 %2，跳过 %3，拒绝 %4")
                        .arg(QString::number(outcome->added), QString::number(outcome->updated),
                             QString::number(outcome->skipped), QString::number(outcome->refused)),
                    guardedWindow);
            }
            // Runs after either outcome, and also when the dialog is already gone.
            report();
        });
}

// The file row: the entry, "浏览..." and "预览"; connected once the whole form is made.
QHBoxLayout* pathRow(ImportForm& form) {
    form.path = new QLineEdit(form.dialog);
    form.path->setObjectName(QString::fromLatin1(ImportPathEntry));
    form.path->setAccessibleName(QCoreApplication::translate("ImportDialog", "导入文件"));
    form.path->setPlaceholderText(QCoreApplication::translate("ImportDialog", "CSV 表或 configure.yaml"));
    form.browse =
        new Button(QCoreApplication::translate("ImportDialog", "浏览..."), QString(), Importance::Medium, form.dialog);
    form.browse->setAccessibleName(QCoreApplication::translate("ImportDialog", "选择导入文件"));
    form.show =
        new Button(QCoreApplication::translate("ImportDialog", "预览"), QString(), Importance::Medium, form.dialog);
    form.show->setObjectName(QStringLiteral("importShowPreview"));
    // Enter in the entry previews; it must not press a button of the dialog as well.
    form.browse->setAutoDefault(false);
    form.show->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(form.path, 1);
    row->addWidget(form.browse);
    row->addWidget(form.show);
    return row;
}

// Call this last, when every pointer in the form is set: the handlers capture copies, and a field
// filled in afterwards would stay null in them.
void connectForm(const ImportForm& form, QWidget* window, const PageReport& report) {
    QObject::connect(form.browse, &QPushButton::clicked, form.dialog, [form] {
        auto* chooser =
            new QFileDialog(form.dialog, QCoreApplication::translate("ImportDialog", "选择导入文件"), QString(),
                            QCoreApplication::translate(
                                "ImportDialog", "节点表 (*.csv *.tsv *.txt);;配置文件 (*.yaml *.yml);;全部文件 (*)"));
        // The chooser is opened without blocking, so this function returns before a file is
        // picked. The chooser deletes itself when closed, and as a child of the dialog it cannot
        // outlive it.
        chooser->setAttribute(Qt::WA_DeleteOnClose);
        chooser->setFileMode(QFileDialog::ExistingFile);
        chooser->setOption(QFileDialog::DontUseNativeDialog);
        QObject::connect(chooser, &QFileDialog::fileSelected, form.dialog, [form](const QString& file) {
            // Setting the text does not emit returnPressed, so the preview has to be requested
            // explicitly.
            form.path->setText(file);
            preview(form);
        });
        chooser->open();
    });
    QObject::connect(form.show, &QPushButton::clicked, form.dialog, [form] { preview(form); });
    QObject::connect(form.path, &QLineEdit::returnPressed, form.dialog, [form] { preview(form); });
    // The choice affects both the judging and the wording of duplicates, hence a full new preview.
    // The switch-on box has no such handler; its state at the moment of confirming is what the
    // import uses.
    QObject::connect(form.update, &QCheckBox::toggled, form.dialog, [form] { preview(form); });
    QPointer<QWidget> guardedWindow(window);
    QObject::connect(form.confirm, &QPushButton::clicked, form.dialog,
                     [form, guardedWindow, report] { runImport(form, guardedWindow, report); });
}

}  // namespace

// Returns as soon as the dialog is open, without waiting for an answer. The local form may go out
// of scope because the handlers hold copies. The returned pointer becomes invalid once the dialog
// is closed, as it deletes itself.
QDialog* showImportDialog(QWidget* window, QObject* receiver, std::function<void()> done) {
    ImportForm form;
    form.dialog = new QDialog(window);
    form.dialog->setObjectName(QStringLiteral("importDialog"));
    form.dialog->setAttribute(Qt::WA_DeleteOnClose);
    form.dialog->setWindowTitle(QCoreApplication::translate("ImportDialog", "导入节点"));
    form.dialog->setModal(true);
    form.dialog->resize(760, 520);

    auto* layout = new QVBoxLayout(form.dialog);
    layout->addLayout(pathRow(form));
    form.update = new QCheckBox(QCoreApplication::translate("ImportDialog", "更新重复的节点（否则跳过）"), form.dialog);
    form.update->setObjectName(QString::fromLatin1(ImportUpdateDuplicates));
    form.switchOn = new QCheckBox(QCoreApplication::translate("ImportDialog", "导入后开启"), form.dialog);
    form.switchOn->setObjectName(QString::fromLatin1(ImportSwitchOn));
    auto* choices = new QHBoxLayout;
    choices->addWidget(form.update);
    choices->addWidget(form.switchOn);
    choices->addStretch();
    layout->addLayout(choices);

    // QTableView does not take ownership of its model, so the dialog is made the model's parent.
    form.preview = new PreviewModel(form.dialog);
    auto* table = new QTableView(form.dialog);
    table->setObjectName(QString::fromLatin1(ImportPreviewTable));
    table->setAccessibleName(QCoreApplication::translate("ImportDialog", "导入预览"));
    table->setModel(form.preview);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The verdict column takes the remaining width, since its text can hold a node name or a
    // reason for refusal.
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 50);
    table->setColumnWidth(1, 140);
    table->setColumnWidth(3, 160);
    layout->addWidget(table, 1);

    form.summary =
        new QLabel(QCoreApplication::translate("ImportDialog", "选择文件后显示每一行的结果，确认前不会写入任何内容。"),
                   form.dialog);
    form.summary->setObjectName(QString::fromLatin1(ImportSummary));
    // The label also shows read errors; plain text keeps any markup-like characters in them from
    // being rendered.
    form.summary->setTextFormat(Qt::PlainText);
    form.summary->setWordWrap(true);
    layout->addWidget(form.summary);

    form.confirm =
        new Button(QCoreApplication::translate("ImportDialog", "导入"), QString(), Importance::High, form.dialog);
    form.confirm->setObjectName(QString::fromLatin1(ImportConfirm));
    // Stays disabled until showCounts finds rows to import.
    form.confirm->setEnabled(false);
    auto* cancel =
        new Button(QCoreApplication::translate("ImportDialog", "取消"), QString(), Importance::Medium, form.dialog);
    // Push buttons inside a QDialog are auto-default unless told otherwise, so these two need the
    // same setting as those of the file row: Enter in the path entry should start a preview and
    // nothing else.
    form.confirm->setAutoDefault(false);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(form.confirm);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, form.dialog, &QDialog::reject);
    // All widgets exist by now, so the copies captured in the handlers are complete.
    connectForm(form, window, PageReport{receiver, std::move(done)});
    form.dialog->open();
    form.path->setFocus();
    return form.dialog;
}

}  // namespace stakeboard::ui::peerui
