#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <filesystem>
#include <stop_token>

#include <gtest/gtest.h>

#include "core/preferences.h"
#include "core/registry.h"
#include "ui/language.h"
#include "ui/main_window.h"
#include "ui/models/fleet_model.h"
#include "ui/pages/menu_page.h"
#include "ui/pages/page_container.h"
#include "ui/widgets/button.h"
#include "ui/widgets/select.h"
#include "ui/widgets/text_object.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;

// The main window and the menu's "语言 / Language" choice. Each case starts in Chinese (no translator) and
// leaves the application so.
class LanguageSwitch : public test::DetailPageTest {
protected:
    void SetUp() override {
        test::DetailPageTest::SetUp();
        ASSERT_EQ(InstalledLanguage(), UiLanguage::Chinese);
        window_ = std::make_unique<MainWindow>(context_.get_token());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        window_.reset();
        InstallLanguage(UiLanguage::Chinese);
        test::DetailPageTest::TearDown();
    }

    QString pageName() const {
        QWidget* page = window_->pageContainer()->page();
        return page == nullptr ? QString() : page->objectName();
    }
    // Opens the menu; returns its language choice.
    Select* openMenu() {
        window_->menuButton()->click();
        EXPECT_EQ(pageName(), QStringLiteral("menuPage"));
        return window_->pageContainer()->page()->findChild<Select*>(QStringLiteral("languageChoice"));
    }
    Select* shownChoice() const {
        QWidget* page = window_->pageContainer()->page();
        return page == nullptr ? nullptr : page->findChild<Select*>(QStringLiteral("languageChoice"));
    }

