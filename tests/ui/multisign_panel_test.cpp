/*
 * Drives the multi-signature panel through its widgets against a scripted wallet node, and checks
 * both the requests the node received and what the panel shows. An active peer's panel looks up
 * its account's public key on opening, so a test sets the node's reply before it calls
 * openMultSign. That helper returns once the confirm button is enabled; fill then types the form,
 * and a click on confirm sends createmultsign. Replies come in through the event loop, so a result
 * that depends on one is waited for before it is read.
 */
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "ui/helpers/outside_text.h"
#include "ui/panels/multisign_panel.h"
#include "ui/widgets/button.h"
#include "ui/widgets/select.h"
#include "ui/panels/panels.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using panels::MultSignPanel;
using test::WaitUntil;

// The two colours expected of the tip: green after a creation the node accepted, red after a
// refusal, a failed lookup or bad input.
const QColor Green{139, 195, 74};
const QColor Red{244, 67, 54};

class MultSignPanelTest : public test::DetailPageTest {
protected:
    // The panel of a wallet whose default address is A, built as the page does, once its key lookup is in.
    MultSignPanel* openMultSign(const std::string& endpoint, bool actived = true) {
        // The address "A" given here is the one the tests expect back in the requests, as address
        // in getpublickey and as srcaddress in createmultsign.
        auto peer = walletPeer(endpoint, {{"主账户", "A", 0, 4}}, actived);
        auto* panel = qobject_cast<MultSignPanel*>(panels::contentMultSignItem(&host_, modelOf(peer)));
        // As a child of host_ the panel is destroyed with it. A test may still delete it earlier,
        // since Qt then takes it off the parent's list.
        panel->setParent(&host_);
        panel->show();
        // The wait also ends after a failed lookup, which one test below relies on. ASSERT_TRUE
        // would not compile in a function that returns a value, so after a timeout the test goes
        // on with the panel.
        EXPECT_TRUE(WaitUntil([&] { return panel->confirmButton()->isEnabled(); }));
        return panel;
    }

    // Empty rows stay in the list as empty strings, so one comparison checks the number of rows,
    // their order and their text.
    static QStringList keys(MultSignPanel* panel) {
        QStringList texts;
        for (QLineEdit* entry : panel->addressEntries()) {
            texts << entry->text();
        }
        return texts;
    }

    // Rows are added when there are too few but never removed, so with fewer texts the last rows
    // keep what they held. The password is typed on each call because a successful creation
    // empties it. The fee is left alone.
    static void fill(MultSignPanel* panel, const QStringList& texts) {
        while (panel->addressEntries().size() < texts.size()) {
            panel->addAddressButton()->click();
        }
        for (int i = 0; i < texts.size(); ++i) {
            panel->addressEntries().at(i)->setText(texts.at(i));
        }
        panel->nameEntry()->setText(QStringLiteral("team"));
        panel->itemPwd()->setText(QStringLiteral("pw"));
    }
};

