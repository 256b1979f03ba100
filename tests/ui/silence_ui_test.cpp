// Silences and balance floors in the window: a card's silence menu (its bell and a right click), the note
// dialog and the card's mark; the warning colour of a balance below its group's floor; the group page's
// silence and the group dialogs' floor; real widgets on the offscreen platform, saves through the save queue.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <mutex>

#include "core/group_operations.h"
#include "core/notice_keys.h"
#include "core/notice_settings.h"
#include "peer_page_fixture.h"
#include "ui/custom_theme.h"
#include "ui/dialogs/silence_dialogs.h"
#include "ui/pages/group_page.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/text_object.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;

// The visible silence menu, once it popped up.
QMenu* shownMenu() {
    // Polls the top-level widgets, because the popup may not be on screen yet when the click
    // returns. A menu counts only if its name matches and it is visible, so one still open from an
    // earlier step would match at once; the tests hide each menu when they are done with it. If
    // the wait runs out the result is null, which callers check with ASSERT_NE.
    QMenu* found = nullptr;
    WaitUntil([&found] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("silenceMenu") && widget->isVisible()) {
                found = qobject_cast<QMenu*>(widget);
            }
        }
        return found != nullptr;
    });
    return found;
}

// Entries are matched by their exact shown text, so rewording one in the menu has to be followed
// here. A missing entry is recorded with ADD_FAILURE, which fails the test without ending it, and
// gives null.
QAction* actionOf(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
}

// Copies the silence while registryLock is held and returns the copy, so the checks that follow
// run with the lock released.
std::optional<Silence> silenceOf(const std::shared_ptr<Peer>& peer) {
    std::lock_guard lock(registryLock);
    return peer->Silenced;
}

TEST(SilenceEndTest, LengthsEndAnHourOrFourOnTomorrowAtEightLocalOrNever) {
    // A fixed offset of 28800 seconds keeps the expected times the same on a machine in another
    // time zone or with daylight saving.
    const QTimeZone shanghai(8 * 3600);
    const QDateTime evening(QDate(2027, 1, 3), QTime(21, 30), shanghai);
    const int64_t start = evening.toSecsSinceEpoch();
    EXPECT_EQ(SilenceEndFor(SilenceLength::OneHour, evening), start + 3600);
    EXPECT_EQ(SilenceEndFor(SilenceLength::FourHours, evening), start + 4 * 3600);
    // 08:00 of 4 January in UTC+8 is 00:00 UTC.
    EXPECT_EQ(SilenceEndFor(SilenceLength::UntilTomorrowMorning, evening), *ParseUtcTime("2027-01-04T00:00:00Z"));
    // "Tomorrow" goes by the calendar day: at 00:05 on 4 January the silence ends at 08:00 on 5
    // January, 31 hours 55 minutes later, not at the 08:00 coming up the same morning.
    const QDateTime justAfterMidnight(QDate(2027, 1, 4), QTime(0, 5), shanghai);
    EXPECT_EQ(SilenceEndFor(SilenceLength::UntilTomorrowMorning, justAfterMidnight),
              *ParseUtcTime("2027-01-05T00:00:00Z"));
    // No value means a silence without an end, which the mark's text words as lasting until it is
    // lifted.
    EXPECT_EQ(SilenceEndFor(SilenceLength::UntilLifted, evening), std::nullopt);
    EXPECT_EQ(SilenceMarkText(Silence{std::nullopt, "升级<b>中</b>"}),
              QStringLiteral("静默中，直到解除 · 升级<b>中</b>"));
}

// Adds nothing to the page fixture; it only gives these tests a suite name of their own.
class SilenceCardTest : public test::PeerPageTest {};

