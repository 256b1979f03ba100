/*
 * Runs the wallet panels under a translator that marks their texts, so that any logic comparing a
 * widget's text with the source text goes wrong here. The fixture installs the translator before a
 * test builds its panel, since the panel takes its texts from it, and removes it afterwards. A
 * test scripts the replies of a fake wallet node, works the widgets, and then checks the calls the
 * node received and the marked texts in labels, tips and dialogs. Expected texts go through the
 * same marking function as the translations.
 */
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include "ui/panels/light_panel.h"
#include "ui/panels/multisign_panel.h"
#include "ui/panels/names_panel.h"
#include "ui/panels/panels.h"
#include "ui/panels/transfer_panel.h"
#include "ui/panels/witness_panel.h"
#include "ui/widgets/select.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;

// Puts every text of the wallet panels into another language: "‹" + the source text + "›" (placeholders
// kept). Whatever a panel reads back from its own widgets then differs from the source text.
class PanelsTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        const QByteArray name(context);
        // The prefix takes in whatever class sits in the panels namespace, while the other three
        // contexts must match exactly. Anything else gets a null string, which tells Qt that there
        // is no translation here, so those texts stay as they are.
        const bool panels = name.startsWith("stakeboard::ui::panels::") || name == "Operations" ||
                            name == "PanelParts" || name == "NamesDialogs";
        return panels ? Marked(QString::fromUtf8(sourceText)) : QString();
    }
    // A QTranslator with no file loaded counts as empty, and installTranslator() returns false for
    // an empty one, which would fail the assertion in SetUp().
    bool isEmpty() const override { return false; }

    static QString Marked(const QString& source) { return QStringLiteral("‹") + source + QStringLiteral("›"); }
};

// Placeholders are filled after marking, so an inserted value stands unmarked inside the brackets
// unless it is marked itself.
QString Marked(const char* source) {
    return PanelsTranslator::Marked(QString::fromUtf8(source));
}

// The translator is installed for one test only: the other tests see the source texts.
class PanelsLanguageTest : public test::DetailPageTest {
protected:
    void SetUp() override {
        DetailPageTest::SetUp();
        ASSERT_TRUE(QCoreApplication::installTranslator(&translator_));
    }
    void TearDown() override {
        // The application holds only a pointer to the fixture's member, so the translator is taken
        // out before the fixture goes.
        QCoreApplication::removeTranslator(&translator_);
        DetailPageTest::TearDown();
    }

    PanelsTranslator translator_;
};

TEST_F(PanelsLanguageTest, TransferFreezesByTheChosenUnitWhateverItsText) {
    test::WalletNode node;
    node.setReply("sendtoaddress", R"({"code":2000,"result":{"G":10000000,"Vot":[]}})");
    auto* panel = panelFor<panels::TransferPanel>(node.endpoint(), 4);
    EXPECT_EQ(panel->frozenTimeSelect()->options(),
              (QStringList{Marked("分钟"), Marked("小时"), Marked("天"), Marked("月(30天)")}));
    EXPECT_EQ(panel->form()->labels(), (QStringList{Marked("地址"), Marked("金额"), Marked("燃料费(Vorn)"),
                                                    Marked("冻结时间"), Marked("密码")}));
    EXPECT_EQ(panel->frozenTimeSelect()->accessibleName(), Marked("冻结单位"));

    // One hour and then one day of 3-second blocks after height 1000.
    struct Case {
        // The position in the unit list, not its text: 1 is the hour, 2 the day.
        int unit;
        uint64_t height;
    };
    // One hour is 3600 / 3 = 1200 blocks, so 1000 + 1200 = 2200; one day is 86400 / 3 = 28800
    // blocks, so 1000 + 28800 = 29800. A unit that was not recognised would give another height.
    for (const Case c : {Case{1, 2200}, Case{2, 29800}}) {
        panel->recipient()->setText(QStringLiteral("B"));
        panel->amount()->setText(QStringLiteral("1"));
        panel->frozenTime()->setText(QStringLiteral("1"));
        panel->password()->setText(QStringLiteral("pw"));
        panel->frozenTimeSelect()->setSelected(panel->frozenTimeSelect()->options().at(c.unit));
        // Calls pile up over the rounds, so each round waits for one more than it started with and
        // then looks at the last.
        const size_t sent = node.bodies("sendtoaddress").size();
        panel->confirmButton()->click();
        ASSERT_TRUE(WaitUntil([&] { return node.bodies("sendtoaddress").size() == sent + 1; }));
        EXPECT_NE(node.bodies("sendtoaddress").back().find("\"frozen_height\":" + std::to_string(c.height)),
                  std::string::npos)
            << node.bodies("sendtoaddress").back();
        // The fee comes from the reply: G is 10000000, and divided by 10^8 that is 0.1. The height
        // is the one sent to the node.
        const QString expected = Marked("转账成功!使用手续费:%1,转账数量:%2,冻结高度:%3")
                                     .arg(QStringLiteral("0.1"), QStringLiteral("1"), QString::number(c.height));
        EXPECT_TRUE(WaitUntil([&] { return panel->tip()->text() == expected; })) << panel->tip()->text().toStdString();
    }
}

