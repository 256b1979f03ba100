/*
 * Drives a LightPanel against a scripted wallet node and checks the labels it shows, the requests
 * it sends and the operations it refuses. A test sets the node's replies, makes a panel for a role
 * with panelFor, picks an operation in the type select and waits until the panel settles before
 * reading it. The replies have to be in place before the panel or the operation that looks them
 * up, because a lookup can start as soon as either exists. Role 3 is the light node itself and
 * starts on the withdrawal; the other roles tried start on the deposit.
 */
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ui/panels/light_panel.h"
#include "ui/widgets/select.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using panels::LightPanel;
using test::WaitUntil;

// These texts are the entries of the type select, and the success tip is built from them too: the
// operation followed by 成功.
const QString Deposit = QStringLiteral("质押");
const QString Withdraw = QStringLiteral("取消质押");
const QString Vote = QStringLiteral("投票");
const QString Unvote = QStringLiteral("取消投票");
const QString Reward = QStringLiteral("提取奖励");
// A light node that has voted: community_addr is present, so votes are tied to C1. The reward is
// in base units, 100000000 to the coin, so 250000000 is shown as 2.5.
const std::string Voted =
    R"({"code":2000,"result":{"community_addr":"C1","community_name":"社区甲","name":"轻甲","frozen_reward":250000000}})";
// Without community_addr the light node counts as not having voted, which makes the vote offer a
// list and the cancelling of votes be refused.
const std::string NotVoted = R"({"code":2000,"result":{"name":"轻甲","frozen_reward":0}})";
const std::string Communities =
    R"({"code":2000,"result":[{"Name":"社区甲","Address":"C1"},{"Name":"社区乙","Address":"C2"}]})";

class LightPanelTest : public test::DetailPageTest {
protected:
    // The confirm button doubles as the sign that no lookup is pending. It does not tell which
    // operation's values are on screen, so after a switch the tests mostly wait for a label or an
    // entry as well.
    static bool settled(LightPanel* panel) { return panel->confirmButton()->isEnabled(); }
};

TEST_F(LightPanelTest, TheRoleDecidesTheFirstOperation) {
    test::WalletNode node;
    node.setReply("getlightnodedetail", Voted);
    for (const int64_t role : {1, 2, 4, 0}) {
        auto* panel = panelFor<LightPanel>(node.endpoint(), role);
        EXPECT_EQ(panel->typeSelect()->selected(), Deposit) << role;
        EXPECT_EQ(panel->form()->labels(),
                  (QStringList{QStringLiteral("类型"), QStringLiteral("轻节点名称"), QStringLiteral("轻节点地址"),
                               QStringLiteral("质押金额"), QStringLiteral("燃料费(Vorn)"), QStringLiteral("密码")}));
        EXPECT_EQ(panel->amountLabel()->text(), QStringLiteral("10"));
        EXPECT_TRUE(settled(panel));  // the deposit looks nothing up
        delete panel;
    }
    // A detail reply was ready during all four passes, so an empty record shows that the deposit
    // asks the node for nothing, whatever the role.
    EXPECT_TRUE(node.bodies("getlightnodedetail").empty());

    auto* light = panelFor<LightPanel>(node.endpoint(), 3);
    EXPECT_EQ(light->typeSelect()->selected(), Withdraw);
    // The withdrawal needs the light node's own record, so this panel has to wait for a reply
    // where the deposit panels were ready at once.
    ASSERT_TRUE(WaitUntil([&] { return settled(light); }));
    EXPECT_EQ(node.bodies("getlightnodedetail").back(), R"({"method":"getlightnodedetail","params":{"address":"O"}})");
    EXPECT_EQ(light->nameLabel()->text(), QStringLiteral("轻甲"));
    EXPECT_EQ(light->amountLabel()->text(), QStringLiteral("10"));
    light->typeSelect()->setSelected(Reward);
    // The amount has to be part of the condition: the label still reads 10 from the withdrawal
    // until the reward of 250000000 base units arrives as 2.5.
    ASSERT_TRUE(WaitUntil([&] { return settled(light) && light->amountLabel()->text() == QStringLiteral("2.5"); }));
    EXPECT_EQ(light->form()->labels(),
              (QStringList{QStringLiteral("类型"), QStringLiteral("轻节点地址"), QStringLiteral("可提取金额"),
                           QStringLiteral("燃料费(Vorn)"), QStringLiteral("密码")}));
}

TEST_F(LightPanelTest, RefusedChoicesNameTheOperation) {
    // No wallet node is started in this test, so the refusals have to come from the role given to
    // the panel and not from a reply.
    auto* plain = panelFor<LightPanel>("127.0.0.1:1501", 4);
    plain->typeSelect()->setSelected(Vote);
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("不是轻节点身份无权限操作投票！"));
    // A refused choice puts the select back on the operation the role starts with, and the form
    // keeps the six rows of the deposit.
    EXPECT_EQ(plain->typeSelect()->selected(), Deposit);
    EXPECT_EQ(plain->form()->rowCount(), 6);

    auto* light = panelFor<LightPanel>("127.0.0.1:1502", 3);
    light->typeSelect()->setSelected(Deposit);
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("已是轻节点身份无法质押！"));
    EXPECT_EQ(light->typeSelect()->selected(), Withdraw);

    // Role 1 may look at the deposit form, which is where it starts; the refusal comes at the
    // confirm button instead of at the select.
    auto* witness = panelFor<LightPanel>("127.0.0.1:1503", 1);
    witness->confirmButton()->click();
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("无权限操作轻节点质押！"));
}

