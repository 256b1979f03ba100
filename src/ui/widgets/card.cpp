#include "ui/widgets/card.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/custom_theme.h"

namespace stakeboard::ui {

Card::Card(const QString& title, const QString& subtitle, QWidget* content, QWidget* parent)
    : QFrame(parent), title_(new QLabel(title, this)), content_(content) {
    setObjectName(QStringLiteral("card"));
    setStyleSheet(QStringLiteral("QFrame#card { background-color: white; border-radius: 6px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);

    auto* layout = new QVBoxLayout(this);
    const int padding = CustomTheme::Size(QStringLiteral("innerPadding")) * 2;
    layout->setContentsMargins(padding, padding, padding, padding);
    QFont titleFont = CustomTheme::Font(QStringLiteral("subHeadingText"));
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setVisible(!title.isEmpty());
    layout->addWidget(title_);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, this);
        layout->addWidget(sub);
    }
    if (content_ != nullptr) {
        layout->addWidget(content_);
    }
    setAccessibleName(title);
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
