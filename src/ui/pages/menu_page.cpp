#include "ui/pages/menu_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/notifications/notify_switch.h"
#include "ui/pages/page_titles.h"
#include "ui/widgets/accordion.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"

namespace stakeboard::ui {

namespace {

Button* entry(const QString& text, const QString& icon, const std::function<void()>& action) {
    auto* button = new Button(text, icon, Importance::Low);
    button->setLeadingAlignment(true);
    QObject::connect(button, &QPushButton::clicked, button, [action] {
        if (action) {
            action();
        }
    });
    return button;
}

// A blank label before the entry indents it under the section title.
QWidget* indented(QWidget* button) {
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral(" ")));
    layout->addWidget(button, 1);
    return line;
}

}  // namespace

QWidget* BuildMenuPage(const MenuActions& actions) {
    auto* home = entry(OverviewTitle, QStringLiteral("home"), actions.home);
    home->setObjectName(QStringLiteral("menuHome"));
    auto* peers = entry(PeersTitle, QString(), actions.peers);
    peers->setObjectName(QStringLiteral("menuPeers"));
    auto* groups = entry(GroupsTitle, QString(), actions.groups);
    groups->setObjectName(QStringLiteral("menuGroups"));

    auto* detail = new QWidget;
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    detailLayout->addWidget(MakeSeparator());
    detailLayout->addWidget(indented(peers));
    detailLayout->addWidget(MakeSeparator());
    detailLayout->addWidget(indented(groups));

    auto* accordion = new Accordion;
    accordion->setObjectName(QStringLiteral("menuAccordion"));
    accordion->append(QStringLiteral("节点管理"), detail);
    accordion->open(0);

    auto* menu = new QWidget;
    menu->setObjectName(QStringLiteral("menuPage"));
    auto* layout = new QVBoxLayout(menu);
    layout->setSpacing(0);
    layout->addWidget(home);
    layout->addWidget(MakeSeparator());
    layout->addWidget(accordion);
    layout->addWidget(MakeSeparator());
    auto* notify = notifications::MakeNotifySwitch(menu);  // desktop notifications on or off
    layout->addWidget(notify);
    layout->addStretch();
    QWidget::setTabOrder(home, accordion->header(0));
    QWidget::setTabOrder(accordion->header(0), peers);
    QWidget::setTabOrder(peers, groups);
    QWidget::setTabOrder(groups, notify);
    return menu;
}

}  // namespace stakeboard::ui
