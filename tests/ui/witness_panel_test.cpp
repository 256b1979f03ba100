/*
 * Tests the panel that deposits for a witness or withdraws that deposit. The address's role
 * decides which of the two operations is offered first and which is refused, and the chosen
 * operation decides the rows of the form. The first two tests check this on the form alone; the
 * last one confirms both operations against a test node and compares the exact request bodies.
 * Roles are changed through setRole while a panel is open, because the panel must judge by the
 * current role and not by the one it was built with.
 */
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/panels/witness_panel.h"
#include "ui/widgets/select.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using panels::WitnessPanel;
using test::WaitUntil;

// These two texts are both the options of the type select and the values its selection is compared
// with.
const QString Deposit = QStringLiteral("质押");
const QString Withdraw = QStringLiteral("取消质押");

class WitnessPanelTest : public test::DetailPageTest {};

// Of the cases here, type 1 alone starts with the withdrawal. Each of the others starts with the
// deposit, including type 0 at index 5.
TEST_F(WitnessPanelTest, TheRoleDecidesTheFirstOperationAndItsRows) {
    struct Case {
        int64_t peerType;
        int64_t index;
        QString chosen;
    };
    // The form tells the operations apart by its rows: a deposit has six, and a withdrawal four,
    // without the witness name and the reward ratio.
    const QStringList depositRows{
        QStringLiteral("类型"),         QStringLiteral("见证人名称"),        QStringLiteral("质押金额"),
        QStringLiteral("燃料费(Vorn)"), QStringLiteral("奖励分配比例( 0%)"), QStringLiteral("密码")};
    const QStringList withdrawRows{QStringLiteral("类型"), QStringLiteral("取消质押金额"),
                                   QStringLiteral("燃料费(Vorn)"), QStringLiteral("密码")};
    for (const Case& c : {Case{1, 0, Withdraw}, Case{2, 0, Deposit}, Case{3, 0, Deposit}, Case{4, 0, Deposit},
                          Case{0, 0, Deposit}, Case{0, 5, Deposit}}) {
        auto* panel = panelFor<WitnessPanel>("127.0.0.1:1401", c.peerType, c.index);
        EXPECT_EQ(panel->typeSelect()->selected(), c.chosen) << c.peerType;
        EXPECT_EQ(panel->form()->labels(), c.chosen == Deposit ? depositRows : withdrawRows) << c.peerType;
        EXPECT_EQ(panel->amount()->text(), QStringLiteral("10000"));
        EXPECT_EQ(panel->gas()->text(), QStringLiteral("0.1"));
        EXPECT_EQ(panel->typeSelect()->accessibleName(), QStringLiteral("类型"));
        EXPECT_EQ(panel->confirmButton()->text(), QStringLiteral("确认"));
        // Each case removes its panel so that the next one is built fresh for its own role.
        delete panel;
    }
}

// A refusal has to leave the form as it was: the select returns to the former choice, the rows
// stay, and a typed password survives. A choice that is accepted empties the password.
TEST_F(WitnessPanelTest, ARefusedChoiceSnapsBackWithItsNotice) {
    auto* witness = panelFor<WitnessPanel>("127.0.0.1:1402", 1);
    witness->typeSelect()->setSelected(Deposit);
    EXPECT_EQ(witness->typeSelect()->selected(), Withdraw);
    EXPECT_EQ(witness->form()->rowCount(), 4);
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("已是见证人身份无法质押！"));

    auto* plain = panelFor<WitnessPanel>("127.0.0.1:1403", 4);
    plain->password()->setText(QStringLiteral("pw"));
    plain->typeSelect()->setSelected(Withdraw);
    EXPECT_EQ(plain->typeSelect()->selected(), Deposit);
    EXPECT_EQ(plain->form()->rowCount(), 6);
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("不是见证人身份无法取消质押！"));
    EXPECT_EQ(plain->password()->text(), QStringLiteral("pw"));
    // The address became a witness meanwhile: the withdrawal is allowed now, and empties the password.
    setRole(peer_, 1);
    plain->typeSelect()->setSelected(Withdraw);
    EXPECT_EQ(plain->form()->rowCount(), 4);
    EXPECT_TRUE(plain->password()->text().isEmpty());
}

TEST_F(WitnessPanelTest, DepositAndWithdrawalSendTheNodesFigures) {
    test::WalletNode node;
    auto* panel = panelFor<WitnessPanel>(node.endpoint(), 4);
    EXPECT_EQ(panel->payload()->accessibleName(), QStringLiteral("见证人名称"));
    panel->payload()->setText(QStringLiteral("见证人甲"));
    panel->rate()->setValue(5);
    // The percentage is padded to three places, so 5 takes two leading spaces and 100 takes none.
    EXPECT_EQ(panel->form()->labels().at(4), QStringLiteral("奖励分配比例(  5%)"));
    EXPECT_EQ(panel->rate()->accessibleName(), QStringLiteral("奖励分配比例(  5%)"));
    panel->rate()->setValue(100);
    EXPECT_EQ(panel->form()->labels().at(4), QStringLiteral("奖励分配比例(100%)"));
    panel->rate()->setValue(5);
    panel->password()->setText(QStringLiteral("pw"));
    panel->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !panel->tip()->text().isEmpty(); }));
    // Amounts leave in base units, 100,000,000 to the coin: the default 10000 coins become
    // 1000000000000, and the fee of 0.1 becomes 10000000.
    EXPECT_EQ(node.bodies("depositin"),
              std::vector<std::string>{R"({"method":"depositin","params":{"amount":1000000000000,"gas":10000000,)"
                                       R"("payload":"见证人甲","pwd":"pw","rate":5}})"});
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("操作成功"));
    EXPECT_EQ(panel->tip()->colour(), panels::SuccessColour());
    EXPECT_TRUE(panel->password()->text().isEmpty());

    // Not a witness yet by the node's word: confirming the deposit on a witness snaps back and sends nothing.
    setRole(peer_, 1);
    panel->confirmButton()->click();
    EXPECT_EQ(panel->typeSelect()->selected(), Withdraw);
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("已是见证人身份无法质押！"));

    // A fee that is no number is refused; a fee of 0 goes out; the node's refusal shows in red.
    panel->gas()->setText(QStringLiteral("abc"));
    panel->confirmButton()->click();
    // This is checked without a wait, since the text is refused before anything is sent.
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("\"abc\" 不是有效的数字"));
    EXPECT_EQ(panel->tip()->colour(), panels::FailureColour());
    node.setReply("depositout", R"({"code":5003,"message":"address is not a witness"})");
    panel->gas()->setText(QStringLiteral("0"));
    panel->password()->setText(QStringLiteral("pw"));
    panel->confirmButton()->click();
    // The wait relies on the click having emptied the tip about "abc"; a tip that is there now
    // belongs to the node's reply.
    ASSERT_TRUE(WaitUntil([&] { return !panel->tip()->text().isEmpty(); }));
    // The witness field goes out empty, and the name and the rate are absent, because a withdrawal
    // has no rows for them.
    EXPECT_EQ(node.bodies("depositout"),
              std::vector<std::string>{R"({"method":"depositout","params":{"amount":1000000000000,"gas":0,)"
                                       R"("pwd":"pw","witness":""}})"});
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("address is not a witness"));
    // After a failure the password stays for another try, whereas the successful deposit emptied
    // it.
    EXPECT_EQ(panel->password()->text(), QStringLiteral("pw"));
    // Still one deposit request, which shows that the confirm that snapped back never reached the
    // node.
    EXPECT_EQ(node.bodies("depositin").size(), 1u);
}

}  // namespace
}  // namespace stakeboard::ui
