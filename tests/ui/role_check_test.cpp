#include <QLineEdit>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/panels/community_panel.h"
#include "ui/panels/light_panel.h"
#include "ui/panels/witness_panel.h"
#include "ui/widgets/select.h"
#include "wallet_fixture.h"

// The role check of the staking panels, operation by operation and role by role, through the panels' own
// selects and confirm buttons against a fake node. The expected texts and verdicts are written out here as
// the operator sees them, not taken from the panels' tables.
namespace stakeboard::ui {
namespace {

using test::WaitUntil;

// Role codes as the node reports them; 7 is a code no role has.
const std::vector<int64_t> AllCodes{0, 1, 2, 3, 4, 7};

const QString Deposit = QStringLiteral("质押");
const QString Withdraw = QStringLiteral("取消质押");
const QString Vote = QStringLiteral("投票");
const QString Unvote = QStringLiteral("取消投票");
const QString Reward = QStringLiteral("提取奖励");

enum class Kind { Witness, Community, Light };

struct RoleCase {
    Kind panel;
    QString operation;
    std::set<int64_t> mayChoose;
    QString choiceRefusal;  // shown, and the select goes back to `fallback`
    QString fallback;
    std::set<int64_t> mayConfirm;  // of those that may choose
    QString confirmRefusal;        // shown, and the choice stays
    std::string method;            // sent once every check has passed
};

const std::vector<RoleCase> Cases{
    {Kind::Witness,
     Deposit,
     {0, 2, 3, 4, 7},
     QStringLiteral("已是见证人身份无法质押！"),
     Withdraw,
     {0, 2, 3, 4, 7},
     QString(),
     "depositin"},
    {Kind::Witness,
     Withdraw,
     {1},
     QStringLiteral("不是见证人身份无法取消质押！"),
     Deposit,
     {1},
     QString(),
     "depositout"},
    {Kind::Community,
     Deposit,
     {0, 1, 3, 4, 7},
     QStringLiteral("已是社区节点身份无法质押！"),
     Withdraw,
     {4},
     QStringLiteral("无权限操作社区节点质押！"),
     "votein"},
    {Kind::Community,
     Withdraw,
     {2},
     QStringLiteral("不是社区节点身份无权限操作取消质押！"),
     Deposit,
     {2},
     QString(),
     "voteout"},
    {Kind::Community,
     Reward,
     {2},
     QStringLiteral("不是社区节点身份无权限操作提取奖励！"),
     Deposit,
     {2},
     QString(),
     "communitydistribute"},
    {Kind::Light,
     Deposit,
     {0, 1, 2, 4, 7},
     QStringLiteral("已是轻节点身份无法质押！"),
     Withdraw,
     {4},
     QStringLiteral("无权限操作轻节点质押！"),
     "votein"},
    {Kind::Light,
     Withdraw,
     {3},
     QStringLiteral("不是轻节点身份无权限操作取消质押！"),
     Deposit,
     {3},
     QString(),
     "voteout"},
    {Kind::Light, Vote, {3}, QStringLiteral("不是轻节点身份无权限操作投票！"), Deposit, {3}, QString(), "votein"},
    {Kind::Light,
     Unvote,
     {3},
     QStringLiteral("不是轻节点身份无权限操作取消投票！"),
     Deposit,
     {3},
     QString(),
     "voteout"},
    {Kind::Light,
     Reward,
     {3},
     QStringLiteral("不是轻节点身份无权限操作提取奖励！"),
     Deposit,
     {3},
     QString(),
     "communitydistribute"},
};

std::string describe(const RoleCase& c, int64_t code) {
    static const char* const names[] = {"witness", "community", "light"};
    return std::string(names[static_cast<int>(c.panel)]) + " " + c.operation.toStdString() + " role " +
           std::to_string(code);
}

int informationDialogs() {
    return test::CountTopLevel(QStringLiteral("information"));
}

class RoleCheckTest : public test::DetailPageTest {
protected:
    // The panel of `kind` on a peer whose chosen address has role `code`, its first lookups answered.
    panels::OperationPanel* panel(Kind kind, int64_t code) {
        panels::OperationPanel* made = nullptr;
        switch (kind) {
        case Kind::Witness:
            made = panelFor<panels::WitnessPanel>(node_.endpoint(), code);
            break;
        case Kind::Community:
            made = panelFor<panels::CommunityPanel>(node_.endpoint(), code);
            break;
        case Kind::Light:
            made = panelFor<panels::LightPanel>(node_.endpoint(), code);
            break;
        }
        EXPECT_TRUE(WaitUntil([made] { return made->confirmButton()->isEnabled(); }));
        return made;
    }