// Follows one silence from the menu through the dialog and the save queue into the registry and
// the file, then back to the card's mark, and lifts it again by the other way into the menu. The
// second peer is never silenced and shows that the mark stays with its own card.
TEST_F(SilenceCardTest, BellAndRightClickOpenTheMenuTheDialogSavesAndTheMarkFollows) {
    auto peer = addPeer("升级节点", "127.0.0.1:1001");
    addPeer("其他", "127.0.0.1:1002");
    build();
    const peerui::PeerCard& card = cardOf("127.0.0.1:1001");
    EXPECT_FALSE(card.silence->isVisible());
    EXPECT_EQ(card.silenceMenu->accessibleName(), QStringLiteral("静默：升级节点"));
    EXPECT_EQ(card.silenceMenu->toolTip(), QStringLiteral("静默"));
    // The policy is a set of bits, so masking accepts a wider one such as Qt::StrongFocus and
    // refuses Qt::ClickFocus, which would leave the bell out of the keyboard's reach.
    EXPECT_EQ(card.silenceMenu->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

    card.silenceMenu->click();
    QMenu* menu = shownMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(actionOf(menu, QStringLiteral("解除静默"))->isEnabled());  // nothing to lift yet
    actionOf(menu, QStringLiteral("静默 4 小时"))->trigger();
    // trigger() runs the entry without closing the popup as a mouse click would. Left open, this
    // menu could be taken for the one the right click opens later.
    menu->hide();
    auto* dialog = test::FindTopLevel<FormDialog>(QStringLiteral("silenceDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("静默：升级节点"));
    auto* note = dialog->findChild<QLineEdit*>(QStringLiteral("silenceNote"));
    EXPECT_EQ(note->accessibleName(), QStringLiteral("备注"));
    // The note holds an ampersand, which Qt can read as a shortcut marker, and "%1", which
    // QString::arg would replace. Both must reach the registry, the file and the mark as typed.
    note->setText(QStringLiteral("机房&搬迁 %1"));
    // Taken just before confirming, this bounds the end from below: it must lie between this time
    // plus 14400 seconds and the time of the check plus 14400, however long the save takes.
    const int64_t before = NowUnixSeconds();
    dialog->confirmButton()->click();
    // Confirming hands the change to the save queue, so it has to settle before the registry and
    // the file are read.
    test::SettleSaves();
    const std::optional<Silence> saved = silenceOf(peer);
    ASSERT_TRUE(saved.has_value());
    ASSERT_TRUE(saved->Until.has_value());
    EXPECT_GE(*saved->Until, before + 4 * 3600);
    EXPECT_LE(*saved->Until, NowUnixSeconds() + 4 * 3600);
    EXPECT_EQ(saved->Note, "机房&搬迁 %1");
    EXPECT_NE(test::ReadTextFile(configFile()).find("note: \"机房&搬迁 %1\""), std::string::npos);
    // The card is read after a tick, which refreshes it from the registry.
    tick();
    EXPECT_TRUE(card.silence->isVisible());
    EXPECT_EQ(card.silence->text(), SilenceMarkText(*saved));
    EXPECT_TRUE(card.silence->text().endsWith(QStringLiteral(" · 机房&搬迁 %1"))) << card.silence->text().toStdString();
    EXPECT_EQ(card.silence->colour(), CustomTheme::Color(QStringLiteral("disabled")));

    // A right click on the card opens the same menu; lifting clears the mark.
    emit card.card->customContextMenuRequested(QPoint(5, 5));
    menu = shownMenu();
    ASSERT_NE(menu, nullptr);
    QAction* lift = actionOf(menu, QStringLiteral("解除静默"));
    // The same entry was disabled while the peer had no silence, so its state follows the registry
    // each time the menu opens.
    EXPECT_TRUE(lift->isEnabled());
    lift->trigger();
    menu->hide();
    test::SettleSaves();
    EXPECT_FALSE(silenceOf(peer).has_value());
    tick();
    EXPECT_FALSE(card.silence->isVisible());
    EXPECT_FALSE(cardOf("127.0.0.1:1002").silence->isVisible());
}

// The group's floor and silence are put straight into the registry, without the dialogs, so this
// test covers only how the cards show them.
TEST_F(SilenceCardTest, GroupSilenceMarksItsCardsAndALowBalanceTakesTheWarningColour) {
    addGroup("主网", true);
    auto poor = addPeer("钱包", "127.0.0.1:1001", "主网", true);
    auto rich = addPeer("富", "127.0.0.1:1002", "主网", true);
    {
        std::lock_guard lock(registryLock);
        // The floor is kept in whole units of 100,000,000 to the coin, while a peer's balance is a
        // number of coins. 9.99999999 coins are 999,999,999 units, one below the floor; 10.0 coins
        // equal it and must not be marked.
        nodeManagement.PeerGroup.back()->BalanceFloor = 1'000'000'000;  // 10 coins
        nodeManagement.PeerGroup.back()->Silenced = Silence{std::nullopt, "全组维护"};
        for (const auto& [peer, coins] : {std::pair{poor, 9.99999999}, std::pair{rich, 10.0}}) {
            // Both peers get the same online state and update time, so the balance alone decides
            // the colour.
            peer->PeerData->Online = true;
            peer->PeerData->UpdatedAt = 1;
            peer->PeerData->TotalBalance = coins;
        }
    }
    build();
    tick();
    const QColor warning = CustomTheme::Color(QStringLiteral("warning"));
    EXPECT_EQ(cardOf("127.0.0.1:1001").totalBalance->palette().color(QPalette::WindowText), warning);
    EXPECT_NE(cardOf("127.0.0.1:1002").totalBalance->palette().color(QPalette::WindowText), warning);
    // Neither peer has a silence of its own; the mark's text, note included, comes from their
    // group.
    for (const char* index : {"127.0.0.1:1001", "127.0.0.1:1002"}) {
        EXPECT_EQ(cardOf(index).silence->text(), QStringLiteral("静默中，直到解除 · 全组维护")) << index;
    }
    {
        // The lock is held only for the change and released before the tick. With 12 coins the
        // balance is above the floor of 10, so the refresh must take the warning colour away
        // again.
        std::lock_guard lock(registryLock);
        poor->PeerData->TotalBalance = 12;
    }
    tick();
    EXPECT_NE(cardOf("127.0.0.1:1001").totalBalance->palette().color(QPalette::WindowText), warning);
}

// Shows a group page in a host window with one added group. The group is added before the page is
// made, so the list has its row from the start.
class GroupSilenceTest : public test::UiTest {
protected:
    void SetUp() override {
        test::UiTest::SetUp();
        ASSERT_TRUE(PeerGroupAdd("矿池"));
        host_.resize(600, 700);
        host_.show();
        // The host is the page's Qt parent and deletes it, so the fixture keeps a plain pointer
        // and never frees it.
        page_ = new GroupPage(&host_);
        page_->setParent(&host_);
        page_->show();
    }
    QWidget host_;
    GroupPage* page_ = nullptr;
};

TEST_F(GroupSilenceTest, GroupIsSilencedFromItsRowAndItsFloorSetInTheEditDialog) {
    GroupList* list = page_->list();
    // Row 0 is the group that is there without being added; row 1 is the one from SetUp, as its
    // button's accessible name confirms.
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->silenceButton(1)->accessibleName(), QStringLiteral("静默：矿池"));
    EXPECT_FALSE(list->markLabel(1)->isVisible());
    list->silenceButton(1)->click();
    QMenu* menu = shownMenu();
    ASSERT_NE(menu, nullptr);
    actionOf(menu, QStringLiteral("静默直到解除"))->trigger();
    menu->hide();
    auto* dialog = test::FindTopLevel<FormDialog>(QStringLiteral("silenceDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("silenceEnd"))->text(), QStringLiteral("直到解除"));
    dialog->confirmButton()->click();
    test::SettleSaves();
    // There is no tick here: the row's mark must be up to date once the save has settled.
    EXPECT_EQ(list->markLabel(1)->text(), QStringLiteral("静默中，直到解除"));
    EXPECT_EQ(list->markLabel(1)->textFormat(), Qt::PlainText);

    list->editButton(1)->click();
    auto* edit = test::FindTopLevel<FormDialog>(QStringLiteral("editGroupDialog"));
    ASSERT_NE(edit, nullptr);
    auto* floor = edit->findChild<QLineEdit*>(QStringLiteral("balanceFloor"));
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->accessibleName(), QStringLiteral("余额下限（币）"));
    EXPECT_TRUE(floor->text().isEmpty());
    // One input for each kind of refusal: a negative amount, one finer than the smallest unit
    // (0.000000001 coins is a tenth of a unit) and one that is no number. Each must disable the
    // confirm button.
    for (const char* refused : {"-1", "0.000000001", "abc"}) {
        floor->setText(QString::fromUtf8(refused));
        EXPECT_FALSE(edit->confirmButton()->isEnabled()) << refused;
    }
    floor->setText(QStringLiteral("12.5"));
    ASSERT_TRUE(edit->confirmButton()->isEnabled());
    edit->confirmButton()->click();
    test::SettleSaves();
    EXPECT_EQ(list->markLabel(1)->text(), QStringLiteral("静默中，直到解除 · 余额下限 12.5"));
    const std::string file = test::ReadTextFile(configFile());
    // A silence with neither end nor note is written as an empty map, so the key's presence alone
    // says the group is silenced. The floor is written in coins, not in units. Searching for the
    // whole block also fixes the order of the keys.
    EXPECT_NE(file.find("  - name: \"矿池\"\n    show: true\n    silence: {}\n    balance_floor: 12.5\n"),
              std::string::npos)
        << file;

    // Emptied, the floor goes; the silence is lifted from the menu.
    list->editButton(1)->click();
    edit = test::FindTopLevel<FormDialog>(QStringLiteral("editGroupDialog"));
    ASSERT_NE(edit, nullptr);
    // An empty entry is valid and means no floor, unlike the refused texts above.
    edit->findChild<QLineEdit*>(QStringLiteral("balanceFloor"))->clear();
    edit->confirmButton()->click();
    test::SettleSaves();
    list->silenceButton(1)->click();
    menu = shownMenu();
    ASSERT_NE(menu, nullptr);
    actionOf(menu, QStringLiteral("解除静默"))->trigger();
    menu->hide();
    test::SettleSaves();
    EXPECT_FALSE(list->markLabel(1)->isVisible());
    // Unset values leave no key behind. The search covers the whole file, so no other entry may
    // carry one either.
    EXPECT_EQ(test::ReadTextFile(configFile()).find("balance_floor"), std::string::npos);
    EXPECT_EQ(test::ReadTextFile(configFile()).find("silence"), std::string::npos);
}

}  // namespace
}  // namespace stakeboard::ui
