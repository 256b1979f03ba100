/*
 * Drives CommunityPanel against a simulated node and checks what each role is shown, which
 * operations are refused, the exact JSON sent, and how failed or late answers are treated. A test
 * sets the node's replies by method name, opens the panel for a role and waits until its confirm
 * button is enabled, because the lookups finish asynchronously. It then acts through the widgets
 * and reads the labels or the request bodies the node recorded. Amounts in JSON are whole units,
 * 100000000 to one coin on screen.
 */
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ui/panels/community_panel.h"
#include "ui/widgets/select.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using panels::CommunityPanel;
using test::WaitUntil;

// The tests choose and compare operations by these texts, so they must equal the entries of the
// panel's type select.
const QString Deposit = QStringLiteral("质押");
const QString Withdraw = QStringLiteral("取消质押");
const QString Reward = QStringLiteral("提取奖励");
// The frozen reward of 150000000 units is the 1.5 expected on screen.
const std::string Detail = R"({"code":2000,"result":{"name":"社区甲","witness_addr":"W9","frozen_reward":150000000}})";

class CommunityPanelTest : public test::DetailPageTest {
protected:
    // An enabled confirm button is the sign that a lookup has ended, whether it succeeded or
    // failed.
    static bool settled(CommunityPanel* panel) { return panel->confirmButton()->isEnabled(); }
};

// Roles 1, 3, 4 and 0 start with the deposit and get their witness choices from getwitnesslist.
// Role 2 starts with the withdrawal and asks for the node's detail instead.
TEST_F(CommunityPanelTest, TheRoleDecidesTheFirstOperationAndWhatIsLookedUp) {
    test::WalletNode node;
    node.setReply("getwitnesslist", R"({"code":2000,"result":[{"Addr":"W1"},{"Addr":"W2"}]})");
    node.setReply("getcommunitynodedetail", Detail);
    for (const int64_t role : {1, 3, 4, 0}) {
        auto* panel = panelFor<CommunityPanel>(node.endpoint(), role);
        EXPECT_EQ(panel->typeSelect()->selected(), Deposit) << role;
        ASSERT_TRUE(WaitUntil([&] { return settled(panel); }));
        EXPECT_EQ(panel->witnessAddress()->options(), (QStringList{QStringLiteral("W1"), QStringLiteral("W2")}));
        EXPECT_EQ(panel->form()->labels(), (QStringList{QStringLiteral("类型"), QStringLiteral("社区节点名称"),
                                                        QStringLiteral("社区地址"), QStringLiteral("见证人地址"),
                                                        QStringLiteral("质押金额"), QStringLiteral("奖励分配比例( 0%)"),
                                                        QStringLiteral("燃料费(Vorn)"), QStringLiteral("密码")}));
        EXPECT_EQ(panel->amount()->text(), QStringLiteral("1000"));
        EXPECT_EQ(panel->ownAddress()->text(), QStringLiteral("own O"));
        delete panel;
    }
    auto* community = panelFor<CommunityPanel>(node.endpoint(), 2);
    EXPECT_EQ(community->typeSelect()->selected(), Withdraw);
    ASSERT_TRUE(WaitUntil([&] { return settled(community); }));
    // Bodies are compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(node.bodies("getcommunitynodedetail").back(),
              R"({"method":"getcommunitynodedetail","params":{"address":"O","page":1,"page_size":10}})");
    EXPECT_EQ(community->communityName()->text(), QStringLiteral("社区甲"));
    EXPECT_EQ(community->witnessAddressLabel()->text(), QStringLiteral("W9"));
    EXPECT_EQ(community->form()->rowCount(), 7);
    // Fields of the other operations' rows stay out of sight.
    EXPECT_TRUE(community->rate()->isHidden());
    EXPECT_TRUE(community->witnessAddress()->isHidden());
    EXPECT_TRUE(community->payload()->isHidden());
    community->password()->setText(QStringLiteral("pw"));
    community->typeSelect()->setSelected(Reward);
    EXPECT_TRUE(community->password()->text().isEmpty());  // another operation starts with an empty password
    // The wait also asks for a figure, so an enabled button alone does not end it.
    ASSERT_TRUE(WaitUntil([&] { return settled(community) && !community->rewards()->text().isEmpty(); }));
    EXPECT_EQ(community->rewards()->text(), QStringLiteral("1.5"));
    // Index 3 is the fourth row, where the deposit form has the witness address.
    EXPECT_EQ(community->form()->labels().at(3), QStringLiteral("可提取金额"));
}

