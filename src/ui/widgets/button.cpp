/*
 * Turns an importance level, the enabled state and the alignment into one style sheet and an icon
 * in the same ink. The constructor, the setters and changeEvent() lead to restyle(), which works
 * everything out again from the current state. A member that affects the look therefore has to be
 * set before restyle() runs. The setters return early when nothing changes, which saves setting
 * the style sheet again.
 */
#include "ui/widgets/button.h"

#include <QEvent>

#include "ui/custom_theme.h"

namespace stakeboard::ui {

namespace {

// The text a screen reader reads for a button text: "&&" is a shown "&", a single "&" marks a mnemonic.
QString withoutMnemonics(const QString& text) {
    QString read;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Drops the "&" and copies the next character without testing it: "&Save" gives "Save" and
        // "A&&B" gives "A&B". A "&" at the very end has nothing to mark and is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        read += text[i];
    }
    return read;
}

QString rgb(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

}  // namespace

Button::Button(const QString& text, const QString& iconName, Importance importance, QWidget* parent)
    : QPushButton(text, parent), iconName_(iconName), importance_(importance) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const int iconSide = CustomTheme::Size(QStringLiteral("iconInline"));
    setIconSize(QSize(iconSide, iconSide));
    // A button without text gets no accessible name here; MakeIconButton() sets it from the tip.
    if (!text.isEmpty()) {
        setAccessibleName(withoutMnemonics(text));
    }
    restyle();
}

void Button::setImportance(Importance importance) {
    if (importance == importance_) {
        return;
    }
    importance_ = importance;
    restyle();
}

void Button::setLeadingAlignment(bool leading) {
    if (leading == leading_) {
        return;
    }
    leading_ = leading;
    restyle();
}

void Button::changeEvent(QEvent* event) {
    // This event also arrives when a parent widget is enabled or disabled. Setting the style sheet
    // raises a style change, not another EnabledChange, so this does not loop.
    if (event->type() == QEvent::EnabledChange) {
        restyle();
    }
    QPushButton::changeEvent(event);
}

// Styles are set when a button is made or changes state, never in the refresh path.
void Button::restyle() {
    QColor fill;
    QColor hover;
    QColor ink;
    switch (importance_) {
    case Importance::High:
        fill = CustomTheme::Color(QStringLiteral("primary"));
        ink = CustomTheme::Color(QStringLiteral("onPrimary"));
        break;
    case Importance::Danger:
        fill = CustomTheme::Color(QStringLiteral("error"));
        ink = CustomTheme::Color(QStringLiteral("onPrimary"));
        break;
    case Importance::Warning:
        fill = CustomTheme::Color(QStringLiteral("warning"));
        ink = CustomTheme::Color(QStringLiteral("onPrimary"));
        break;
    case Importance::Low:
        fill = Qt::transparent;
        ink = ForegroundColor();
        break;
    case Importance::Medium:
        fill = CustomTheme::Color(QStringLiteral("button"));
        ink = ForegroundColor();
        break;
    }
    // Filled buttons derive the hover colour from their fill: darker(112) divides the HSV value by
    // 1.12, so 224 becomes 200. A transparent fill has no useful darker shade, so low buttons take
    // the theme's colour, as medium ones do.
    hover = importance_ == Importance::Low || importance_ == Importance::Medium
                ? CustomTheme::Color(QStringLiteral("hover"))
                : fill.darker(112);
    // Has to follow the switch, since it overrides the colours chosen there. A low button keeps
    // its transparent fill and stays flat when disabled.
    if (!isEnabled()) {
        ink = CustomTheme::Color(QStringLiteral("disabled"));
        if (importance_ != Importance::Low) {
            fill = CustomTheme::Color(QStringLiteral("button"));
        }
    }
    // HexRgb names carry no alpha, so a transparent fill would come out as "#000000", solid black.
    const QString fillText = fill.alpha() == 0 ? QStringLiteral("transparent") : rgb(fill);
    // While the button is disabled, the hover rule repeats the fill, so it does not react to the
    // pointer. The focus border of a high button is a darker shade of its own fill instead of the
    // theme's focus colour.
    setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 4px;"
                       " padding: 6px 10px; text-align: %3; }"
                       "QPushButton:hover { background-color: %4; }"
                       "QPushButton:focus { border: 2px solid %5; }"
                       "QPushButton:pressed { background-color: %6; }")
            .arg(fillText, rgb(ink), leading_ ? QStringLiteral("left") : QStringLiteral("center"),
                 isEnabled() ? rgb(hover) : fillText,
                 rgb(importance_ == Importance::High ? fill.darker(150) : CustomTheme::Color(QStringLiteral("focus"))),
                 rgb(hover.darker(110))));
    // The icon is requested again with the current ink, because the style sheet's text colour does
    // not recolour an icon.
    if (!iconName_.isEmpty()) {
        setIcon(CustomTheme::Icon(iconName_, ink));
    }
}

Button* MakeIconButton(const QString& iconName, Importance importance, const QString& tip, QWidget* parent) {
    auto* button = new Button(QString(), iconName, importance, parent);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

}  // namespace stakeboard::ui
