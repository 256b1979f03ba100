/*
 * Drives the wallet page of one node through its widgets and checks what the operator would see.
 * Each test builds a peer with its wallet rows written inline and opens the page before touching
 * any widget; after that it chooses an address, clicks a button or calls tick(). A choice changes
 * the address label and the list of sections at once, while balances and the role text are read
 * after a tick. The peer's wallet is shared state: setWallet replaces it under the open page,
 * whose address options stay as they were until the next tick. The new-address tests also run a
 * WalletNode, which records requests and gives the replies set on it.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ui/panels/transfer_panel.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/text_object.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using test::TestAddress;
using test::WaitUntil;

// These titles serve both as the expected text and as the key by which section() finds a panel.
// The lists compared with sectionTitles() are ordered, so a section in the wrong place fails as
// surely as one left out.
const QString Transfer = QStringLiteral("转账");
const QString Witness = QStringLiteral("见证人");
const QString Community = QStringLiteral("社区节点");
const QString Light = QStringLiteral("轻节点");
const QString Names = QStringLiteral("域名(身份标识)");
const QString MultSign = QStringLiteral("多签账户");

class DetailPage : public test::DetailPageTest {};

TEST_F(DetailPage, OpensFromTheCardWithTheFigures) {
    // A row reads name, address, index, role number and, where given, balance. "AAA" has index 0,
    // role 1 (witness) and 2.5 available. The second row has no name, so its option below is the
    // bare address, without the three spaces that join a name to one.
    auto peer = walletPeer("127.0.0.1:1101", {{"主账户", "AAA", 0, 1, 2.5}, {"", "BBB", 1, 4, 0}});
    ASSERT_NE(openPage(peer), nullptr);
    EXPECT_EQ(page_->objectName(), QStringLiteral("detailPage"));
    EXPECT_EQ(child<TextObject>("selectedPeerText")->text(), QStringLiteral("节点: 节点"));
    EXPECT_EQ(child<TextObject>("selectedPeerGroupText")->text(), QStringLiteral("分组: 默认分组"));
    EXPECT_EQ(child<TextObject>("selectedPeerAddrText")->text(), QStringLiteral("地址: 127.0.0.1:1101"));
    EXPECT_EQ(child<QLabel>("addrText")->text(), QStringLiteral("地址:"));
    EXPECT_EQ(addressSelect()->options(), (QStringList{QStringLiteral("主账户   AAA"), QStringLiteral("BBB")}));
    // With nothing chosen the label above carries no index either: "地址:" and not "地址(0):".
    EXPECT_EQ(addressSelect()->selectedIndex(), -1);
    // Before any choice: all six sections, closed.
    EXPECT_EQ(sectionTitles(), (QStringList{Transfer, Witness, Community, Light, Names, MultSign}));
    for (int i = 0; i < accordion()->count(); ++i) {
        EXPECT_FALSE(accordion()->isOpen(i));
    }
}

TEST_F(DetailPage, FirstTickChoosesTheFirstAddressAndLaterTicksKeepTheChoice) {
    auto peer = walletPeer("127.0.0.1:1102", {{"主账户", "AAA", 0, 1, 2.5}, {"", "BBB", 1, 3, 7}});
    ASSERT_NE(openPage(peer), nullptr);
    // This tick makes the choice, as no option was selected before it. AAA has role 1, so the six
    // sections shrink to four, with Witness the one role section left.
    tick();
    EXPECT_EQ(addressSelect()->selected(), QStringLiteral("主账户   AAA"));
    EXPECT_EQ(defaultAddress(peer), "AAA");
    EXPECT_EQ(child<QLabel>("addrText")->text(), QStringLiteral("地址(0):"));
    EXPECT_EQ(sectionTitles(), (QStringList{Transfer, Witness, Names, MultSign}));
    EXPECT_EQ(child<TextObject>("AddrTypeText")->text(), QStringLiteral("见证人"));
    EXPECT_EQ(child<TextObject>("balanceText")->text(), QStringLiteral("可用余额: 2.5"));
    EXPECT_EQ(child<TextObject>("depositBalanceText")->text(), QStringLiteral("质押金额: 10000"));

    // The operator picks the light node; the ticks after it keep that choice and its figures.
    auto* oldTransfer = section<panels::TransferPanel>(Transfer);
    // The two checks after this line run before any tick, so the choice itself must rebuild the
    // sections. The old transfer panel has been replaced by then: oldTransfer is good for
    // comparing addresses only and must not be dereferenced.
    addressSelect()->setSelected(QStringLiteral("BBB"));
    EXPECT_EQ(sectionTitles(), (QStringList{Transfer, Light, Names, MultSign}));
    EXPECT_NE(section<panels::TransferPanel>(Transfer), oldTransfer);
    // A tick that fell back to the first address would bring back index 0 and balance 2.5; BBB
    // keeps index 1 and 7.
    tick();
    tick();
    EXPECT_EQ(addressSelect()->selected(), QStringLiteral("BBB"));
    EXPECT_EQ(child<QLabel>("addrText")->text(), QStringLiteral("地址(1):"));
    EXPECT_EQ(child<TextObject>("balanceText")->text(), QStringLiteral("可用余额: 7"));
    EXPECT_EQ(child<TextObject>("AddrTypeText")->text(), QStringLiteral("轻节点"));
    // The recipient list of the newest transfer panel leaves the chosen address out.
    EXPECT_EQ(section<panels::TransferPanel>(Transfer)->recipient()->options(),
              QStringList{QStringLiteral("主账户   AAA")});
}

TEST_F(DetailPage, SectionsFollowTheRoleOfTheChosenAddress) {
    struct Case {
        const char* label;
        QStringList sections;
        const char* addrText;
        const char* role;
    };
    // Roles 1, 2 and 3 leave one role section each; 4 and 0 both count as ordinary. Whether an
    // ordinary address is offered Witness depends on its index number, not its place in the list:
    // "o" is the fourth row but has index 0 and gets six sections, while "p" with index 4 gets
    // five.
    auto peer = walletPeer(
        "127.0.0.1:1103",
        {{"w", "W", 0, 1}, {"c", "C", 1, 2}, {"l", "L", 2, 3}, {"o", "O", 0, 4}, {"p", "P", 4, 4}, {"x", "X", 5, 0}});
    ASSERT_NE(openPage(peer), nullptr);
    const Case cases[] = {
        {"w   W", {Transfer, Witness, Names, MultSign}, "地址(0):", "见证人"},
        {"c   C", {Transfer, Community, Names, MultSign}, "地址(1):", "社区节点"},
        {"l   L", {Transfer, Light, Names, MultSign}, "地址(2):", "轻节点"},
        // An ordinary address: the wallet's first one may also become a witness.
        {"o   O", {Transfer, Witness, Community, Light, Names, MultSign}, "地址(0):", "普通地址"},
        {"p   P", {Transfer, Community, Light, Names, MultSign}, "地址(4):", "普通地址"},
        {"x   X", {Transfer, Community, Light, Names, MultSign}, "地址(5):", "普通地址"},
    };
    for (const Case& c : cases) {
        addressSelect()->setSelected(QString::fromUtf8(c.label));
        EXPECT_EQ(sectionTitles(), c.sections) << c.label;
        EXPECT_EQ(child<QLabel>("addrText")->text(), QString::fromUtf8(c.addrText)) << c.label;
        // The sections and the label were checked before this tick, so they must come from the
        // choice alone; the role text is read after it.
        tick();
        EXPECT_EQ(child<TextObject>("AddrTypeText")->text(), QString::fromUtf8(c.role)) << c.label;
        for (int i = 0; i < accordion()->count(); ++i) {
            EXPECT_FALSE(accordion()->isOpen(i)) << c.label;
        }
    }

    // Options dating from an earlier poll: a position past the current list gives the placeholder record.
    setWallet(peer, {{"w", "W", 0, 1}});
    // No tick has run since setWallet, so "c   C" is still on offer at position 1 while the wallet
    // holds a single row. The placeholder has index 0 and is treated as an ordinary address, hence
    // the same six sections as "o" above.
    addressSelect()->setSelected(QStringLiteral("c   C"));
    EXPECT_EQ(defaultAddress(peer), "unkown");
    EXPECT_EQ(child<QLabel>("addrText")->text(), QStringLiteral("地址(0):"));
    EXPECT_EQ(sectionTitles(), (QStringList{Transfer, Witness, Community, Light, Names, MultSign}));
}

TEST_F(DetailPage, AChoiceLostAndMadeAgainRunsTheChangeHandler) {
    auto peer = walletPeer("127.0.0.1:1104", {{"a", "A", 0, 4}, {"b", "B", 1, 4}});
    ASSERT_NE(openPage(peer), nullptr);
    tick();
    ASSERT_EQ(child<QLabel>("addrText")->text(), QStringLiteral("地址(0):"));
    // A leaves the wallet: the chosen address is gone (no other takes its place by position), and the choice
    // no longer stands among the options.
    setWallet(peer, {{"b", "B", 1, 4}, {"c", "C", 2, 4}});
    // Position 0, where A stood, now holds B. Falling back on the position would silently switch
    // the operator to another address.
    tick();
    EXPECT_EQ(defaultAddress(peer), "unkown");
    EXPECT_EQ(addressSelect()->selectedIndex(), -1);
    // A comes back first: choosing it again must run the handler, which shows its new index.
    setWallet(peer, {{"a", "A", 7, 1}, {"b", "B", 1, 4}});
    // The option chosen here reads "a   A", the same text as before the loss, so it counts as a
    // change only because the lost choice was cleared. The new index 7 and role 1 make a skipped
    // handler visible: the label would still say 0 and the sections would not narrow to Witness.
    tick();
    EXPECT_EQ(defaultAddress(peer), "A");
    EXPECT_EQ(child<QLabel>("addrText")->text(), QStringLiteral("地址(7):"));
    EXPECT_EQ(sectionTitles(), (QStringList{Transfer, Witness, Names, MultSign}));
}

TEST_F(DetailPage, InactivePeerShowsNoSectionsAndGetsNoAutomaticChoice) {
    // The final false makes the peer inactive.
    auto peer = walletPeer("127.0.0.1:1105", {{"a", "A", 0, 1, 3}, {"b", "B", 1, 4, 5}}, false);
    ASSERT_NE(openPage(peer), nullptr);
    // isHidden() tells whether the widget itself was hidden. isVisible() would also be false when
    // just a parent is not shown, and so would prove less.
    EXPECT_TRUE(accordion()->isHidden());
    tick();
    EXPECT_EQ(addressSelect()->selectedIndex(), -1);
    // The operator may still choose; the hidden sections follow.
    addressSelect()->setSelected(QStringLiteral("b   B"));
    EXPECT_EQ(child<QLabel>("addrText")->text(), QStringLiteral("地址(1):"));
    EXPECT_EQ(sectionTitles(), (QStringList{Transfer, Community, Light, Names, MultSign}));
    EXPECT_TRUE(accordion()->isHidden());
}

TEST_F(DetailPage, CopyPutsTheDefaultAddressOnTheClipboard) {
    auto peer = walletPeer("127.0.0.1:1106", {{"a", "A1", 0, 4}, {"b", "B1", 1, 4}});
    ASSERT_NE(openPage(peer), nullptr);
    // The second address is chosen so that copying the wallet's first one would fail. The
    // clipboard must hold the address alone, without the name shown in the option.
    addressSelect()->setSelected(QStringLiteral("b   B1"));
    child<QPushButton>("copyBtn")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("B1"));
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("复制成功！"));
}

TEST_F(DetailPage, NewAddressDialogSendsNameAndPasswordAndShowsTheOutcome) {
    test::WalletNode node;
    auto peer = walletPeer(node.endpoint(), {{"a", "A", 0, 4}, {"b", "B", 1, 4}, {"c", "C", 2, 4}});
    ASSERT_NE(openPage(peer), nullptr);
    child<QPushButton>("createAddrBtn")->click();
    auto* dialog = test::FindTopLevel<FormDialog>(QStringLiteral("newAddrDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("新建地址") + QString(45, QLatin1Char(' ')));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("name"));
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("password"));
    ASSERT_NE(name, nullptr);
    // The suggested number is one more than the wallet's count: three addresses give 4.
    EXPECT_EQ(name->text(), QStringLiteral("新地址4"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(name->accessibleName(), QStringLiteral("地址名称"));
    // Eleven characters, which is too long for a name; the confirm button is disabled while the
    // text is still in the field.
    name->setText(QStringLiteral("十一个字的地址名称太长"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    name->setText(QStringLiteral("新地址4"));
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    dialog->confirmButton()->click();
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("新建地址成功！"));
    // The body is compared as exact text, so key order and spacing count, and the password left
    // blank is sent as an empty string instead of being dropped.
    EXPECT_EQ(node.bodies("getnewaddress"),
              std::vector<std::string>{R"({"method":"getnewaddress","params":{"name":"新地址4","password":""}})"});

    node.setReply("getnewaddress", R"({"code":5006,"message":"wallet is full"})");
    child<QPushButton>("createAddrBtn")->click();
    // The second click opens a dialog of its own, so it is looked up again. It is confirmed
    // untouched, which relies on the suggested name and the empty password being valid as they
    // stand.
    dialog = test::FindTopLevel<FormDialog>(QStringLiteral("newAddrDialog"));
    ASSERT_NE(dialog, nullptr);
    dialog->confirmButton()->click();
    test::ExpectInformation(QStringLiteral("错误"), QStringLiteral("wallet is full"));
}

// The new address's name and password refuse control characters (the empty password stays allowed), and a
// node's refusal of a megabyte is cut at the dialogs' bound.
TEST_F(DetailPage, NewAddressRefusesControlCharactersAndCutsTheNodesRefusal) {
    test::WalletNode node;
    auto peer = walletPeer(node.endpoint(), {{"a", "A", 0, 4}});
    ASSERT_NE(openPage(peer), nullptr);
    child<QPushButton>("createAddrBtn")->click();
    auto* dialog = test::FindTopLevel<FormDialog>(QStringLiteral("newAddrDialog"));
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("name"));
    auto* password = dialog->findChild<QLineEdit*>(QStringLiteral("password"));
    ASSERT_TRUE(dialog->confirmButton()->isEnabled()) << "an empty password is allowed";
    // Line breaks at the end, a tab at the start and the delete character: none may be trimmed
    // away quietly. Each pass spoils one field while the other is valid, so the disabled button
    // can be blamed on that field; the name is restored at the end for the next pass's password
    // check.
    for (const QString& bad : {QStringLiteral("pw\r\n"), QStringLiteral("\tpw"), QStringLiteral("pw\x7F")}) {
        password->setText(bad);
        EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << bad.toStdString();
        EXPECT_EQ(dialog->errorText(password), QStringLiteral("不能包含控制字符"));
        name->setText(QStringLiteral("地址") + bad);
        password->setText(QString());
        EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << bad.toStdString();
        EXPECT_EQ(dialog->errorText(name), QStringLiteral("不能包含控制字符"));
        name->setText(QStringLiteral("地址"));
    }
    password->setText(QStringLiteral("p w<&>"));
    ASSERT_TRUE(dialog->confirmButton()->isEnabled());
    // The message is 3 + 1048576 + 4 = 1048583 bytes. The box must show the first 4096, which are
    // "<b>" and 4093 letters, followed by "...", with the tag as plain text. It is all ASCII, so
    // cutting by bytes here equals cutting by characters.
    const std::string refusal = "<b>" + std::string(1 << 20, 'r') + "</b>";
    node.setReply("getnewaddress", nlohmann::json{{"code", 5006}, {"message", refusal}}.dump());
    dialog->confirmButton()->click();
    test::ExpectInformation(QStringLiteral("错误"), QString::fromStdString(refusal.substr(0, 4096) + "..."));
}

TEST_F(DetailPage, BackReturnsToTheNodePageAndReopeningBuildsAnew) {
    auto peer = walletPeer("127.0.0.1:1107", {{"a", "A", 0, 4}});
    ASSERT_NE(openPage(peer), nullptr);
    // QPointer turns null when its widget is destroyed, whereas a plain pointer would be left
    // dangling and could not be tested.
    QPointer<QWidget> first(page_);
    auto* back = child<QPushButton>("backButton");
    EXPECT_EQ(back->text(), QStringLiteral("返回"));
    back->click();
    EXPECT_EQ(container_->page()->objectName(), QStringLiteral("peerListPage"));
    QTest::qWait(0);
    // A null receiver delivers the pending deferred deletions of all objects, so a page released
    // with deleteLater() is gone before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

}  // namespace
}  // namespace stakeboard::ui
