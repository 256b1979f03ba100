#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

#include <mutex>
#include <stop_token>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "ui/helpers/formatters.h"
#include "core/notice_settings.h"
#include "ui/main_window.h"
#include "ui/tray_icon.h"
#include "ui/models/fleet_model.h"
#include "ui/pages/overview_page.h"
#include "ui/pages/peer_list_page.h"
#include "ui/pages/page_container.h"
#include "ui/widgets/accordion.h"
#include "ui/widgets/button.h"
#include "ui/widgets/text_object.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;

// Gives each test a shown window tied to its own stop source. The helpers look pages up by object
// name, so renaming a page or a menu entry breaks these tests even if the screen looks the same.
class MainWindowTest : public test::UiTest {
protected:
    void SetUp() override {
        test::UiTest::SetUp();
        window_ = std::make_unique<MainWindow>(context_.get_token());
        window_->show();
        // Exposure comes from the window system after show() returns, so the fixture waits for it
        // before a test sends clicks or asks for focus.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        // The window goes first, while whatever the base fixture set up is still there.
        window_.reset();
        test::UiTest::TearDown();
    }

    QString pageName() const {
        // An empty container gives an empty string, so a missing page fails a name comparison
        // instead of crashing.
        QWidget* page = window_->pageContainer()->page();
        return page == nullptr ? QString() : page->objectName();
    }
    QString title() const { return window_->titleText()->text(); }

    // Opens the menu and presses the entry named `objectName`.
    void choose(const char* objectName) {
        window_->menuButton()->click();
        // An ASSERT in a helper leaves the helper, not the test that called it; the failure is
        // recorded and the caller goes on.
        ASSERT_EQ(pageName(), QStringLiteral("menuPage"));
        auto* entry = window_->pageContainer()->page()->findChild<Button*>(QString::fromLatin1(objectName));
        ASSERT_NE(entry, nullptr);
        entry->click();
    }

    // Waits for two further ticks of the refresh loop, so that one whole tick ran after this call.
    void waitTicks() {
        // One tick is not enough: if the count is 7 while a tick is half done, the step to 8 may
        // belong to a tick that read the registry before the caller's write. The tick that brings
        // it to 9 began afterwards and saw the new values.
        const long start = window_->refreshTicks();
        ASSERT_TRUE(WaitUntil([&] { return window_->refreshTicks() >= start + 2; }));
    }

    // Declared before window_, so it is destroyed after the window that holds its token.
    std::stop_source context_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, StartsOnTheOverviewWithItsTitle) {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("管理工具"));
    EXPECT_EQ(window_->size(), QSize(600, 800));
    EXPECT_EQ(title(), QStringLiteral("全网数据"));
    EXPECT_TRUE(window_->titleText()->isBold());
    EXPECT_EQ(window_->titleText()->colour(), QColor(0, 0, 0, 255));
    EXPECT_EQ(window_->titleText()->textSize(), 13);
    EXPECT_EQ(window_->titleText()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(pageName(), QStringLiteral("overviewPage"));
    EXPECT_EQ(window_->currentTitle(), QStringLiteral("全网数据"));

    Button* menu = window_->menuButton();
    EXPECT_EQ(menu->importance(), Importance::High);
    EXPECT_TRUE(menu->text().isEmpty());
    EXPECT_EQ(menu->toolTip(), QStringLiteral("菜单"));
    EXPECT_EQ(menu->accessibleName(), QStringLiteral("菜单"));

    // The loop refreshes the overview from the start.
    auto* overview = qobject_cast<OverviewPage*>(window_->pageContainer()->page());
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->witnessText()->text(), QStringLiteral("0"));
    {
        // The inner block releases the lock before waitTicks; holding it while waiting would stall
        // a refresh that needs the same lock.
        std::lock_guard lock(registryLock);
        nodeManagement.AllNetwork->L1->WitnessNode = 17;
    }
    waitTicks();
    EXPECT_EQ(overview->witnessText()->text(), QStringLiteral("17"));
}