// A node's name and address in the labels: cut to 60 characters however long the reply made them, and shown
// as plain text.
TEST_F(CommunityPanelTest, NodeTextInTheLabelsIsCutAndPlain) {
    // The name has 3 + 1048576 characters. Its first 60 are "<i>" and 57 times "n", and the label
    // adds "...".
    const std::string name = "<i>" + std::string(1 << 20, 'n');
    const std::string witness(100, 'W');
    test::WalletNode node;
    node.setReply("getcommunitynodedetail",
                  nlohmann::json{{"code", 2000}, {"result", {{"name", name}, {"witness_addr", witness}}}}.dump());
    auto* community = panelFor<CommunityPanel>(node.endpoint(), 2);
    ASSERT_TRUE(WaitUntil([&] { return settled(community) && !community->communityName()->text().isEmpty(); }));
    EXPECT_EQ(community->communityName()->text(), QString::fromStdString(name.substr(0, 60)) + QStringLiteral("..."));
    EXPECT_EQ(community->witnessAddressLabel()->text(), QString(60, QLatin1Char('W')) + QStringLiteral("..."));
    // The text alone would not show a difference: by default a QLabel may take "<i>" as markup
    // when drawing, yet text() returns the same string.
    EXPECT_EQ(community->communityName()->textFormat(), Qt::PlainText);
    EXPECT_EQ(community->witnessAddressLabel()->textFormat(), Qt::PlainText);
}

// Role 4 may not take rewards and role 2 may not deposit: both are refused at the choice, and the
// select goes back to the operation they may do. Role 0 may choose the deposit and is refused only
// at the confirmation.
TEST_F(CommunityPanelTest, RefusedChoicesNameTheOperationAndGoOnWithTheAllowedOne) {
    test::WalletNode node;
    node.setReply("getcommunitynodedetail", Detail);
    auto* plain = panelFor<CommunityPanel>(node.endpoint(), 4);
    plain->typeSelect()->setSelected(Reward);
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("不是社区节点身份无权限操作提取奖励！"));
    EXPECT_EQ(plain->typeSelect()->selected(), Deposit);
    // Eight rows are the deposit form again; the withdrawal has seven.
    EXPECT_EQ(plain->form()->rowCount(), 8);

    auto* community = panelFor<CommunityPanel>(node.endpoint(), 2);
    ASSERT_TRUE(WaitUntil([&] { return settled(community); }));
    community->typeSelect()->setSelected(Deposit);
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("已是社区节点身份无法质押！"));
    EXPECT_EQ(community->typeSelect()->selected(), Withdraw);
    // The withdrawal form must also have the node's name filled in after the refusal.
    ASSERT_TRUE(WaitUntil([&] { return settled(community) && !community->communityName()->text().isEmpty(); }));

    // A deposit confirmed by an address of no known role: refused, although the choice was accepted.
    auto* unknown = panelFor<CommunityPanel>(node.endpoint(), 0);
    ASSERT_TRUE(WaitUntil([&] { return settled(unknown); }));
    unknown->confirmButton()->click();
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("无权限操作社区节点质押！"));
    EXPECT_EQ(unknown->typeSelect()->selected(), Deposit);
    // The refusal comes before any request is sent.
    EXPECT_TRUE(node.bodies("votein").empty());
}

