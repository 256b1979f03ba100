#include "ui/widgets/card.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/custom_theme.h"

namespace stakeboard::ui {

Card::Card(const QString& title, const QString& subtitle, QWidget* content, QWidget* parent)
    : QFrame(parent), title_(new QLabel(title, this)), content_(content) {
    setObjectName(QStringLiteral("card"));
    // The panel and its shadow are painted by hand: a style sheet would send every widget inside the card
    // through the style sheet engine, and a drop-shadow effect would re-render the whole card through a
    // blur whenever one of its texts changes. Pages with a thousand cards cannot afford either.

    auto* layout = new QVBoxLayout(this);
    const int padding = CustomTheme::Size(QStringLiteral("innerPadding")) * 2;
    layout->setContentsMargins(padding, padding, padding, padding);
    QFont titleFont = CustomTheme::Font(QStringLiteral("subHeadingText"));
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setTextFormat(Qt::PlainText);
    title_->setVisible(!title.isEmpty());
    layout->addWidget(title_);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, this);
        sub->setTextFormat(Qt::PlainText);
        layout->addWidget(sub);
    }
    if (content_ != nullptr) {
        layout->addWidget(content_);
    }
    setAccessibleName(title);
}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF panel = QRectF(rect()).adjusted(1, 0, -1, -2);
    // A soft shadow: two translucent copies of the panel, one and two pixels lower.
    painter.setBrush(QColor(0, 0, 0, 20));
    painter.drawRoundedRect(panel.translated(0, 2), 6, 6);
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawRoundedRect(panel.translated(0, 1), 6, 6);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(panel, 6, 6);
}

QString Card::title() const {
    return title_->text();
}

QFrame* MakeSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(CustomTheme::Size(QStringLiteral("separatorThickness")));
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, CustomTheme::Color(QStringLiteral("separator")).darker(110));
    line->setPalette(palette);
    return line;
}

}  // namespace stakeboard::ui
