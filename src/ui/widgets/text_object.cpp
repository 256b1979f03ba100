/*
 * Paints its text directly and caches the room it needs in hint_, which both size hints return.
 * Every setter leaves early on an unchanged value; text, weight and size changes go through
 * remeasure, while colour and alignment only need a repaint. remeasure tells the layout about a
 * new hint, and only when the hint really differs.
 */
#include "ui/widgets/text_object.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "ui/custom_theme.h"

namespace stakeboard::ui {

TextObject::TextObject(const QString& text, QWidget* parent) : TextObject(text, ForegroundColor(), parent) {}

TextObject::TextObject(const QString& text, const QColor& colour, QWidget* parent)
    : QWidget(parent), text_(text), colour_(colour), textSize_(CustomTheme::Size(QStringLiteral("text"))) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text_);
    remeasure(true);
}

void TextObject::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    setAccessibleName(text_);
    // The hint may only grow here: when a text 40 pixels wide is replaced by one of 32, the hint
    // stays at 40 and the layout is left alone.
    remeasure(false);
    update();
}

void TextObject::setColour(const QColor& colour) {
    if (colour == colour_) {
        return;
    }
    colour_ = colour;
    update();
}

void TextObject::setBold(bool bold) {
    if (bold == bold_) {
        return;
    }
    bold_ = bold;
    remeasure(true);
    update();
}

void TextObject::setTextSize(int pixels) {
    // Zero and negative sizes are ignored, as QFont::setPixelSize needs a positive one.
    if (pixels <= 0 || pixels == textSize_) {
        return;
    }
    textSize_ = pixels;
    remeasure(true);
    update();
}

void TextObject::setAlignment(Qt::Alignment alignment) {
    if (alignment == alignment_) {
        return;
    }
    alignment_ = alignment;
    update();
}

QSize TextObject::sizeHint() const {
    return hint_;
}

QSize TextObject::minimumSizeHint() const {
    return hint_;
}

QFont TextObject::textFont() const {
    // The family comes from the widget's font; size and weight come from this object's own fields,
    // and italic and underline are always off.
    QFont font = this->font();
    font.setPixelSize(textSize_);
    font.setBold(bold_);
    font.setItalic(false);
    font.setUnderline(false);
    return font;
}

void TextObject::remeasure(bool shrink) {
    const QFontMetrics metrics(textFont());
    // Half the theme's padding goes on each side: an innerPadding of 4 adds 2 pixels left and
    // right, 4 in total.
    const int padding = CustomTheme::Size(QStringLiteral("innerPadding")) / 2;
    const QSize needed(metrics.horizontalAdvance(text_) + 2 * padding, metrics.height() + 2 * padding);
    const QSize next = shrink ? needed : hint_.expandedTo(needed);
    if (next != hint_) {
        hint_ = next;
        updateGeometry();
    }
}

void TextObject::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(textFont());
    painter.setPen(colour_);
    const int padding = CustomTheme::Size(QStringLiteral("innerPadding")) / 2;
    painter.drawText(rect().adjusted(padding, 0, -padding, 0), static_cast<int>(alignment_), text_);
}

void TextObject::changeEvent(QEvent* event) {
    // A width measured in the old font says nothing about the new one, so the hint may shrink as
    // well.
    if (event->type() == QEvent::FontChange) {
        remeasure(true);
    }
    QWidget::changeEvent(event);
}

}  // namespace stakeboard::ui