// One panel goes through all three operations in turn, so this also shows that nothing typed for
// one leaks into the request of the next.
TEST_F(CommunityPanelTest, EachOperationSendsItsVoteOrDistribution) {
    test::WalletNode node;
    node.setReply("getwitnesslist", R"({"code":2000,"result":[{"Addr":"W1"}]})");
    node.setReply("getcommunitynodedetail", Detail);
    auto* panel = panelFor<CommunityPanel>(node.endpoint(), 4);
    ASSERT_TRUE(WaitUntil([&] { return settled(panel); }));
    panel->payload()->setText(QStringLiteral("社区乙"));
    panel->witnessAddress()->setCurrentIndex(0);
    panel->rate()->setValue(20);
    panel->password()->setText(QStringLiteral("pw"));
    panel->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !panel->tip()->text().isEmpty(); }));
    // The amount field's 1000 coins are sent as 1000 * 100000000 = 100000000000 units, while the
    // rate goes out as the slider's plain 20.
    EXPECT_EQ(node.bodies("votein").back(),
              R"({"method":"votein","params":{"address":"O","amount":100000000000,"gas":10000000,)"
              R"("payload":"社区乙","pwd":"pw","rate":20,"votetype":1,"witness":"W1"}})");
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("质押成功"));

    // The test changes the role itself before going on: role 2 starts with the withdrawal in the
    // first test, and role 4 is refused the reward in the one before this.
    setRole(peer_, 2);
    panel->typeSelect()->setSelected(Withdraw);
    ASSERT_TRUE(WaitUntil([&] { return settled(panel); }));
    // The password is typed again for each operation, because changing the operation empties the
    // field.
    panel->password()->setText(QStringLiteral("pw"));
    panel->confirmButton()->click();
    // The wait names the exact text, since a tip that is merely not empty could still be the
    // deposit's.
    ASSERT_TRUE(WaitUntil([&] { return panel->tip()->text() == QStringLiteral("取消质押成功"); }));
    // A withdrawal carries neither rate nor witness, and its payload is empty although the deposit
    // sent a name.
    EXPECT_EQ(node.bodies("voteout").back(),
              R"({"method":"voteout","params":{"address":"O","amount":100000000000,"gas":10000000,)"
              R"("payload":"","pwd":"pw","votetype":1}})");

    panel->typeSelect()->setSelected(Reward);
    ASSERT_TRUE(WaitUntil([&] { return settled(panel) && panel->rewards()->text() == QStringLiteral("1.5"); }));
    panel->password()->setText(QStringLiteral("pw"));
    panel->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return panel->tip()->text() == QStringLiteral("提取奖励成功"); }));
    // The distribution names its address "srcaddress" and sends no amount.
    EXPECT_EQ(node.bodies("communitydistribute").back(),
              R"({"method":"communitydistribute","params":{"gas":10000000,"pwd":"pw","srcaddress":"O"}})");
    // The detail reply is still set to 150000000 units, so this 0 does not come from a new lookup.
    EXPECT_EQ(panel->rewards()->text(), QStringLiteral("0"));
    EXPECT_TRUE(panel->password()->text().isEmpty());
}

TEST_F(CommunityPanelTest, FailedLookupShowsInTheTipAndTheRowsStillChange) {
    test::WalletNode node;
    // The delimiter j is needed because the message contains a closing parenthesis followed by a
    // quote, which would end a plain raw string.
    node.setReply("getwitnesslist", R"j({"code":5009,"message":"node failure (simulated)"})j");
    auto* panel = panelFor<CommunityPanel>(node.endpoint(), 4);
    // The button must be enabled after a failed lookup too, or this wait would time out.
    ASSERT_TRUE(WaitUntil([&] { return settled(panel); }));
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("node failure (simulated)"));
    EXPECT_EQ(panel->tip()->colour(), panels::FailureColour());
    EXPECT_EQ(panel->form()->rowCount(), 8);
    EXPECT_TRUE(panel->witnessAddress()->options().isEmpty());
}

// Two lookups overlap: the first answer is held back 500 ms, and changing the operation starts a
// second one that is answered at once. The late first answer must not replace the newer data.
TEST_F(CommunityPanelTest, ADetailAnsweredAfterTheOperatorMovedOnChangesNothing) {
    test::WalletNode node;
    node.setReply("getcommunitynodedetail", R"({"code":2000,"result":{"name":"旧的","frozen_reward":1}})");
    node.setDelay(500);
    auto* panel = panelFor<CommunityPanel>(node.endpoint(), 2);
    // The delay and reply are changed only after the node has recorded the first request, so the
    // old answer belongs to that one.
    ASSERT_TRUE(WaitUntil([&] { return node.bodies("getcommunitynodedetail").size() == 1; }));
    QTest::qWait(50);  // the slow answer is on its way
    node.setDelay(0);
    node.setReply("getcommunitynodedetail", R"({"code":2000,"result":{"name":"新的","frozen_reward":200000000}})");
    panel->typeSelect()->setSelected(Reward);
    // 200000000 units show as 2, which only the second reply can give.
    ASSERT_TRUE(WaitUntil([&] { return panel->rewards()->text() == QStringLiteral("2"); }));
    // 700 ms outlasts the 500 ms delay, so the old answer has had time to arrive; had it been
    // taken, the name would read 旧的.
    QTest::qWait(700);
    EXPECT_EQ(panel->communityName()->text(), QStringLiteral("新的"));
    EXPECT_EQ(panel->rewards()->text(), QStringLiteral("2"));
}

}  // namespace
}  // namespace stakeboard::ui