TEST_F(PanelsLanguageTest, OperationsAreFoundByPositionAndRefusalsAreTranslated) {
    test::WalletNode node;
    auto* panel = panelFor<panels::WitnessPanel>(node.endpoint(), 4);
    ASSERT_EQ(panel->typeSelect()->options(), (QStringList{Marked("质押"), Marked("取消质押")}));
    EXPECT_EQ(panel->typeSelect()->selected(), Marked("质押"));
    // Only %1 is replaced in the rate caption; the percent sign after it is plain text and stays.
    EXPECT_EQ(panel->form()->labels(),
              (QStringList{Marked("类型"), Marked("见证人名称"), Marked("质押金额"), Marked("燃料费(Vorn)"),
                           Marked("奖励分配比例(%1%)").arg(" 0"), Marked("密码")}));
    panel->rate()->setValue(5);
    EXPECT_EQ(panel->rate()->accessibleName(), Marked("奖励分配比例(%1%)").arg("  5"));

    // Not a witness: the withdrawal snaps back to the deposit, with the refusal in the window's language.
    panel->typeSelect()->setSelected(Marked("取消质押"));
    // The selection is back already while the refusal is still open.
    EXPECT_EQ(panel->typeSelect()->selected(), Marked("质押"));
    test::ExpectInformation(Marked("提示"), Marked("不是见证人身份无法取消质押！"));

    // A witness withdraws: the rows and the call of the second operation.
    setRole(peer_, 1);
    panel->typeSelect()->setSelected(Marked("取消质押"));
    EXPECT_EQ(panel->form()->labels(),
              (QStringList{Marked("类型"), Marked("取消质押金额"), Marked("燃料费(Vorn)"), Marked("密码")}));
    panel->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !panel->tip()->text().isEmpty(); }));
    // One withdrawal and no deposit show that the second operation was chosen although its text is
    // not the source text.
    EXPECT_EQ(node.bodies("depositout").size(), 1u);
    EXPECT_TRUE(node.bodies("depositin").empty());
    EXPECT_EQ(panel->tip()->text(), Marked("操作成功"));

    // The composed refusal keeps the operation's own (translated) text in its place.
    auto* light = panelFor<panels::LightPanel>(node.endpoint(), 4);
    light->typeSelect()->setSelected(Marked("投票"));
    EXPECT_EQ(light->typeSelect()->selected(), Marked("质押"));
    // Marks are nested here: the operation's marked name sits inside the marked sentence, which
    // shows that both were translated on their own.
    test::ExpectInformation(Marked("提示"), Marked("不是轻节点身份无权限操作%1！").arg(Marked("投票")));
}

