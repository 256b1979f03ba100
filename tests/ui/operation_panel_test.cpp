/*
 * Checks how the shared operation panel handles lookups that overlap and outcomes that end in an
 * error. A lookup belongs to the generation it was started in: newGeneration makes its answer
 * worthless, while the confirm button stays off and the busy bar shows until the current lookup is
 * done. The second case starts no request and hands outcomes straight to the panel's tip.
 */
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/custom_theme.h"
#include "ui/panels/operation_panel.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;

// A panel that looks the witnesses up for its current rows, as the deposit panels do.
class LookupPanel : public panels::OperationPanel {
public:
    LookupPanel(QWidget* window, PeerModel* model)
        : OperationPanel(window, model, QStringLiteral("确认"), QStringLiteral("contentAdd")) {}

    // Runs the first function against the node and gives its result to the second. The answer is
    // tagged with the rows it was asked for, so "new" with two witnesses is recorded as "new:2".
    void lookUp(const QString& rows) {
        query<Result<std::vector<rpc::WitnessVO>>>(
            [](const rpc::peerHTTPPolling& node) { return node.GetWitnessesList(); },
            [this, rows](const Result<std::vector<rpc::WitnessVO>>& witnesses) {
                applied << rows + QLatin1Char(':') + QString::number(witnesses ? witnesses->size() : -1);
            });
    }

    // Filled only by the lookup's callback, so an answer that was dropped leaves no entry.
    QStringList applied;
};

class OperationPanelTest : public test::DetailPageTest {};

TEST_F(OperationPanelTest, LookupForRowsReplacedMeanwhileIsDroppedAndHoldsTheConfirmWhileOut) {
    test::WalletNode node;
    // Long enough for the rows to be replaced while the first lookup is still out.
    node.setDelay(300);
    node.setReply("getwitnesslist", R"({"code":2000,"result":[{"Addr":"W1"},{"Addr":"W2"}]})");
    auto peer = walletPeer(node.endpoint(), {{"a", "A", 0, 4}});
    // Made with new because the case deletes it half way, with a lookup still out.
    auto* panel = new LookupPanel(&host_, modelOf(peer));
    panel->lookUp(QStringLiteral("old"));
    EXPECT_FALSE(panel->confirmButton()->isEnabled());
    EXPECT_FALSE(panel->busyBar()->isHidden());

    // Another operation chosen before the answer came.
    panel->newGeneration();
    panel->lookUp(QStringLiteral("new"));
    ASSERT_TRUE(WaitUntil([&] { return !panel->applied.isEmpty(); }));
    EXPECT_TRUE(panel->confirmButton()->isEnabled());
    EXPECT_TRUE(panel->busyBar()->isHidden());
    // The old lookup was either skipped before it started or answered and dropped.
    QTest::qWait(400);
    EXPECT_EQ(panel->applied, QStringList{QStringLiteral("new:2")});
    const size_t asked = node.bodies("getwitnesslist").size();
    EXPECT_TRUE(asked == 1 || asked == 2) << asked;

    // A panel destroyed while its lookup is out: the answer goes nowhere.
    panel->lookUp(QStringLiteral("gone"));
    delete panel;
    // Longer than the node's delay, so a late answer would arrive within this wait.
    QTest::qWait(500);
    EXPECT_LE(node.bodies("getwitnesslist").size(), asked + 1);
}

TEST_F(OperationPanelTest, FailureTextsAreCutAndTheUnknownOutcomeComesFromTheErrorKind) {
    auto peer = walletPeer("127.0.0.1:1301", {{"a", "A", 0, 4}});
    LookupPanel panel(&host_, modelOf(peer));
    // The two lengths stand on either side of the limit: 61 characters become 60 and three dots,
    // 60 stay whole.
    const std::string long61(61, 'e');
    const std::string long60(60, 'e');
    panel.tip()->showOutcome(panels::Outcome::Failure(Error{long61, false}));
    EXPECT_EQ(panel.tip()->text(), QString(60, QLatin1Char('e')) + QStringLiteral("..."));
    EXPECT_FALSE(panel.tip()->showsUnknownOutcome());
    // The flag in the error, not its text, decides that the outcome is unknown.
    panel.tip()->showOutcome(panels::Outcome::Failure(Error{long60, true}));
    EXPECT_EQ(panel.tip()->text().size(), 60);
    EXPECT_TRUE(panel.tip()->showsUnknownOutcome());
    // An error text is shown as typed, never as markup.
    panel.tip()->showOutcome(panels::Outcome::Failure(Error{std::string("<b>%1 &amp;</b>"), false}));
    EXPECT_EQ(panel.tip()->text(), QStringLiteral("<b>%1 &amp;</b>"));
    panel.tip()->showOutcome(panels::Outcome::Success(QStringLiteral("操作成功")));
    EXPECT_FALSE(panel.tip()->showsUnknownOutcome());
    EXPECT_EQ(panel.tip()->colour(), QColor(139, 195, 74));
    panel.tip()->clear();
    EXPECT_EQ(panel.tip()->colour(), CustomTheme::Color(QStringLiteral("shadow")));
}

}  // namespace
}  // namespace stakeboard::ui
