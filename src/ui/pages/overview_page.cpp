/*
 * Shows five chain-wide figures in a scrolling card, with the server button fixed below it. The
 * constructor creates the value texts and fills them from one copy of the figures; refresh() later
 * takes a new copy and rewrites those same texts. No widget is rebuilt on a refresh, so the
 * pointers given out by the accessors stay valid as long as the page does. A new figure has to be
 * added in both places, with the same formatting.
 */
#include "ui/pages/overview_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/custom_theme.h"
#include "ui/dialogs/server_dialog.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/text_style.h"
#include "ui/models/settings_model.h"
#include "ui/pages/page_container.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/text_object.h"

namespace stakeboard::ui {

namespace {

// A copy of the chain-wide figures.
L1Data currentFigures() {
    // The model is a temporary that dies with this statement, so the figures must be returned by
    // value; a reference into it could dangle.
    return SettingsModel().chainFigures();
}

TextObject* valueText(const QString& text) {
    auto* value = new TextObject(text, colours::Green);
    SetCanvasTextFontSize(value, 0, true);
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return value;
}

// Takes over `value`: adding it to the layout makes it a child of the returned line, while the
// page keeps a plain pointer for later updates.
QWidget* row(const QString& iconName, const QString& label, TextObject* value) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    // The pixmap and its label use the same side length, so the captions of all rows start at the
    // same x position whatever the icon's shape.
    const int side = CustomTheme::Size(QStringLiteral("iconInline"));
    icon->setPixmap(CustomTheme::Icon(iconName).pixmap(side, side));
    icon->setFixedSize(side, side);
    layout->addWidget(icon);
    layout->addWidget(new QLabel(label));
    layout->addWidget(value);
    layout->addStretch();
    // Ties the bare number to its caption for a screen reader, which would otherwise meet a figure
    // with no meaning.
    value->setAccessibleDescription(label);
    return line;
}

}  // namespace

OverviewPage::OverviewPage(QWidget* window, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("overviewPage"));
    // One copy serves all five texts, so they come from the same reading. The texts must exist
    // before the rows below are built around them.
    const L1Data figures = currentFigures();
    balance_ = valueText(AmountText(figures.Balance));
    witness_ = valueText(QString::number(figures.WitnessNode));
    community_ = valueText(QString::number(figures.CommunityNode));
    light_ = valueText(QString::number(figures.LightNode));
    pledge_ = valueText(AmountText(figures.PledgeTotal));

    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->addWidget(row(QStringLiteral("brokenImage"), tr("Vorn流通供应量: "), balance_));
    rowsLayout->addWidget(row(QStringLiteral("account"), tr("见证人总数: "), witness_));
    rowsLayout->addWidget(row(QStringLiteral("account"), tr("社区节点总数: "), community_));
    rowsLayout->addWidget(row(QStringLiteral("account"), tr("轻节点总数: "), light_));
    rowsLayout->addWidget(row(QStringLiteral("mediaStop"), tr("L1质押总数: "), pledge_));

    auto* card = new Card(tr("L1数据"), QString(), rows);
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->addWidget(card);
    // The stretch takes the spare height and keeps the card at the top.
    columnLayout->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(column);

    auto* configure = new Button(tr("配置服务器"), QStringLiteral("contentAdd"), Importance::High);
    configure->setObjectName(QStringLiteral("configureServer"));
    // Becomes null if the window is destroyed before a click, where a raw pointer would dangle.
    // The page is the connection's context, so the handler goes away with it.
    QPointer<QWidget> guardedWindow(window);
    connect(configure, &QPushButton::clicked, this,
            [this, guardedWindow] { showEditServerDialog(guardedWindow, this, [this] { update(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll, 1);
    layout->addWidget(configure);
}

void OverviewPage::refresh() {
    const L1Data figures = currentFigures();
    balance_->setText(AmountText(figures.Balance));
    witness_->setText(QString::number(figures.WitnessNode));
    community_->setText(QString::number(figures.CommunityNode));
    light_->setText(QString::number(figures.LightNode));
    pledge_->setText(AmountText(figures.PledgeTotal));
}

}  // namespace stakeboard::ui