TEST_F(MultSignPanelTest, StartsWithTwoKeyRowsAndNeverDropsBelowTwo) {
    test::WalletNode node;
    node.setReply("getpublickey", R"({"code":2000,"result":{"puk":"K0"}})");
    MultSignPanel* panel = openMultSign(node.endpoint());
    ASSERT_TRUE(WaitUntil([&] { return panel->pukLabel()->text() == QStringLiteral("K0"); }));
    // Comparing the whole list also proves that opening the panel asked only once.
    EXPECT_EQ(node.bodies("getpublickey"),
              std::vector<std::string>{R"({"method":"getpublickey","params":{"address":"A"}})"});
    EXPECT_EQ(panel->form()->labels(),
              (QStringList{QStringLiteral("类型"), QStringLiteral("多签地址名称"), QStringLiteral("发起账户公钥"),
                           QStringLiteral("参与账户公钥"), QStringLiteral("燃料费(Vorn)"), QStringLiteral("密码")}));
    EXPECT_EQ(panel->typeSelect()->selected(), panels::CreateMultSignMode);
    EXPECT_EQ(panel->itemGas()->text(), QStringLiteral("0.1"));
    EXPECT_EQ(panel->itemPwd()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(keys(panel), (QStringList{QString(), QString()}));
    for (QLineEdit* entry : panel->addressEntries()) {
        EXPECT_EQ(entry->placeholderText(), QStringLiteral("输入参与账户公钥"));
        EXPECT_EQ(entry->accessibleName(), QStringLiteral("参与账户公钥"));
    }
    EXPECT_EQ(panel->deleteButton(0)->accessibleName(), QStringLiteral("删除参与账户公钥"));
    EXPECT_EQ(panel->addAddressButton()->text(), QStringLiteral("添加参与账户公钥"));

    // Two rows is the minimum, so this click may only bring up the message.
    panel->deleteButton(1)->click();
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("至少输入2个参与账户公钥！"));
    EXPECT_EQ(panel->addressEntries().size(), 2);

    // The third text makes fill add a row. Deleting the middle one must leave k1 and k3, which
    // shows that the clicked row goes and not the last.
    fill(panel, {QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3")});
    panel->deleteButton(1)->click();
    EXPECT_EQ(keys(panel), (QStringList{QStringLiteral("k1"), QStringLiteral("k3")}));
    panel->deleteButton(0)->click();
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("至少输入2个参与账户公钥！"));
    EXPECT_EQ(keys(panel), (QStringList{QStringLiteral("k1"), QStringLiteral("k3")}));
}

TEST_F(MultSignPanelTest, SendsTheFilledKeysInRowOrderAndShowsTheNewAddress) {
    struct Case {
        const char* reply;
        const char* tip;
        bool success;
    };
    // Code 2000 is a success even without a usable address: for null or the number 5 the tip just
    // leaves the address out. A refusal shows the node's own message, cut when it is long.
    const Case cases[] = {
        {R"({"code":2000,"result":{"mult_address":"M"}})", "创建多签钱包地址成功,多签地址:M", true},
        {R"({"code":2000,"result":null})", "创建多签钱包地址成功", true},
        // the node's address cut as node text in a panel is, and shown as it came
        {R"({"code":2000,"result":{"mult_address":"<b>MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM"}})",
         "创建多签钱包地址成功,多签地址:<b>MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM...", true},
        {R"({"code":2000,"result":{"mult_address":5}})", "创建多签钱包地址成功", true},
        {R"({"code":5002,"message":"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"})",
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...", false},
    };
    test::WalletNode node;
    MultSignPanel* panel = openMultSign(node.endpoint());
    for (const Case& c : cases) {
        node.setReply("createmultsign", c.reply);
        // The node keeps the bodies of the earlier cases, so the count before the click is needed
        // to see that this one sent exactly one more.
        const size_t sent = node.bodies("createmultsign").size();
        // The empty middle row must be left out of puks, while the blank inside "k 3" must
        // survive.
        fill(panel, {QStringLiteral("k1"), QString(), QStringLiteral("k 3")});
        panel->confirmButton()->click();
        // Waits for the transaction and not for a tip, because the panel is shared by the cases
        // and an earlier tip could end the wait too soon.
        ASSERT_TRUE(WaitUntil([&] { return !panel->transactionRunning(); }));
        ASSERT_EQ(node.bodies("createmultsign").size(), sent + 1);
        // The fee goes out as a whole number of the smallest unit: 0.1 * 100000000 = 10000000.
        EXPECT_EQ(node.bodies("createmultsign").back(),
                  R"({"method":"createmultsign","params":{"gas":10000000,"name":"team","puks":["k1","k 3"],)"
                  R"("pwd":"pw","srcaddress":"A"}})");
        EXPECT_EQ(panel->tip()->text(), QString::fromUtf8(c.tip));
        EXPECT_EQ(panel->tip()->colour(), c.success ? Green : Red);
        EXPECT_EQ(panel->itemPwd()->text().isEmpty(), c.success);
        EXPECT_EQ(panel->nameEntry()->text(), QStringLiteral("team"));  // only the password is emptied
    }
}

TEST_F(MultSignPanelTest, TooFewKeysOrABadFeeSendNothing) {
    struct Case {
        QStringList keys;
        const char* fee;
        const char* tip;
    };
    // An empty row is no key, so k1 beside one counts as a single key. "Inf" is told apart from
    // "abc": it is read as a number, but not a finite one.
    const Case cases[] = {
        {{QStringLiteral("k1"), QString()}, "0.1", "至少输入2个参与账户公钥"},
        {{QString(), QString()}, "0.1", "至少输入2个参与账户公钥"},
        {{QStringLiteral("k1"), QStringLiteral("k2")}, "abc", "\"abc\" 不是有效的数字"},
        {{QStringLiteral("k1"), QString()}, "Inf", "燃料费必须是有限的数字"},  // the fee is read first
    };
    test::WalletNode node;
    MultSignPanel* panel = openMultSign(node.endpoint());
    for (const Case& c : cases) {
        fill(panel, c.keys);
        panel->itemGas()->setText(QString::fromUtf8(c.fee));
        panel->confirmButton()->click();
        // No wait is needed, as bad input is reported during the click itself.
        EXPECT_EQ(panel->tip()->text(), QString::fromUtf8(c.tip)) << c.fee;
        EXPECT_EQ(panel->tip()->colour(), Red);
        EXPECT_FALSE(panel->transactionRunning());
    }
    EXPECT_TRUE(node.bodies("createmultsign").empty());
}

TEST_F(MultSignPanelTest, InactivePeerFetchesNoKeyButStillCreates) {
    test::WalletNode node;
    node.setReply("createmultsign", R"({"code":2000,"result":{"mult_address":"M"}})");
    // The peer is not active, so confirm becomes enabled without any reply from the node.
    MultSignPanel* panel = openMultSign(node.endpoint(), false);
    EXPECT_TRUE(panel->busyBar()->isHidden());  // no lookup out
    fill(panel, {QStringLiteral("k1"), QStringLiteral("k2")});
    panel->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !panel->tip()->text().isEmpty(); }));
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("创建多签钱包地址成功,多签地址:M"));
    EXPECT_TRUE(panel->pukLabel()->text().isEmpty());
    EXPECT_TRUE(node.bodies("getpublickey").empty());
    EXPECT_EQ(node.bodies("createmultsign").size(), 1u);
}