TEST_F(MainWindowTest, MenuEntriesSetTitleAndPage) {
    window_->menuButton()->click();
    ASSERT_EQ(pageName(), QStringLiteral("menuPage"));
    QWidget* menu = window_->pageContainer()->page();
    auto* accordion = menu->findChild<Accordion*>(QStringLiteral("menuAccordion"));
    ASSERT_NE(accordion, nullptr);
    EXPECT_EQ(accordion->count(), 1);
    EXPECT_TRUE(accordion->isOpen(0));
    EXPECT_TRUE(accordion->header(0)->text().endsWith(QStringLiteral("节点管理")));
    auto* home = menu->findChild<Button*>(QStringLiteral("menuHome"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->text(), QStringLiteral("全网数据"));
    EXPECT_EQ(home->iconName(), QStringLiteral("home"));
    EXPECT_EQ(home->importance(), Importance::Low);
    EXPECT_TRUE(home->leadingAligned());
    // The menu names no page of its own: the title and the refreshed page stay.
    EXPECT_EQ(title(), QStringLiteral("全网数据"));
    EXPECT_EQ(window_->currentTitle(), QStringLiteral("全网数据"));

    struct Step {
        const char* entry;
        const char* title;
        const char* page;
    };
    for (const Step& step : {Step{"menuPeers", "节点", "peerListPage"}, Step{"menuGroups", "分组", "groupPage"},
                             Step{"menuEvents", "事件", "eventsPage"}, Step{"menuHome", "全网数据", "overviewPage"},
                             Step{"menuGroups", "分组", "groupPage"}}) {
        choose(step.entry);
        EXPECT_EQ(title(), QString::fromUtf8(step.title));
        EXPECT_EQ(window_->currentTitle(), QString::fromUtf8(step.title));
        EXPECT_EQ(pageName(), QString::fromLatin1(step.page));
        // Leaving the menu open keeps the last page's title.
        window_->menuButton()->click();
        EXPECT_EQ(title(), QString::fromUtf8(step.title));
    }
}

TEST_F(MainWindowTest, MenuIsReachableFromTheKeyboard) {
    window_->activateWindow();
    window_->menuButton()->setFocus();
    QTest::keyClick(window_->menuButton(), Qt::Key_Space);
    ASSERT_EQ(pageName(), QStringLiteral("menuPage"));
    auto* home = window_->pageContainer()->page()->findChild<Button*>(QStringLiteral("menuHome"));
    home->setFocus();
    // Tab from the home entry: the section title, then the node entry, then the group entry.
    QTest::keyClick(home, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("menuGroups"));
    // The events entry follows the section.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("menuEvents"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(title(), QStringLiteral("分组"));
}

// A peer's card beside the overview's texts: the loop serves the page the menu chose last.
TEST_F(MainWindowTest, RefreshLoopServesOnlyThePageNamed) {
    auto peer = std::make_shared<Peer>();
    peer->Index = peer->Endpoint = "127.0.0.1:1";
    peer->Group = std::string(DefaultGroupName);
    peer->Actived = true;
    peer->POSTUsedTime = 30;
    peer->PeerData->Online = true;
    peer->PeerData->BlockHeight = 100;
    peer->PeerData->HighestBlock = 105;
    {
        std::lock_guard lock(registryLock);
        // The peer goes into both the list and the map under one lock, so no reader holding the
        // lock finds it in one and not in the other.
        nodeManagement.PeerList.push_back(peer);
        nodeManagement.PeerMap[peer->Index] = peer;
    }
    auto* overview = qobject_cast<OverviewPage*>(window_->pageContainer()->page());
    ASSERT_NE(overview, nullptr);
    const FleetModel& fleet = window_->fleet();

    // Changes an overview figure and a peer figure together. Whichever of the two then moves on
    // screen shows which page the loop is serving.
    const auto setFigures = [&](int64_t witnesses, int64_t usedMs) {
        std::lock_guard lock(registryLock);
        nodeManagement.AllNetwork->L1->WitnessNode = witnesses;
        peer->POSTUsedTime = usedMs;
    };

    // On the overview: its texts follow; the fleet is not read.
    setFigures(3, 30);
    waitTicks();
    EXPECT_EQ(overview->witnessText()->text(), QStringLiteral("3"));
    EXPECT_EQ(fleet.ticks(), 0);

    // On the node page: the peer's card follows.
    choose("menuPeers");
    auto* page = qobject_cast<peerui::PeerListPage*>(window_->pageContainer()->page());
    ASSERT_NE(page, nullptr);
    const peerui::PeerCard* card = page->table()->find(peer->Index);
    ASSERT_NE(card, nullptr);
    waitTicks();
    // The figure is right-aligned in five columns before the unit: three spaces and "30", then
    // below two spaces and "120", so both texts are seven characters long.
    EXPECT_EQ(card->latency->text(), QStringLiteral("   30ms"));
    EXPECT_EQ(card->latency->colour(), colours::Green);
    EXPECT_EQ(card->blockHeight->text(), QStringLiteral("100"));
    EXPECT_EQ(card->blockHeight->colour(), colours::Blue);
    setFigures(4, 120);
    waitTicks();
    EXPECT_EQ(card->latency->text(), QStringLiteral("  120ms"));
    EXPECT_EQ(card->latency->colour(), colours::Yellow);
    // The menu on screen keeps the fleet served.
    window_->menuButton()->click();
    // Counted after the menu has opened, so the increase cannot come from ticks made while the
    // node page was still shown.
    long ticks = fleet.ticks();
    waitTicks();
    EXPECT_GT(fleet.ticks(), ticks);

    // On the group page nothing is refreshed.
    choose("menuGroups");
    ticks = fleet.ticks();
    setFigures(5, 700);
    waitTicks();
    EXPECT_EQ(fleet.ticks(), ticks);
    EXPECT_GE(UIUsedTime.load(), 0.0);

    // Back home: a rebuilt page with new texts, refreshed at once.
    choose("menuHome");
    auto* rebuilt = qobject_cast<OverviewPage*>(window_->pageContainer()->page());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, overview);
    // The 5 was written while the group page was up, and no waitTicks stands between the choice
    // and this check, so the new page has to take its figures without waiting for a later tick.
    EXPECT_EQ(rebuilt->witnessText()->text(), QStringLiteral("5"));
    setFigures(6, 700);
    waitTicks();
    EXPECT_EQ(rebuilt->witnessText()->text(), QStringLiteral("6"));
    EXPECT_EQ(fleet.ticks(), ticks);
}