    static Select* typeSelect(panels::OperationPanel* panel) {
        return panel->findChild<Select*>(QStringLiteral("typeSelect"));
    }

    // Chooses `operation` afresh, as the operator picking it from the select does.
    static void choose(panels::OperationPanel* panel, const QString& operation) {
        typeSelect(panel)->setSelectedSilently(QString());
        typeSelect(panel)->setSelected(operation);
    }

    // Fills what a confirmation reads beyond the fee: the password and, for votes, a count.
    static void fill(panels::OperationPanel* panel) {
        for (QLineEdit* entry : panel->findChildren<QLineEdit*>()) {
            if (entry->echoMode() == QLineEdit::Password) {
                entry->setText(QStringLiteral("pw"));
            }
        }
        if (auto* votes = panel->findChild<QLineEdit*>(QStringLiteral("voteEntry"))) {
            votes->setText(QStringLiteral("1"));
        }
    }

    void SetUp() override {
        test::DetailPageTest::SetUp();
        // A light node that has voted, so that an unvote is not refused for want of a vote.
        node_.setReply("getlightnodedetail",
                       R"({"code":2000,"result":{"community_addr":"C1","community_name":"社区甲","name":"轻甲"}})");
    }

    test::WalletNode node_;
};

TEST_F(RoleCheckTest, AChoiceIsRefusedWithItsTextForEveryRoleThatMayNotChooseIt) {
    for (const RoleCase& c : Cases) {
        for (const int64_t code : AllCodes) {
            SCOPED_TRACE(describe(c, code));
            panels::OperationPanel* shown = panel(c.panel, code);
            choose(shown, c.operation);
            if (c.mayChoose.contains(code)) {
                EXPECT_EQ(informationDialogs(), 0);
                EXPECT_EQ(typeSelect(shown)->selected(), c.operation);
            } else {
                test::ExpectInformation(QStringLiteral("提示"), c.choiceRefusal);
                EXPECT_EQ(typeSelect(shown)->selected(), c.fallback);
                // The rows are the fallback's: its type row leads, and no lookup is left out.
                EXPECT_EQ(shown->form()->labels().value(0), QStringLiteral("类型"));
            }
            delete shown;
        }
    }
}

TEST_F(RoleCheckTest, AConfirmationChecksTheRoleOfTheMomentBeforeAnythingIsSent) {
    for (const RoleCase& c : Cases) {
        // A role that may choose the operation chooses it; the address's role then changes under the panel.
        const int64_t chooser = *c.mayChoose.begin();
        for (const int64_t code : AllCodes) {
            SCOPED_TRACE(describe(c, code));
            panels::OperationPanel* shown = panel(c.panel, chooser);
            choose(shown, c.operation);
            ASSERT_TRUE(WaitUntil([shown] { return shown->confirmButton()->isEnabled(); }));
            ASSERT_EQ(typeSelect(shown)->selected(), c.operation);
            fill(shown);
            setRole(peer_, code);
            const size_t sentBefore = node_.bodies(c.method).size();
            shown->confirmButton()->click();
            if (!c.mayChoose.contains(code)) {
                test::ExpectInformation(QStringLiteral("提示"), c.choiceRefusal);
                EXPECT_EQ(typeSelect(shown)->selected(), c.fallback);
                EXPECT_EQ(node_.bodies(c.method).size(), sentBefore);
            } else if (!c.mayConfirm.contains(code)) {
                test::ExpectInformation(QStringLiteral("提示"), c.confirmRefusal);
                EXPECT_EQ(typeSelect(shown)->selected(), c.operation);
                EXPECT_EQ(node_.bodies(c.method).size(), sentBefore);
            } else {
                ASSERT_TRUE(WaitUntil([shown] { return !shown->tip()->text().isEmpty(); }));
                EXPECT_EQ(informationDialogs(), 0);
                EXPECT_EQ(node_.bodies(c.method).size(), sentBefore + 1);
                EXPECT_EQ(shown->tip()->colour(), panels::SuccessColour()) << shown->tip()->text().toStdString();
            }
            delete shown;
        }
    }
}

}  // namespace
}  // namespace stakeboard::ui
