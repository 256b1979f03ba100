#include "ui/widgets/message_dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/custom_theme.h"
#include "ui/helpers/outside_text.h"
#include "ui/widgets/button.h"

namespace stakeboard::ui {

namespace {

// Node text comes whole up to its own bound (NodeText); these bounds only keep a text that slipped through
// from holding the window up while a label lays out megabytes.
constexpr int TitleLimit = 200;
constexpr int MessageLimit = NodeTextLimit;
// Past this many UTF-16 units a message may not fit on the screen: it scrolls.
constexpr int LongMessage = 300;

QDialog* makeDialog(const QString& objectName, const QString& fullTitle, const QString& fullMessage, QWidget* parent,
                    QHBoxLayout*& buttons) {
    const QString title = CutText(fullTitle, TitleLimit);
    const QString message = CutText(fullMessage, MessageLimit);
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    dialog->setMinimumWidth(300);
    auto* layout = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    heading->setTextFormat(Qt::PlainText);  // titles carry names too
    QFont headingFont = CustomTheme::Font(QStringLiteral("subHeadingText"));
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    auto* text = new QLabel(message, dialog);
    text->setObjectName(QStringLiteral("message"));
    // Messages carry outside text (node errors, names): shown as typed, never as markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignCenter);
    if (message.size() <= LongMessage) {
        layout->addWidget(text);
    } else {
        // A long message scrolls inside the dialog rather than stretch it past the screen; a word longer than
        // a line (a hostile text has no blanks to wrap at) scrolls sideways.
        auto* scroll = new QScrollArea(dialog);
        scroll->setObjectName(QStringLiteral("messageScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(text);
        layout->addWidget(scroll);
    }
    buttons = new QHBoxLayout;
    buttons->addStretch();
    layout->addLayout(buttons);
    return dialog;
}

}  // namespace

QDialog* ShowInformation(const QString& title, const QString& message, QWidget* parent) {
    QHBoxLayout* buttons = nullptr;
    QDialog* dialog = makeDialog(QStringLiteral("information"), title, message, parent, buttons);
    auto* ok = new Button(QStringLiteral("OK"), QString(), Importance::High, dialog);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addStretch();
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() shows the dialog window-modal and returns at once, without waiting for the click.
    dialog->open();
    ok->setFocus();
    return dialog;
}

QDialog* ShowConfirm(const QString& title, const QString& message, const QString& confirmText,
                     const QString& dismissText, std::function<void(bool)> answered, QWidget* parent) {
    QHBoxLayout* buttons = nullptr;
    QDialog* dialog = makeDialog(QStringLiteral("confirmation"), title, message, parent, buttons);
    auto* dismiss = new Button(dismissText, QString(), Importance::Medium, dialog);
    auto* confirm = new Button(confirmText, QString(), Importance::High, dialog);
    confirm->setDefault(true);
    // A push button in a dialog is auto-default unless told otherwise and would become the default
    // when focused. With that off here, Return stays with confirm.
    dismiss->setAutoDefault(false);
    buttons->addWidget(dismiss);
    buttons->addWidget(confirm);
    buttons->addStretch();
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(dismiss, &QPushButton::clicked, dialog, &QDialog::reject);
    // finished comes after accept and reject alike, so one connection covers both buttons and
    // Escape. Anything but Accepted counts as a dismissal, and an empty `answered` is allowed.
    QObject::connect(dialog, &QDialog::finished, dialog, [answered = std::move(answered)](int result) {
        if (answered) {
            answered(result == QDialog::Accepted);
        }
    });
    dialog->open();
    confirm->setFocus();
    return dialog;
}

}  // namespace stakeboard::ui