TEST_F(MainWindowTest, CancellingTheRunContextClosesTheWindow) {
    // The spy must be connected before the stop is requested, or the signal could be missed.
    QSignalSpy closed(window_.get(), &MainWindow::closed);
    ASSERT_TRUE(window_->isVisible());
    // Stop callbacks run on the thread that requests the stop, and widgets may be touched only on
    // the GUI thread. Asking from a second thread therefore covers the hand-over, and WaitUntil
    // gives the window time to act on it.
    std::thread canceller([this] { context_.request_stop(); });
    canceller.join();
    EXPECT_TRUE(WaitUntil([&] { return !window_->isVisible(); }));
    EXPECT_EQ(closed.count(), 1);
    // The refresh loop stops with the window.
    const long ticks = window_->refreshTicks();
    // qWait keeps processing events, so a refresh still scheduled would get its chance to raise
    // the count.
    QTest::qWait(1200);
    EXPECT_EQ(window_->refreshTicks(), ticks);
}

// Without a system tray (the offscreen platform has none) closing the window ends the console even with the
// close_to_tray option on, and the option's switch says why it is off; the tray's menu is still made.
TEST_F(MainWindowTest, WithoutATrayClosingQuitsWhateverTheCloseToTrayOption) {
    ASSERT_FALSE(window_->tray()->shown());
    ASSERT_TRUE(SetCloseToTray(true));
    window_->menuButton()->click();
    auto* option = window_->pageContainer()->page()->findChild<QCheckBox*>(QStringLiteral("closeToTray"));
    ASSERT_NE(option, nullptr);
    EXPECT_TRUE(option->isChecked());
    EXPECT_FALSE(option->isEnabled());
    EXPECT_EQ(option->toolTip(), QStringLiteral("桌面没有系统托盘：关闭窗口即退出"));
    QSignalSpy closed(window_.get(), &MainWindow::closed);
    window_->close();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(closed.count(), 1);
}

}  // namespace
}  // namespace stakeboard::ui