TEST_F(LightPanelTest, VotingOffersTheCommunityNodesOrTheOneVotedFor) {
    test::WalletNode node;
    node.setReply("getlightnodedetail", NotVoted);
    node.setReply("getallcommunityaddr", Communities);
    auto* panel = panelFor<LightPanel>(node.endpoint(), 3);
    panel->password()->setText(QStringLiteral("pw"));
    panel->typeSelect()->setSelected(Vote);
    EXPECT_TRUE(panel->password()->text().isEmpty());  // another operation starts with an empty password
    // An enabled button alone would not prove that the community list has arrived, so the options
    // are waited for too.
    ASSERT_TRUE(WaitUntil([&] { return settled(panel) && !panel->addrEntry()->options().isEmpty(); }));
    EXPECT_EQ(panel->addrEntry()->options(), (QStringList{QStringLiteral("C1"), QStringLiteral("C2")}));
    EXPECT_EQ(panel->form()->labels().at(2), QStringLiteral("社区节点地址"));
    // Index 1 is the second entry, C2, and the name beside it follows the choice.
    panel->addrEntry()->setCurrentIndex(1);
    EXPECT_EQ(panel->nameLabel()->text(), QStringLiteral("社区乙"));
    // C9 is not in the list. The name must be emptied, or the one of C2 would stand beside an
    // address it does not belong to.
    panel->addrEntry()->setText(QStringLiteral("C9"));
    EXPECT_TRUE(panel->nameLabel()->text().isEmpty());

    // Cancelling votes that were never cast ends on the vote, with its notice.
    panel->typeSelect()->setSelected(Unvote);
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("未投过票无法取消投票！"));
    EXPECT_EQ(panel->typeSelect()->selected(), Vote);

    // Once voted, the vote goes to the same community node: no list.
    node.setReply("getlightnodedetail", Voted);
    // A fresh panel starts without the community list the first one loaded, so the empty options
    // checked below belong to the voted state.
    auto* voted = panelFor<LightPanel>(node.endpoint(), 3);
    voted->typeSelect()->setSelected(Vote);
    ASSERT_TRUE(WaitUntil([&] { return settled(voted) && voted->addrEntry()->text() == QStringLiteral("C1"); }));
    EXPECT_EQ(voted->nameLabel()->text(), QStringLiteral("社区甲"));
    EXPECT_TRUE(voted->addrEntry()->options().isEmpty());
    voted->typeSelect()->setSelected(Unvote);
    ASSERT_TRUE(WaitUntil([&] { return settled(voted) && !voted->communityAddrLabel()->text().isEmpty(); }));
    EXPECT_EQ(voted->communityAddrLabel()->text(), QStringLiteral("C1"));
    EXPECT_EQ(voted->form()->labels().at(1), QStringLiteral("社区点名称"));
}