TEST_F(PanelsLanguageTest, AnUnvoteWithoutVotesGoesToTheVoteAndSuccessLinesNameTheOperation) {
    test::WalletNode node;
    // No frozen reward here and an empty community list below: together they make a light node
    // that has not voted.
    node.setReply("getlightnodedetail", R"({"code":2000,"result":{"name":"l","frozen_reward":0}})");
    node.setReply("getallcommunityaddr", R"({"code":2000,"result":[]})");
    auto* light = panelFor<panels::LightPanel>(node.endpoint(), 3);
    EXPECT_EQ(light->typeSelect()->selected(), Marked("取消质押"));
    light->typeSelect()->setSelected(Marked("取消投票"));
    // The refusal depends on what the node answers, so it comes later and must be waited for,
    // unlike the witness panel's, which is there at once.
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("information")) > 0; }));
    test::ExpectInformation(Marked("提示"), Marked("未投过票无法取消投票！"));
    // The refused choice goes to the vote, not back to the withdrawal selected before.
    EXPECT_EQ(light->typeSelect()->selected(), Marked("投票"));
    EXPECT_EQ(light->form()->labels().at(4), Marked("投票数"));

    auto* multisign = panelFor<panels::MultSignPanel>(node.endpoint(), 4);
    node.setReply("createmultsign", R"({"code":2000,"result":{"mult_address":"M1"}})");
    multisign->addressEntries().at(0)->setText(QStringLiteral("k1"));
    multisign->addressEntries().at(1)->setText(QStringLiteral("k2"));
    ASSERT_TRUE(WaitUntil([&] { return multisign->confirmButton()->isEnabled(); }));  // the key has come
    multisign->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !multisign->tip()->text().isEmpty(); }));
    // The operation's name is a translated text of its own, put into a translated sentence; the
    // address from the node stays unmarked.
    EXPECT_EQ(multisign->tip()->text(),
              Marked("%1成功,多签地址:%2").arg(Marked("创建多签钱包地址"), QStringLiteral("M1")));
}

TEST_F(PanelsLanguageTest, NamesDialogReloadsTheListByItsPosition) {
    test::WalletNode node;
    node.setReply("getnames", R"({"code":2000,"result":[{"Name":"%1 a","Owner":"OA"}]})");
    peer_ = walletPeer(node.endpoint(), {{"own", "O", 0, 4}});
    auto* panel = qobject_cast<panels::NamesPanel*>(panels::contentOfNamesItem(&host_, modelOf(peer_)));
    ASSERT_NE(panel, nullptr);
    // Gives the panel to the host, which then deletes it. Changing the parent hides a widget, so
    // show() has to come after.
    panel->setParent(&host_);
    panel->show();
    EXPECT_EQ(panel->typeSelect()->selected(), Marked("身份标识列表"));
    QPushButton* details = nullptr;
    // The list arrives from the node later, so the button is looked up anew at every poll until a
    // row exists.
    ASSERT_TRUE(WaitUntil([&] {
        details = panel->findChild<QPushButton*>(QStringLiteral("menuBtn"));
        return details != nullptr;
    }));
    // The name is outside text: inserted as it is, never read as a placeholder.
    EXPECT_EQ(details->accessibleName(), Marked("详情 %1").arg(QStringLiteral("%1 a")));

    node.setReply("findname", R"({"code":2000,"result":{"Name":"%1 a","Owner":"OA"}})");
    details->click();
    QDialog* dialog = test::FindTopLevel<QDialog>(QStringLiteral("namesDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("%1 a"));
    dialog->findChild<QPushButton*>(QStringLiteral("editBtn"))->click();
    // Moves the selection away from the list while the dialog is open. Only so can the check after
    // saving tell a real return to the list from a selection that never changed.
    panel->typeSelect()->setSelected(Marked("注册域名(身份标识)"));
    dialog->findChild<QPushButton*>(QStringLiteral("itemBtn"))->click();
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("namesDialog")) == 0; }));
    EXPECT_EQ(node.bodies("namesinupdate").size(), 1u);
    EXPECT_EQ(panel->typeSelect()->selected(), Marked("身份标识列表"));
    // The rows are fetched again after the return, so a details button must turn up once more.
    EXPECT_TRUE(WaitUntil([&] { return panel->findChild<QPushButton*>(QStringLiteral("menuBtn")) != nullptr; }));
}

}  // namespace
}  // namespace stakeboard::ui
