#include <QSignalSpy>
#include <QTest>

#include <mutex>
#include <stop_token>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/refresh_registry.h"
#include "ui/helpers/refresh_type.h"
#include "ui/main_window.h"
#include "ui/pages/page_container.h"
#include "ui/widgets/accordion.h"
#include "ui/widgets/button.h"
#include "ui/widgets/text_object.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;

class MainWindowTest : public test::UiTest {
protected:
    void SetUp() override {
        test::UiTest::SetUp();
        window_ = std::make_unique<MainWindow>(context_.get_token());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void TearDown() override {
        window_.reset();
        test::UiTest::TearDown();
    }

    QString pageName() const {
        QWidget* page = window_->pageContainer()->page();
        return page == nullptr ? QString() : page->objectName();
    }
    QString title() const { return window_->titleText()->text(); }

    // Opens the menu and presses the entry named `objectName`.
    void choose(const char* objectName) {
        window_->menuButton()->click();
        ASSERT_EQ(pageName(), QStringLiteral("menuPage"));
        auto* entry = window_->pageContainer()->page()->findChild<Button*>(QString::fromLatin1(objectName));
        ASSERT_NE(entry, nullptr);
        entry->click();
    }

    // Waits for two further ticks of the refresh loop, so that one whole tick ran after this call.
    void waitTicks() {
        const long start = window_->refreshTicks();
        ASSERT_TRUE(WaitUntil([&] { return window_->refreshTicks() >= start + 2; }));
    }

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
    EXPECT_EQ(CurrentRefresType(), QStringLiteral("全网数据"));

    Button* menu = window_->menuButton();
    EXPECT_EQ(menu->importance(), Importance::High);
    EXPECT_TRUE(menu->text().isEmpty());
    EXPECT_EQ(menu->toolTip(), QStringLiteral("菜单"));
    EXPECT_EQ(menu->accessibleName(), QStringLiteral("菜单"));

    // The loop refreshes the overview from the start.
    const auto texts = AllNetWorkRefreshObjectsV.Load();
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->L1_WitnessNodeText->text(), QStringLiteral("0"));
    {
        std::lock_guard lock(registryLock);
        nodeManagement.AllNetwork->L1->WitnessNode = 17;
    }
    waitTicks();
    EXPECT_EQ(texts->L1_WitnessNodeText->text(), QStringLiteral("17"));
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
    EXPECT_EQ(CurrentRefresType(), QStringLiteral("全网数据"));

    struct Step {
        const char* entry;
        const char* title;
        const char* page;
    };
    for (const Step& step : {Step{"menuPeers", "节点", "peerListPage"}, Step{"menuGroups", "分组", "groupPage"},
                             Step{"menuHome", "全网数据", "overviewPage"}, Step{"menuGroups", "分组", "groupPage"}}) {
        choose(step.entry);
        EXPECT_EQ(title(), QString::fromUtf8(step.title));
        EXPECT_EQ(CurrentRefresType(), QString::fromUtf8(step.title));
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
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(title(), QStringLiteral("分组"));
}

// A registered peer card beside the overview's texts: the loop serves whichever page RefresType names.
TEST_F(MainWindowTest, RefreshLoopServesOnlyThePageNamed) {
    auto peer = std::make_shared<Peer>();
    peer->Index = peer->Endpoint = "127.0.0.1:1";
    peer->Actived = true;
    peer->POSTUsedTime = 30;
    peer->PeerData->Online = true;
    peer->PeerData->BlockHeight = 100;
    peer->PeerData->HighestBlock = 105;
    {
        std::lock_guard lock(registryLock);
        nodeManagement.PeerList.push_back(peer);
        nodeManagement.PeerMap[peer->Index] = peer;
    }
    TextObject latency;
    TextObject height;
    PeerRefreshObjects row;
    row.PeerList_POSTUsedTime = &latency;
    row.PeerList_BlockHeight = &height;
    PeerRefreshObjectMap.Store(peer->Index, row);
    const auto overview = AllNetWorkRefreshObjectsV.Load();

    const auto setFigures = [&](int64_t witnesses, int64_t usedMs) {
        std::lock_guard lock(registryLock);
        nodeManagement.AllNetwork->L1->WitnessNode = witnesses;
        peer->POSTUsedTime = usedMs;
    };

    // On the overview: its texts follow, the peer's do not.
    setFigures(3, 30);
    waitTicks();
    EXPECT_EQ(overview->L1_WitnessNodeText->text(), QStringLiteral("3"));
    EXPECT_EQ(latency.text(), QString());

    // On the node page: the peer follows, overview texts (a probe registered in the page's place) do not.
    choose("menuPeers");
    TextObject probe;
    AllNetWorkRefreshObjects probeRecord;
    probeRecord.L1_WitnessNodeText = &probe;
    AllNetWorkRefreshObjectsV.Store(probeRecord);
    waitTicks();
    EXPECT_EQ(latency.text(), QStringLiteral("   30ms"));
    EXPECT_EQ(latency.colour(), colours::Green);
    EXPECT_EQ(height.text(), QStringLiteral("100"));
    EXPECT_EQ(height.colour(), colours::Blue);
    setFigures(4, 120);
    // The menu on screen keeps the node page served.
    window_->menuButton()->click();
    waitTicks();
    EXPECT_EQ(latency.text(), QStringLiteral("  120ms"));
    EXPECT_EQ(latency.colour(), colours::Yellow);
    EXPECT_EQ(probe.text(), QString());

    // On the group page nothing is refreshed.
    choose("menuGroups");
    setFigures(5, 700);
    waitTicks();
    EXPECT_EQ(latency.text(), QStringLiteral("  120ms"));
    EXPECT_EQ(probe.text(), QString());
    EXPECT_GE(UIUsedTime.load(), 0.0);

    // Back home: a rebuilt page with new texts, refreshed at once.
    choose("menuHome");
    const auto rebuilt = AllNetWorkRefreshObjectsV.Load();
    EXPECT_NE(rebuilt, overview);
    EXPECT_EQ(rebuilt->L1_WitnessNodeText->text(), QStringLiteral("5"));
    setFigures(6, 700);
    waitTicks();
    EXPECT_EQ(rebuilt->L1_WitnessNodeText->text(), QStringLiteral("6"));
    EXPECT_EQ(latency.text(), QStringLiteral("  120ms"));
}

TEST_F(MainWindowTest, CancellingTheRunContextClosesTheWindow) {
    QSignalSpy closed(window_.get(), &MainWindow::closed);
    ASSERT_TRUE(window_->isVisible());
    std::thread canceller([this] { context_.request_stop(); });
    canceller.join();
    EXPECT_TRUE(WaitUntil([&] { return !window_->isVisible(); }));
    EXPECT_EQ(closed.count(), 1);
    // The refresh loop stops with the window.
    const long ticks = window_->refreshTicks();
    QTest::qWait(1200);
    EXPECT_EQ(window_->refreshTicks(), ticks);
}

}  // namespace
}  // namespace stakeboard::ui