// A node's names and addresses in the labels: cut to 60 characters however long the reply made them, and
// shown as plain text.
TEST_F(LightPanelTest, NodeTextInTheLabelsIsCutAndPlain) {
    // The name is 3 + 1048576 characters long. Its opening tag would turn the label bold if the
    // text were taken as rich text.
    const std::string longName = "<b>" + std::string(1 << 20, 'c');
    const std::string longAddress(100, 'A');
    // The cut counts the tag like other characters: 3 of it and 57 times c make 60, and the three
    // dots come on top, giving 63.
    const QString cutName = QString::fromStdString(longName.substr(0, 60)) + QStringLiteral("...");
    test::WalletNode node;
    node.setReply(
        "getlightnodedetail",
        nlohmann::json{{"code", 2000},
                       {"result", {{"community_addr", longAddress}, {"community_name", longName}, {"name", longName}}}}
            .dump());
    auto* light = panelFor<LightPanel>(node.endpoint(), 3);  // withdrawing: the light node's own name
    ASSERT_TRUE(WaitUntil([&] { return settled(light) && !light->nameLabel()->text().isEmpty(); }));
    EXPECT_EQ(light->nameLabel()->text(), cutName);
    light->typeSelect()->setSelected(Unvote);  // the community node voted for
    ASSERT_TRUE(WaitUntil([&] { return settled(light) && !light->communityAddrLabel()->text().isEmpty(); }));
    EXPECT_EQ(light->nameLabel()->text(), cutName);
    EXPECT_EQ(light->communityAddrLabel()->text(), QString(60, QLatin1Char('A')) + QStringLiteral("..."));
    EXPECT_EQ(light->nameLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(light->communityAddrLabel()->textFormat(), Qt::PlainText);

    // A community node's name from the list, looked up as its address is typed.
    node.setReply("getlightnodedetail", NotVoted);
    // The list is a second way for a node's text to reach the name label, so it has to be cut just
    // as the detail reply is.
    node.setReply("getallcommunityaddr",
                  nlohmann::json{{"code", 2000}, {"result", {{{"Name", longName}, {"Address", "C1"}}}}}.dump());
    auto* voting = panelFor<LightPanel>(node.endpoint(), 3);
    voting->typeSelect()->setSelected(Vote);
    ASSERT_TRUE(WaitUntil([&] { return settled(voting) && !voting->addrEntry()->options().isEmpty(); }));
    voting->addrEntry()->setText(QStringLiteral("C1"));
    EXPECT_EQ(voting->nameLabel()->text(), cutName);
}

TEST_F(LightPanelTest, EachOperationSendsItsRequest) {
    test::WalletNode node;
    node.setReply("getlightnodedetail", Voted);
    // One operation from choice to request: the role it needs, the text typed as votes, the method
    // it must call and the exact body expected.
    struct Case {
        int64_t role;
        QString operation;
        const char* votes;
        const char* method;
        std::string body;
    };
    // Bodies are compared as text, so the order of the keys counts. Deposit and withdrawal send
    // the fixed 10 coins as 1000000000 with votetype 3; voting and its cancelling send the typed
    // count with votetype 2, so 1.1 becomes 110000000.
    const Case cases[] = {
        {4, Deposit, "", "votein",
         R"({"method":"votein","params":{"address":"O","amount":1000000000,"gas":10000000,"payload":"轻乙",)"
         R"("pwd":"pw","rate":0,"votetype":3,"witness":""}})"},
        // Votes are read exactly into base units: 0.29 is 29,000,000, never 28999999.999999996.
        {3, Vote, "0.29", "votein",
         R"({"method":"votein","params":{"address":"O","amount":29000000,"gas":10000000,"payload":"",)"
         R"("pwd":"pw","rate":0,"votetype":2,"witness":"C1"}})"},
        {3, Unvote, "1.1", "voteout",
         R"({"method":"voteout","params":{"address":"O","amount":110000000,"gas":10000000,"payload":"",)"
         R"("pwd":"pw","votetype":2}})"},
        {3, Withdraw, "", "voteout",
         R"({"method":"voteout","params":{"address":"O","amount":1000000000,"gas":10000000,"payload":"",)"
         R"("pwd":"pw","votetype":3}})"},
        {3, Reward, "", "communitydistribute",
         R"({"method":"communitydistribute","params":{"gas":10000000,"pwd":"pw","srcaddress":"O"}})"},
    };
    for (const Case& c : cases) {
        auto* panel = panelFor<LightPanel>(node.endpoint(), c.role);
        panel->typeSelect()->setSelected(c.operation);
        ASSERT_TRUE(WaitUntil([&] { return settled(panel); }));
        // The name and the votes are filled in for every operation, so the table also proves that
        // a field foreign to an operation stays out of its body: 轻乙 is sent by the deposit and by
        // no other case.
        panel->payload()->setText(QStringLiteral("轻乙"));
        panel->voteEntry()->setText(QString::fromUtf8(c.votes));
        panel->password()->setText(QStringLiteral("pw"));
        panel->confirmButton()->click();
        ASSERT_TRUE(WaitUntil([&] { return !panel->tip()->text().isEmpty(); })) << c.method;
        // The newest body is taken because votein and voteout are each used by two cases, and the
        // node keeps the earlier ones.
        EXPECT_EQ(node.bodies(c.method).back(), c.body);
        EXPECT_EQ(panel->tip()->text(), c.operation + QStringLiteral("成功"));
        EXPECT_TRUE(panel->password()->text().isEmpty());
        // The node would still answer with a reward of 250000000, yet after the payout the panel
        // must show nothing left to withdraw.
        if (c.operation == Reward) {
            EXPECT_EQ(panel->amountLabel()->text(), QStringLiteral("0"));
        }
        delete panel;
    }

    // A vote count that is no number is refused before anything is sent.
    auto* panel = panelFor<LightPanel>(node.endpoint(), 3);
    panel->typeSelect()->setSelected(Vote);
    ASSERT_TRUE(WaitUntil([&] { return settled(panel); }));
    // The table has already sent votein for the deposit and the vote, so the check compares counts
    // instead of expecting none.
    const size_t sent = node.bodies("votein").size();
    panel->voteEntry()->setText(QStringLiteral("两票"));
    panel->confirmButton()->click();
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("\"两票\" 不是有效的数字"));
    // Runs the event loop for a moment, so that a request sent by mistake would have time to reach
    // the node and be counted.
    QTest::qWait(50);
    EXPECT_EQ(node.bodies("votein").size(), sent);
}

}  // namespace
}  // namespace stakeboard::ui
