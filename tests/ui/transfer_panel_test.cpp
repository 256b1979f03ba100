/*
 * Drives the transfer form of a wallet page through its widgets and checks both what the user sees
 * and the JSON that reaches the node. The tests open the form with openTransfer, type through fill
 * and click the confirm button. A reply arrives later, so they wait for the tip to get a text, or
 * for an information dialog when the panel was left, before they read any result. Input the form
 * refuses is reported at once and sends no request. Amounts and fees are typed as decimals and
 * sent as integers 100000000 times as large.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <sys/socket.h>

#include <gtest/gtest.h>

#include "ui/panels/transfer_panel.h"
#include "ui/widgets/select.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using panels::TransferPanel;
using test::WaitUntil;

// The tip's colour is compared exactly: Green marks a transfer that went through, Red a refused
// input, an error reply or a lost connection.
const QColor Green{139, 195, 74};
const QColor Red{244, 67, 54};

// Opens the page on a made-up wallet and finds the panel in it. Both openTransfer and the panel
// lookup can give null, so tests assert on the pointer before using it.
class TransferPanelTest : public test::DetailPageTest {
protected:
    // The page of a wallet with a main address A (index 0) and B, C; A chosen by the first tick.
    TransferPanel* openTransfer(const std::string& endpoint, uint64_t blockTime = 3000000000) {
        // blockTime is in nanoseconds, so the default of 3000000000 is one block every 3 seconds;
        // 1000 is the height that freezes are counted from.
        peer_ = walletPeer(endpoint, {{"主账户", "A", 0, 4}, {"b", "B", 1, 4}, {"", "C", 2, 4}}, true, 1000, blockTime);
        if (openPage(peer_) == nullptr) {
            return nullptr;
        }
        // The tick has to come before the panel is used, since it chooses A, the address the tests
        // expect as srcaddress.
        tick();
        return section<TransferPanel>(QStringLiteral("转账"));
    }

    // Overwrites four of the five rows on each call, so omitted arguments reset the freeze to
    // empty and the password to "pw". The fee row is left alone: it keeps its starting 0.1 unless
    // a test sets it.
    static void fill(TransferPanel* panel, const char* to, const char* amount, const char* freeze = "",
                     const char* password = "pw") {
        panel->recipient()->setText(QString::fromUtf8(to));
        panel->amount()->setText(QString::fromUtf8(amount));
        panel->frozenTime()->setText(QString::fromUtf8(freeze));
        panel->password()->setText(QString::fromUtf8(password));
    }

    // Serves as the sign that a transfer has ended, well or badly, because a panel starts with an
    // empty tip.
    static bool tipShows(TransferPanel* panel) { return !panel->tip()->text().isEmpty(); }
};

// Checks the names, starting values and tab order that a keyboard or screen reader user depends
// on.
TEST_F(TransferPanelTest, RowsAreNamedForScreenReadersAndStartAsTheFormSays) {
    auto* panel = openTransfer("127.0.0.1:1201");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->form()->labels(),
              (QStringList{QStringLiteral("地址"), QStringLiteral("金额"), QStringLiteral("燃料费(Vorn)"),
                           QStringLiteral("冻结时间"), QStringLiteral("密码")}));
    EXPECT_EQ(panel->recipient()->accessibleName(), QStringLiteral("地址"));
    EXPECT_EQ(panel->amount()->accessibleName(), QStringLiteral("金额"));
    EXPECT_EQ(panel->gas()->accessibleName(), QStringLiteral("燃料费(Vorn)"));
    EXPECT_EQ(panel->frozenTime()->accessibleName(), QStringLiteral("冻结时间"));
    EXPECT_EQ(panel->frozenTimeSelect()->accessibleName(), QStringLiteral("冻结单位"));
    EXPECT_EQ(panel->password()->accessibleName(), QStringLiteral("密码"));
    EXPECT_EQ(panel->amount()->text(), QStringLiteral("0"));
    EXPECT_EQ(panel->gas()->text(), QStringLiteral("0.1"));
    EXPECT_EQ(panel->frozenTimeSelect()->options(), (QStringList{QStringLiteral("分钟"), QStringLiteral("小时"),
                                                                 QStringLiteral("天"), QStringLiteral("月(30天)")}));
    EXPECT_EQ(panel->frozenTimeSelect()->selected(), QStringLiteral("分钟"));
    EXPECT_EQ(panel->password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(panel->confirmButton()->text(), QStringLiteral("确认转账"));
    EXPECT_TRUE(panel->tip()->text().isEmpty());
    // The keyboard goes through the rows in order, the confirm button last.
    QStringList order;
    QWidget* at = panel->recipient();
    // The focus chain is a ring, so without the limit of 200 hops a chain that missed the confirm
    // button would be walked forever.
    for (int hops = 0; hops < 200 && at != panel->confirmButton(); ++hops) {
        // Counts only the stops a user would notice: reachable by Tab, not hidden inside the
        // panel, and named. A widget with a focus proxy hands its focus on, so counting it would
        // list the same stop twice.
        if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(panel) && at->focusProxy() == nullptr &&
            !at->accessibleName().isEmpty()) {
            order << at->accessibleName();
        }
        at = at->nextInFocusChain();
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("地址"), QStringLiteral("粘贴"), QStringLiteral("金额"),
                                  QStringLiteral("燃料费(Vorn)"), QStringLiteral("冻结时间"),
                                  QStringLiteral("冻结单位"), QStringLiteral("密码")}));
    // Shows that the walk ended at the button and not at the hop limit.
    EXPECT_EQ(at, panel->confirmButton());
    // The recipient list leaves out the sending address.
    EXPECT_EQ(panel->recipient()->options(), (QStringList{QStringLiteral("b   B"), QStringLiteral("C")}));
}

// Runs three transfers on one panel: with a freeze, without one, and one that the node refuses.
TEST_F(TransferPanelTest, SendsTheTransferAsTypedAndReportsTheFeeCharged) {
    test::WalletNode node;
    node.setReply("sendtoaddress", R"({"code":2000,"result":{"G":10000000,"Vot":[]}})");
    auto* panel = openTransfer(node.endpoint());
    ASSERT_NE(panel, nullptr);

    // Ten minutes of 3-second blocks after height 1000.
    fill(panel, "B", "1", "10");
    panel->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return tipShows(panel); }));
    // Ten minutes are 600 seconds, or 200 blocks of 3 seconds, so the frozen height is 1000 + 200
    // = 1200. The amount 1 becomes 100000000 and the untouched fee 0.1 becomes 10000000. Change
    // goes back to the sending address.
    EXPECT_EQ(node.bodies("sendtoaddress").back(),
              R"({"method":"sendtoaddress","params":{"address":"B","amount":100000000,"changeaddress":"A",)"
              R"("frozen_height":1200,"gas":10000000,"pwd":"pw","srcaddress":"A"}})");
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("转账成功!使用手续费:0.1,转账数量:1,冻结高度:1200"));

    // No freeze; the amount shown as parsed; only the password is emptied.
    fill(panel, "B", "1.50", "", "");
    panel->gas()->setText(QStringLiteral("0.25"));
    panel->confirmButton()->click();
    // Counting the requests ties the wait to this transfer, as the one before has already put a
    // text in the tip.
    ASSERT_TRUE(WaitUntil([&] { return node.bodies("sendtoaddress").size() == 2 && tipShows(panel); }));
    EXPECT_EQ(node.bodies("sendtoaddress").back(),
              R"({"method":"sendtoaddress","params":{"address":"B","amount":150000000,"changeaddress":"A",)"
              R"("frozen_height":7,"gas":25000000,"pwd":"","srcaddress":"A"}})");
    // The fee shown is the G of the reply, 10000000 or 0.1, and not the 0.25 that was offered. The
    // amount 1.50 loses its trailing zero here while the entry keeps it.
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("转账成功!使用手续费:0.1,转账数量:1.5,冻结高度:0"));
    EXPECT_EQ(panel->tip()->colour(), Green);
    EXPECT_FALSE(panel->tip()->showsUnknownOutcome());
    EXPECT_EQ(panel->amount()->text(), QStringLiteral("1.50"));
    EXPECT_EQ(panel->recipient()->text(), QStringLiteral("B"));

    // The entry needs a text again so that the last check can tell a kept password from an emptied
    // one.
    panel->password()->setText(QStringLiteral("pw"));
    node.setReply("sendtoaddress", R"({"code":5002,"message":")" + std::string(70, 'x') + R"("})");
    panel->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return node.bodies("sendtoaddress").size() == 3 && tipShows(panel); }));
    // An error message of 70 characters is cut to its first 60, with three dots added.
    EXPECT_EQ(panel->tip()->text(), QString(60, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_EQ(panel->tip()->colour(), Red);
    // After a refusal the password stays, so the user can try again without retyping it.
    EXPECT_EQ(panel->password()->text(), QStringLiteral("pw"));
}

// Each row pairs one bad input with the tip it must give. The tip is read right after the click,
// without waiting, because these checks run before any request is made.
TEST_F(TransferPanelTest, RefusedInputsSendNothing) {
    struct Case {
        const char* amount;
        const char* gas;
        const char* freeze;
        uint64_t blockTime;
        const char* tip;
    };
    // A typed 0 or 00 is refused although an empty freeze entry is fine and means no freeze. The
    // long number is the largest unsigned 64-bit value: it passes as digits and is refused as a
    // duration. With a block time of 0 there is no interval to divide by, so a valid freeze of 10
    // is refused too.
    const Case cases[] = {
        {"abc", "0.1", "", 3000000000, "\"abc\" 不是有效的数字"},
        {"abc", "x", "", 3000000000, "\"abc\" 不是有效的数字"},  // only the amount's error
        {"1", "x", "", 3000000000, "\"x\" 不是有效的数字"},
        {"NaN", "0.1", "", 3000000000, "金额必须是有限的数字"},
        {"1", "Inf", "", 3000000000, "燃料费必须是有限的数字"},
        {"1", "0.1", "-5", 3000000000, "\"-5\" 不是只由数字组成的整数"},
        {"1", "0.1", "+5", 3000000000, "\"+5\" 不是只由数字组成的整数"},
        {"1", "0.1", "1.5", 3000000000, "\"1.5\" 不是只由数字组成的整数"},
        {"1", "0.1", "5 ", 3000000000, "\"5 \" 不是只由数字组成的整数"},
        {"1", "0.1", "0", 3000000000, "冻结时间值不能为空"},
        {"1", "0.1", "00", 3000000000, "冻结时间值不能为空"},
        {"1", "0.1", "18446744073709551615", 3000000000, "冻结时间过长"},
        {"1", "0.1", "10", 0, "节点尚未报告出块间隔，无法计算冻结高度"},
    };
    test::WalletNode node;
    for (const Case& c : cases) {
        // Opens the page anew for each row, with that row's block time.
        auto* panel = openTransfer(node.endpoint(), c.blockTime);
        ASSERT_NE(panel, nullptr);
        fill(panel, "B", c.amount, c.freeze);
        panel->gas()->setText(QString::fromUtf8(c.gas));
        panel->confirmButton()->click();
        EXPECT_EQ(panel->tip()->text(), QString::fromUtf8(c.tip)) << c.amount << " " << c.gas << " " << c.freeze;
        EXPECT_EQ(panel->tip()->colour(), Red);
    }
    // Gives a request sent by mistake time to arrive; without the pause the check below could pass
    // too early. One node serves all rows, so a single check covers them.
    QTest::qWait(50);
    EXPECT_TRUE(node.bodies("sendtoaddress").empty());
}

// The same text "b   B" is treated by how it got there: picked or typed in full it turns into the
// address B, pasted it is left as it is.
TEST_F(TransferPanelTest, PickedOrTypedLabelBecomesTheAddressPastedTextStays) {
    auto* panel = openTransfer("127.0.0.1:1202");
    ASSERT_NE(panel, nullptr);
    // Index 0 is B, not A, because the list leaves out the sending address.
    panel->recipient()->setCurrentIndex(0);  // picked from the drop-down
    EXPECT_EQ(panel->recipient()->text(), QStringLiteral("B"));
    panel->recipient()->lineEdit()->clear();
    // Key clicks reach the line edit as edits by the user, which setText would not do.
    QTest::keyClicks(panel->recipient()->lineEdit(), QStringLiteral("b   B"));
    EXPECT_EQ(panel->recipient()->text(), QStringLiteral("B"));
    panel->recipient()->lineEdit()->clear();
    // Matches no entry of the list, so it stays as typed.
    QTest::keyClicks(panel->recipient()->lineEdit(), QStringLiteral("Zed"));
    EXPECT_EQ(panel->recipient()->text(), QStringLiteral("Zed"));

    QGuiApplication::clipboard()->setText(QStringLiteral("b   B"));
    panel->pasteButton()->click();
    EXPECT_EQ(panel->recipient()->text(), QStringLiteral("b   B"));
}

// A transfer must not go out twice, so the form is locked from the first click until the reply.
TEST_F(TransferPanelTest, ManyClicksOnASlowNodeSendOnceAndLockTheAddress) {
    test::WalletNode node;
    // The delay leaves time to check the locked state before the reply ends it.
    node.setDelay(400);
    auto* panel = openTransfer(node.endpoint());
    ASSERT_NE(panel, nullptr);
    fill(panel, "B", "1");
    for (int i = 0; i < 20; ++i) {
        // The first click disables the button, and a disabled button ignores the other 19.
        QTest::mouseClick(panel->confirmButton(), Qt::LeftButton);
    }
    EXPECT_FALSE(panel->confirmButton()->isEnabled());
    EXPECT_FALSE(panel->busyBar()->isHidden());
    EXPECT_FALSE(addressSelect()->isEnabled());
    // The refresh tick makes no choice under a transfer that is out.
    tick();
    // The same pointer means that the tick did not replace the panel that waits for its reply.
    EXPECT_EQ(section<TransferPanel>(QStringLiteral("转账")), panel);
    ASSERT_TRUE(WaitUntil([&] { return tipShows(panel); }));
    EXPECT_EQ(node.bodies("sendtoaddress").size(), 1u);
    EXPECT_TRUE(panel->confirmButton()->isEnabled());
    EXPECT_TRUE(panel->busyBar()->isHidden());
    EXPECT_TRUE(addressSelect()->isEnabled());
}

// Separates two failures: a request that was delivered but got no answer may have been carried
// out, while one that never found a connection cannot have been.
TEST_F(TransferPanelTest, NodeThatTakesTheRequestAndNeverAnswersLeavesTheOutcomeUnknown) {
    test::RawServer silent([](int fd, const std::atomic<bool>& stopping) {
        char buffer[4096];
        ::recv(fd, buffer, sizeof buffer, 0);
        // Keeps the connection open without a reply, so the client can end the wait only by its
        // own timeout.
        while (!stopping) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    auto* panel = openTransfer(silent.endpoint());
    ASSERT_NE(panel, nullptr);
    fill(panel, "B", "1");
    panel->confirmButton()->click();
    // Waits up to 9 seconds instead of the usual 3, since the tip appears only after the request
    // has timed out.
    ASSERT_TRUE(WaitUntil([&] { return tipShows(panel); }, 9000));
    // libcurl's text, cut to 60 characters.
    EXPECT_TRUE(panel->tip()->text().contains(QStringLiteral("timed out"))) << panel->tip()->text().toStdString();
    EXPECT_EQ(panel->tip()->colour(), Red);
    EXPECT_TRUE(panel->tip()->showsUnknownOutcome());
    EXPECT_EQ(panel->tip()->unknownLine()->text(),
              QStringLiteral("请求已发出但未收到回复，操作可能已经执行：请先核对余额，再决定是否重试"));

    // Refused before anything left: a plain failure.
    auto* refused = openTransfer("127.0.0.1:" + std::to_string(test::UnusedPort()));
    ASSERT_NE(refused, nullptr);
    fill(refused, "B", "1");
    refused->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return tipShows(refused); }));
    EXPECT_TRUE(refused->tip()->text().startsWith(QStringLiteral("Failed to connect")))
        << refused->tip()->text().toStdString();
    // Nothing was delivered, so the user gets no warning to check the balance first.
    EXPECT_FALSE(refused->tip()->showsUnknownOutcome());
}

// Leaving the page does not cancel a transfer, so its result must still reach the user when the
// panel can no longer show it.
TEST_F(TransferPanelTest, ResultOfAPanelLeftMeanwhileIsShownInADialog) {
    test::WalletNode node;
    node.setDelay(300);
    node.setReply("sendtoaddress", R"({"code":2000,"result":{"G":10000000}})");
    auto* panel = openTransfer(node.endpoint());
    ASSERT_NE(panel, nullptr);
    fill(panel, "B", "2");
    panel->confirmButton()->click();
    // Goes back while the reply is still held up by the node's delay.
    child<QPushButton>("backButton")->click();
    test::ExpectInformation(QStringLiteral("提示"), QStringLiteral("转账成功!使用手续费:0.1,转账数量:2,冻结高度:0"));

    // A failure whose outcome is unknown carries the warning line too.
    test::RawServer hangUp([](int fd, const std::atomic<bool>&) {
        char buffer[4096];
        ::recv(fd, buffer, sizeof buffer, 0);
        // Holds the connection long enough for the back button to be clicked, then closes it
        // without a reply.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::shutdown(fd, SHUT_RDWR);
    });
    panel = openTransfer(hangUp.endpoint());
    ASSERT_NE(panel, nullptr);
    fill(panel, "B", "2");
    panel->confirmButton()->click();
    child<QPushButton>("backButton")->click();
    test::ExpectInformation(
        QStringLiteral("错误"),
        [](const QString& shown) {
            // Compares only the end of the message, so the text in front of it may vary.
            return shown.endsWith(
                QStringLiteral("Offline\n请求已发出但未收到回复，操作可能已经执行：请先核对余额，再决定是否重试"));
        },
        QStringLiteral("the error and the unknown-outcome line"));
}

}  // namespace
}  // namespace stakeboard::ui