TEST_F(MultSignPanelTest, KeyLookupFailureShowsInTheTipAndLeavesTheKeyEmpty) {
    test::WalletNode node;
    node.setReply("getpublickey", R"({"code":5004,"message":"address A is not in this wallet"})");
    MultSignPanel* panel = openMultSign(node.endpoint());
    // Nothing was confirmed here, so the text can only come from the lookup.
    ASSERT_TRUE(WaitUntil([&] { return !panel->tip()->text().isEmpty(); }));
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("address A is not in this wallet"));
    EXPECT_EQ(panel->tip()->colour(), Red);
    EXPECT_TRUE(panel->pukLabel()->text().isEmpty());
}

// The node's key is outside text: the label shows it as typed and the tooltip too, however much it looks
// like markup (Qt would render a tip that looks like HTML, and load the file an <img> names, on hover).
TEST_F(MultSignPanelTest, KeyIsShownAsTypedInTheLabelAndTheTooltip) {
    // A tag that would load a file, markup that already holds entities, control characters, and a
    // key of 1 << 20 = 1048576 characters that has to be cut.
    const QString keys[] = {
        QStringLiteral("<img src=\"/dev/zero\">"),
        QStringLiteral("<b>K</b> &amp; &lt;i&gt;"),
        QStringLiteral("K1\nK2\tK3\x1B[2J"),
        QString(1 << 20, QLatin1Char('k')),
    };
    for (const QString& key : keys) {
        SCOPED_TRACE(key.left(40).toStdString());
        test::WalletNode node;
        // The JSON library escapes the quotes, line breaks and control characters of the key,
        // which a hand-written reply would have to do itself.
        node.setReply("getpublickey", nlohmann::json{{"code", 2000}, {"result", {{"puk", key.toStdString()}}}}.dump());
        MultSignPanel* panel = openMultSign(node.endpoint());
        ASSERT_TRUE(WaitUntil([&] { return !panel->pukLabel()->text().isEmpty(); }));
        const QString shown = CutText(key, OutsideTextLimit);
        EXPECT_EQ(panel->pukLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(panel->pukLabel()->text(), shown);

        const QString tip = panel->pukLabel()->toolTip();
        ASSERT_TRUE(Qt::mightBeRichText(tip)) << "read as rich text, so the escapes show as typed";
        QTextDocument rendered;
        // Rendering the tip gives what a user would read. toHtml writes a typed "<" as an entity,
        // so "<img" could appear in it only for a real image.
        rendered.setHtml(tip);
        EXPECT_EQ(rendered.toPlainText(), shown);
        EXPECT_FALSE(rendered.toHtml().contains(QStringLiteral("<img"))) << "nothing is loaded";
        // The panel goes while its node still exists, as the node ends with this turn of the loop.
        delete panel;
    }
}

// A screen reader hears the key itself as the label's description, never the tooltip's markup around it.
TEST_F(MultSignPanelTest, KeyLabelDescribesItselfByThePlainKey) {
    const QString keys[] = {
        QStringLiteral("PUK0"),
        QStringLiteral("<b>K</b> &amp;"),
    };
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        test::WalletNode node;
        node.setReply("getpublickey", nlohmann::json{{"code", 2000}, {"result", {{"puk", key.toStdString()}}}}.dump());
        MultSignPanel* panel = openMultSign(node.endpoint());
        ASSERT_TRUE(WaitUntil([&] { return panel->pukLabel()->text() == key; }));
        // This interface is what assistive tools ask, so the description is checked here as well
        // as on the widget.
        QAccessibleInterface* described = QAccessible::queryAccessibleInterface(panel->pukLabel());
        ASSERT_NE(described, nullptr);
        EXPECT_EQ(described->text(QAccessible::Description), key);
        EXPECT_EQ(panel->pukLabel()->accessibleDescription(), key);
        EXPECT_NE(panel->pukLabel()->toolTip(), key) << "the tooltip keeps its own wrapping";
        delete panel;
    }
}

}  // namespace
}  // namespace stakeboard::ui