    std::stop_source context_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(LanguageSwitch, MenuChoiceIsNamedAndReachedFromTheKeyboard) {
    Select* choice = openMenu();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->accessibleName(), QStringLiteral("语言 / Language"));
    EXPECT_EQ(choice->toolTip(), QStringLiteral("窗口的语言，选择后立即生效"));
    EXPECT_EQ(choice->options(),
              (QStringList{QStringLiteral("跟随系统"), QStringLiteral("中文"), QStringLiteral("English")}));
    EXPECT_EQ(choice->selected(), QStringLiteral("跟随系统"));  // the file has no "language" key
    EXPECT_EQ(choice->focusPolicy(), Qt::StrongFocus);
    auto* caption = window_->pageContainer()->page()->findChild<QLabel*>(QStringLiteral("languageCaption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QStringLiteral("语言 / Language"));
    EXPECT_EQ(caption->buddy(), choice);
    // Tab goes from the notification switch (past the tray switch, greyed without a tray) to the keyring switch,
    // then to the language choice.
    auto* notify = window_->pageContainer()->page()->findChild<QCheckBox*>(QStringLiteral("desktopNotify"));
    ASSERT_NE(notify, nullptr);
    auto* keyring = window_->pageContainer()->page()->findChild<QCheckBox*>(QStringLiteral("passwordsInKeyring"));
    ASSERT_NE(keyring, nullptr);
    window_->activateWindow();
    notify->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return notify->hasFocus(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(keyring->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(choice->hasFocus());

    // A stored choice is shown; one this version does not know shows as following the system.
    for (const auto& [stored, shown] :
         {std::pair{"en", "English"}, std::pair{"zh_CN", "中文"}, std::pair{"xx", "跟随系统"}}) {
        {
            std::lock_guard lock(registryLock);
            nodeManagement.Language = stored;
        }
        EXPECT_EQ(openMenu()->selected(), QString::fromUtf8(shown)) << stored;
    }
}

// Choosing English stores the choice and switches the open window at once: the menu is built anew in English,
// the title and the window's own texts follow. Choosing Chinese, then the system's language, goes back and
// takes the key out of the file again.
TEST_F(LanguageSwitch, ChoiceIsStoredAndAppliesAtOnce) {
    FleetModel* fleet = &window_->fleet();
    openMenu()->setSelected(QStringLiteral("English"));
    ASSERT_TRUE(WaitUntil([&] { return window_->windowTitle() == QStringLiteral("Management tool"); }));
    EXPECT_EQ(InstalledLanguage(), UiLanguage::English);
    EXPECT_EQ(LanguageChoice(), std::optional<std::string>("en"));
    EXPECT_NE(test::ReadTextFile(configFile()).find("language: \"en\"\n"), std::string::npos);
    EXPECT_EQ(window_->menuButton()->accessibleName(), QStringLiteral("Menu"));
    EXPECT_EQ(window_->titleText()->text(), QStringLiteral("Network overview"));
    ASSERT_TRUE(WaitUntil([&] { return shownChoice() != nullptr && shownChoice()->selected() == "English"; }));
    EXPECT_EQ(pageName(), QStringLiteral("menuPage"));
    EXPECT_EQ(shownChoice()->accessibleName(), QStringLiteral("Language"));
    EXPECT_EQ(shownChoice()->options(),
              (QStringList{QStringLiteral("System default"), QStringLiteral("中文"), QStringLiteral("English")}));
    auto* peers = window_->pageContainer()->page()->findChild<Button*>(QStringLiteral("menuPeers"));
    ASSERT_NE(peers, nullptr);
    EXPECT_EQ(peers->text(), QStringLiteral("Nodes"));
    peers->click();
    EXPECT_EQ(window_->titleText()->text(), QStringLiteral("Nodes"));
    EXPECT_EQ(window_->currentTitle(), QStringLiteral("节点"));  // the page's name inside the window
    EXPECT_EQ(&window_->fleet(), fleet);

    openMenu()->setSelected(QStringLiteral("中文"));
    ASSERT_TRUE(WaitUntil([&] { return window_->windowTitle() == QStringLiteral("管理工具"); }));
    EXPECT_EQ(InstalledLanguage(), UiLanguage::Chinese);
    EXPECT_EQ(window_->titleText()->text(), QStringLiteral("节点"));
    EXPECT_EQ(LanguageChoice(), std::optional<std::string>("zh_CN"));
    ASSERT_TRUE(WaitUntil([&] { return shownChoice() != nullptr && shownChoice()->selected() == "中文"; }));

    shownChoice()->setSelected(QStringLiteral("跟随系统"));
    ASSERT_TRUE(WaitUntil([&] { return !LanguageChoice().has_value(); }));
    test::SettleSaves();
    EXPECT_EQ(test::ReadTextFile(configFile()).find("language:"), std::string::npos);
    EXPECT_EQ(InstalledLanguage(), LanguageFor(std::nullopt));
}

// A language change while a detail page is shown brings the node page back, built in the new language.
TEST_F(LanguageSwitch, DetailPageGivesWayToTheNodePage) {
    auto peer = walletPeer("127.0.0.1:1", {{"a", "A", 0, 4, 1}});
    window_->choosePage(QStringLiteral("节点"));
    auto* name = window_->pageContainer()->page()->findChild<QPushButton*>(QStringLiteral("nameButton"));
    ASSERT_NE(name, nullptr);
    name->click();
    ASSERT_EQ(pageName(), QStringLiteral("detailPage"));
    ASSERT_TRUE(InstallLanguage(UiLanguage::English));
    ASSERT_TRUE(WaitUntil([&] { return pageName() == QStringLiteral("peerListPage"); }));
    EXPECT_EQ(window_->titleText()->text(), QStringLiteral("Nodes"));
    EXPECT_EQ(window_->currentTitle(), QStringLiteral("节点"));
}

// A choice whose save fails is shown as an error, and the menu shows the stored choice again; the language
// stays.
TEST_F(LanguageSwitch, FailedSaveKeepsTheLanguageAndTheStoredChoice) {
    Select* choice = openMenu();
    PeerRecordFile = dir_.file("taken");
    std::filesystem::create_directories(dir_.file("taken/inside"));
    choice->setSelected(QStringLiteral("English"));
    test::ExpectInformation(
        QStringLiteral("错误"), [](const QString& message) { return !message.isEmpty(); }, QStringLiteral("an error"));
    EXPECT_EQ(InstalledLanguage(), UiLanguage::Chinese);
    EXPECT_EQ(LanguageChoice(), std::nullopt);
    ASSERT_TRUE(WaitUntil([&] { return shownChoice() != nullptr && shownChoice()->selected() == "跟随系统"; }));
    PeerRecordFile = configFile();
}

}  // namespace
}  // namespace stakeboard::ui
