/*
 * Lays out labelled rows above a busy indicator and two buttons, and decides when confirming and
 * dismissing are allowed. Each text change runs revalidate(), which updates the messages and the
 * confirm button; setBusy() runs it too, so validity and busy state are combined in one place.
 * Confirming emits confirmed(), after accept() if the dialog closes itself, while the ways of
 * dismissing it meet in reject(). The dialog deletes itself on closing, so it must be created with
 * new and not used afterwards.
 */
#include "ui/widgets/form_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/custom_theme.h"
#include "ui/widgets/button.h"

namespace stakeboard::ui {

FormDialog::FormDialog(const QString& title, const QString& confirmText, const QString& dismissText, QWidget* parent)
    : QDialog(parent),
      rows_(new QGridLayout),
      confirm_(new Button(confirmText, QString(), Importance::High, this)),
      dismiss_(new Button(dismissText, QString(), Importance::Medium, this)),
      busyBar_(new QProgressBar(this)),
      busyLabel_(new QLabel(this)) {
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    QFont headingFont = CustomTheme::Font(QStringLiteral("subHeadingText"));
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    rows_->setColumnStretch(1, 1);
    layout->addLayout(rows_);

    // An empty range makes the bar move continuously instead of showing a percentage.
    busyBar_->setRange(0, 0);
    busyBar_->setTextVisible(false);
    busyBar_->setMaximumHeight(6);
    busyBar_->setAccessibleName(tr("正在处理"));
    busyBar_->hide();
    busyLabel_->hide();
    layout->addWidget(busyLabel_);
    layout->addWidget(busyBar_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(dismiss_);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);

    confirm_->setDefault(true);
    // Push buttons in a dialog are auto-default, so without this Enter would press dismiss while
    // that button has the focus.
    dismiss_->setAutoDefault(false);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        // Asks the validators again at the moment of confirming, since revalidate() last ran on a
        // text change or busy change.
        if (!isValid() || busy_) {
            return;
        }
        // accept() hides the dialog but leaves its deletion to the event loop, so confirmed() is
        // still emitted from a living object.
        if (closeOnConfirm_) {
            accept();
        }
        emit confirmed();
    });
    // reject() is virtual, so this reaches the override below and respects setDismissible().
    connect(dismiss_, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, &FormDialog::dismissed);
}

void FormDialog::addRow(const QString& label, QWidget* widget) {
    // rowCount() is one past the last row. An empty grid already counts one, so the first label
    // lands in row 1.
    const int row = rows_->rowCount();
    auto* text = new QLabel(label, this);
    text->setBuddy(widget);
    rows_->addWidget(text, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    rows_->addWidget(widget, row, 1);
    if (widget->accessibleName().isEmpty()) {
        widget->setAccessibleName(label);
    }
}

void FormDialog::addRow(const QString& label, QLineEdit* entry, Validator validator) {
    addRow(label, entry);
    auto* error = new QLabel(this);
    QPalette palette = error->palette();
    palette.setColor(QPalette::WindowText, CustomTheme::Color(QStringLiteral("error")));
    error->setPalette(palette);
    error->hide();
    // The message takes a grid row of its own under the entry: with the entry in row 1 it goes to
    // row 2, and the next addRow() starts at row 3.
    rows_->addWidget(error, rows_->rowCount(), 1);
    // A prefilled entry counts as touched and shows its message at once; an empty one waits for
    // its first change.
    fields_.push_back(Field{entry, std::move(validator), error, !entry->text().isEmpty()});
    connect(entry, &QLineEdit::textChanged, this, [this, entry] {
        // Looks the field up by its entry, because a pointer into fields_ would dangle once a
        // later row makes the vector reallocate.
        for (Field& field : fields_) {
            if (field.entry == entry) {
                field.touched = true;
            }
        }
        revalidate();
    });
    revalidate();
}

void FormDialog::setBusy(bool busy, const QString& text) {
    busy_ = busy;
    busyLabel_->setText(text);
    busyLabel_->setVisible(busy && !text.isEmpty());
    busyBar_->setVisible(busy);
    revalidate();
}

void FormDialog::setDismissible(bool dismissible) {
    dismissible_ = dismissible;
    dismiss_->setEnabled(dismissible);
}

void FormDialog::reject() {
    // Escape and the window's close button also arrive here, so disabling the button alone would
    // not hold the dialog open. accept() is not affected and can still close it when the work is
    // done.
    if (dismissible_) {
        QDialog::reject();
    }
}

bool FormDialog::isValid() const {
    for (const Field& field : fields_) {
        if (field.validator && field.validator(field.entry->text()).has_value()) {
            return false;
        }
    }
    return true;
}

QString FormDialog::errorText(QLineEdit* entry) const {
    for (const Field& field : fields_) {
        if (field.entry == entry) {
            // isHidden() reads the label's own flag; isVisible() would be false for every message
            // until the dialog itself is shown.
            return field.error->isHidden() ? QString() : field.error->text();
        }
    }
    return {};
}

void FormDialog::revalidate() {
    bool valid = true;
    // Goes through all fields even after a rejection, because each one's message has to be brought
    // up to date. A field with an empty validator accepts any text.
    for (Field& field : fields_) {
        const std::optional<QString> rejected = field.validator ? field.validator(field.entry->text()) : std::nullopt;
        valid = valid && !rejected.has_value();
        const bool show = rejected.has_value() && field.touched;
        field.error->setText(show ? *rejected : QString());
        field.error->setVisible(show);
    }
    confirm_->setEnabled(valid && !busy_);
}

}  // namespace stakeboard::ui
