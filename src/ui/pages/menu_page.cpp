/*
 * Builds the navigation menu as a single column of widgets and hands back its root, leaving no
 * object behind to manage it. Clicks and the language choice leave through the std::function
 * callbacks in MenuActions, which are copied into the widgets' handlers; whatever those callbacks
 * capture must therefore outlive the menu. LanguageOptions is the one table behind the language
 * row: it supplies the texts, the stored choice is mapped to a text through it, and a picked text
 * is mapped back to its value. Keyboard order is set last, once the widgets stand in one tree.
 */
#include "ui/pages/menu_page.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWidget>

#include "core/preferences.h"
#include "ui/notifications/notify_switch.h"
#include "ui/pages/keyring_row.h"
#include "ui/pages/page_titles.h"
#include "ui/tray_icon.h"
#include "ui/widgets/accordion.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui {

namespace {

// The action is copied into the click handler, so the caller's std::function may go away after the
// call. An empty action gives a button that does nothing instead of throwing
// std::bad_function_call. The button has no parent yet; the layout it is added to adopts it.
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

// The option of the stored choice: a value this version does not know is followed like no choice, and
// shown so.
QString shownChoice(const std::vector<LanguageOption>& options, const std::optional<std::string>& stored) {
    for (const LanguageOption& option : options) {
        // Two empty optionals compare equal, so having no stored choice selects the option whose
        // value is std::nullopt.
        if (option.choice == stored) {
            return option.text;
        }
    }
    // This fallback relies on LanguageOptions listing the follow-system option first and never
    // being empty, since front() on an empty vector is undefined.
    return options.front().text;
}

// The "语言 / Language" row: a caption and the choice it names. The caption carries both names in the
// Chinese window, so that a reader of either finds it.
QWidget* languageRow(const MenuActions& actions, Select** choice) {
    const std::vector<LanguageOption> options = LanguageOptions();
    QStringList texts;
    for (const LanguageOption& option : options) {
        texts << option.text;
    }
    const QString name = QCoreApplication::translate("MenuPage", "语言 / Language");
    // The handler owns copies of the options and the callback, because both the local vector and
    // the caller's MenuActions can be gone when a choice is made. Options are matched by text, so
    // two options must not share one: picking "English" finds the third entry and passes on its
    // value.
    auto* select = new Select(texts, [options, action = actions.language](const QString& text) {
        for (const LanguageOption& option : options) {
            if (option.text == text && action) {
                action(option.choice);
            }
        }
    });
    select->setObjectName(QStringLiteral("languageChoice"));
    select->setAccessibleName(name);
    select->setToolTip(QCoreApplication::translate("MenuPage", "窗口的语言，选择后立即生效"));
    select->setSelectedSilently(shownChoice(options, LanguageChoice()));

    auto* caption = new QLabel(name);
    caption->setObjectName(QStringLiteral("languageCaption"));
    caption->setBuddy(select);

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption);
    layout->addWidget(select, 1);
    *choice = select;
    return row;
}

}  // namespace

std::vector<LanguageOption> LanguageOptions() {
    return {
        {QCoreApplication::translate("MenuPage", "跟随系统"), std::nullopt},
        {QStringLiteral("中文"), std::string(ChineseChoice)},
        {QStringLiteral("English"), std::string(EnglishChoice)},
    };
}

QWidget* BuildMenuPage(const MenuActions& actions) {
    auto* home = entry(PageTitleText(OverviewTitle), QStringLiteral("home"), actions.home);
    home->setObjectName(QStringLiteral("menuHome"));
    auto* peers = entry(PageTitleText(PeersTitle), QString(), actions.peers);
    peers->setObjectName(QStringLiteral("menuPeers"));
    auto* groups = entry(PageTitleText(GroupsTitle), QString(), actions.groups);
    groups->setObjectName(QStringLiteral("menuGroups"));
    auto* events = entry(PageTitleText(EventsTitle), QString(), actions.events);
    events->setObjectName(QStringLiteral("menuEvents"));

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
    accordion->append(QCoreApplication::translate("MenuPage", "节点管理"), detail);
    // Index 0 is the section appended just above, so opening has to follow the append.
    accordion->open(0);

    auto* menu = new QWidget;
    menu->setObjectName(QStringLiteral("menuPage"));
    auto* layout = new QVBoxLayout(menu);
    layout->setSpacing(0);
    layout->addWidget(home);
    layout->addWidget(MakeSeparator());
    layout->addWidget(accordion);
    layout->addWidget(MakeSeparator());
    layout->addWidget(events);
    layout->addWidget(MakeSeparator());
    auto* notify = notifications::MakeNotifySwitch(menu);  // desktop notifications on or off
    layout->addWidget(notify);
    // Tray availability is asked once, while the menu is being built.
    auto* closeToTray = MakeCloseToTraySwitch(QSystemTrayIcon::isSystemTrayAvailable(), menu);
    layout->addWidget(closeToTray);
    // Filled in by MakeKeyringRow, which returns the whole row; the tab chain below needs the
    // check box inside it.
    QCheckBox* keyring = nullptr;
    layout->addWidget(MakeKeyringRow(&keyring));
    Select* language = nullptr;
    layout->addWidget(languageRow(actions, &language));
    layout->addStretch();
    // Qt can chain two widgets only when they share a window, so this waits until the layouts have
    // placed everything under the menu. The calls go from first to last, each starting where the
    // previous one ended; a new entry needs both its neighbours' calls changed.
    QWidget::setTabOrder(home, accordion->header(0));
    QWidget::setTabOrder(accordion->header(0), peers);
    QWidget::setTabOrder(peers, groups);
    QWidget::setTabOrder(groups, events);
    QWidget::setTabOrder(events, notify);
    QWidget::setTabOrder(notify, closeToTray);
    QWidget::setTabOrder(closeToTray, keyring);
    QWidget::setTabOrder(keyring, language);
    return menu;
}

}  // namespace stakeboard::ui
