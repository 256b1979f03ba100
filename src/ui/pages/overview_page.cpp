#include "ui/pages/overview_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <mutex>

#include "core/registry.h"
#include "ui/custom_theme.h"
#include "ui/dialogs/server_dialog.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/refresh_registry.h"
#include "ui/helpers/text_style.h"
#include "ui/pages/page_container.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/text_object.h"

namespace stakeboard::ui::allnetworkui {

namespace {

// A copy of the chain-wide figures, taken under the registry lock.
L1Data currentFigures() {
    std::lock_guard lock(registryLock);
    if (nodeManagement.AllNetwork && nodeManagement.AllNetwork->L1) {
        return *nodeManagement.AllNetwork->L1;
    }
    return L1Data{};
}

TextObject* valueText(const QString& text) {
    auto* value = new TextObject(text, colours::Green);
    SetCanvasTextFontSize(value, 0, true);
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return value;
}

QWidget* row(const QString& iconName, const QString& label, TextObject* value) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    const int side = CustomTheme::Size(QStringLiteral("iconInline"));
    icon->setPixmap(CustomTheme::Icon(iconName).pixmap(side, side));
    icon->setFixedSize(side, side);
    layout->addWidget(icon);
    layout->addWidget(new QLabel(label));
    layout->addWidget(value);
    layout->addStretch();
    value->setAccessibleDescription(label);
    return line;
}

}  // namespace

void ShowMaster(QWidget* window, PageContainer* container) {
    const L1Data figures = currentFigures();

    AllNetWorkRefreshObjects texts;
    texts.L1_VornBalanceText = valueText(AmountText(figures.Balance));
    texts.L1_WitnessNodeText = valueText(QString::number(figures.WitnessNode));
    texts.L1_CommunityNodeText = valueText(QString::number(figures.CommunityNode));
    texts.L1_LightNodeText = valueText(QString::number(figures.LightNode));
    texts.L1_PledgeTotalText = valueText(AmountText(figures.PledgeTotal));

    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->addWidget(row(QStringLiteral("brokenImage"), QStringLiteral("Vorn流通供应量: "), texts.L1_VornBalanceText));
    rowsLayout->addWidget(row(QStringLiteral("account"), QStringLiteral("见证人总数: "), texts.L1_WitnessNodeText));
    rowsLayout->addWidget(row(QStringLiteral("account"), QStringLiteral("社区节点总数: "), texts.L1_CommunityNodeText));
    rowsLayout->addWidget(row(QStringLiteral("account"), QStringLiteral("轻节点总数: "), texts.L1_LightNodeText));
    rowsLayout->addWidget(row(QStringLiteral("mediaStop"), QStringLiteral("L1质押总数: "), texts.L1_PledgeTotalText));

    auto* card = new Card(QStringLiteral("L1数据"), QString(), rows);
    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->addWidget(card);
    columnLayout->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(column);

    auto* configure = new Button(QStringLiteral("配置服务器"), QStringLiteral("contentAdd"), Importance::High);
    configure->setObjectName(QStringLiteral("configureServer"));
    QPointer<QWidget> guardedWindow(window);
    QPointer<PageContainer> guardedContainer(container);
    QObject::connect(configure, &QPushButton::clicked, configure, [guardedWindow, guardedContainer] {
        showEditServerDialog(guardedWindow, guardedContainer);
    });

    AllNetWorkRefreshObjectsV.Store(std::move(texts));

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("overviewPage"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll, 1);
    layout->addWidget(configure);
    container->SetPage(page);
}

void RefreshUI() {
    const std::shared_ptr<const AllNetWorkRefreshObjects> texts = AllNetWorkRefreshObjectsV.Load();
    if (!texts) {
        return;
    }
    const L1Data figures = currentFigures();
    const auto set = [](const QPointer<TextObject>& text, const QString& value) {
        if (text) {
            text->setText(value);
        }
    };
    set(texts->L1_VornBalanceText, AmountText(figures.Balance));
    set(texts->L1_WitnessNodeText, QString::number(figures.WitnessNode));
    set(texts->L1_CommunityNodeText, QString::number(figures.CommunityNode));
    set(texts->L1_LightNodeText, QString::number(figures.LightNode));
    set(texts->L1_PledgeTotalText, AmountText(figures.PledgeTotal));
}

}  // namespace stakeboard::ui::allnetworkui
