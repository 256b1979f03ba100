/*
 * Exercises the panel for a wallet's names, with its list, register, cancel and transfer modes,
 * and the dialogs opened from the list, against fake nodes that record each request. Choosing a
 * mode rebuilds the form, and the list, cancel and transfer modes fill it from "getnames"; picking
 * a name or opening its dialog asks "findname". Replies arrive later, so tests set them before the
 * action that triggers the request and wait for a visible effect before they go on. Successful
 * updates and renewals close their dialog, and an update also reloads the list if the panel still
 * exists.
 */
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "ui/custom_theme.h"
#include "ui/panels/names_panel.h"
#include "ui/widgets/select.h"
#include "ui/widgets/text_object.h"
#include "ui/panels/panels.h"
#include "wallet_fixture.h"

namespace stakeboard::ui {
namespace {

using panels::NamesPanel;
using test::WaitUntil;

const QColor Green{139, 195, 74};
const QColor Red{244, 67, 54};

// Two names of the wallet; their texts would be taken for a mnemonic and a placeholder if mishandled.
const std::string TwoNames =
    R"({"code":2000,"result":[{"Name":"alpha&co","Owner":"OA","NetIds":["n1"],"AddrCoins":["c1"],)"
    R"("Height":900,"NameOfValidity":1000},{"Name":"%1 beta","Owner":"OB","Height":950,"NameOfValidity":10}]})";

// Compared as a whole list, so a row in the wrong place fails just as a missing one does.
const QStringList CancelRows{QStringLiteral("类型"),           QStringLiteral("质押地址"),
                             QStringLiteral("域名(身份标识)"), QStringLiteral("取消质押金额"),
                             QStringLiteral("燃料费(Vorn)"),   QStringLiteral("密码")};

// An error reply whose message is `length` letters x. The length decides whether a tip shows the
// message whole or cut: 5 stays as it is, 70 becomes 60 letters and three dots.
std::string failure(size_t length) {
    return R"({"code":5002,"message":")" + std::string(length, 'x') + R"("})";
}

// Reads the two widget kinds used in the details. A null pointer or another kind, such as a box
// holding a button, gives an empty string, because qobject_cast returns null for both.
QString textOf(QWidget* widget) {
    if (auto* text = qobject_cast<TextObject*>(widget)) {
        return text->text();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    return QString();
}

// The caption and the value widget of each row of a name dialog's details (null where there is none).
std::vector<std::pair<QWidget*, QWidget*>> detailRows(QWidget* dialog) {
    std::vector<std::pair<QWidget*, QWidget*>> rows;
    auto* details = dialog->findChild<QWidget*>(QStringLiteral("details"));
    // A dialog without details, or with another layout, leaves grid null. The loop is then skipped
    // and the caller gets no rows.
    auto* grid = details == nullptr ? nullptr : qobject_cast<QGridLayout*>(details->layout());
    for (int row = 0; grid != nullptr && row < grid->rowCount(); ++row) {
        // itemAtPosition returns null for an empty cell, and an item that holds a layout has no
        // widget; both end up as null in the pair.
        QLayoutItem* caption = grid->itemAtPosition(row, 0);
        QLayoutItem* value = grid->itemAtPosition(row, 1);
        rows.emplace_back(caption != nullptr ? caption->widget() : nullptr,
                          value != nullptr ? value->widget() : nullptr);
    }
    return rows;
}

// Opens the panel on a one-address wallet and finds its rows, buttons and dialogs by object name.
// Peer data is changed under registryLock and before the panel is built, so the panel can read the
// deposit from the start.
class NamesPanelTest : public test::DetailPageTest {
protected:
    // The panel of a wallet whose first address is A, with a name deposit of 1 coin, built as the page does.
    NamesPanel* openNames(const std::string& endpoint, bool actived = true) {
        peer_ = walletPeer(endpoint, {{"主账户", "A", 0, 4}}, actived);
        {
            std::lock_guard lock(registryLock);
            // This deposit shows up as "1" in the cancel form and as 100000000 in the registration
            // request.
            peer_->PeerData->NameDepositMin = test::Coin;
        }
        auto* panel = qobject_cast<NamesPanel*>(panels::contentOfNamesItem(&host_, modelOf(peer_)));
        panel->setParent(&host_);
        panel->show();
        return panel;
    }

    // The visible list rows of the panel, in order.
    static QList<QWidget*> nameRows(NamesPanel* panel) {
        QList<QWidget*> rows;
        for (int row = 0; row < panel->form()->rowCount(); ++row) {
            QWidget* field = panel->form()->fieldAt(row);
            // The type selector and the input fields share the form with the list, so the object
            // name tells the list rows apart.
            if (field != nullptr && field->objectName() == QStringLiteral("nameRow")) {
                rows << field;
            }
        }
        return rows;
    }

    static QPushButton* button(QWidget* parent, const char* name) {
        // A null parent gives a null button, so a failed row lookup can be reported by the
        // caller's check.
        return parent == nullptr ? nullptr : parent->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Opens the name dialog from the list row at `row`, the node describing the name with `findname`.
    static QDialog* openDialog(test::WalletNode& node, NamesPanel* panel, int row, const std::string& findname) {
        // The reply has to be in place before the click below, which sends the lookup.
        node.setReply("findname", findname);
        // Row 1 needs at least two rows, hence the strict comparison. If the list does not come in
        // time the result is null, which callers catch with ASSERT_NE.
        if (!WaitUntil([&] { return nameRows(panel).size() > row; })) {
            return nullptr;
        }
        button(nameRows(panel).at(row), "menuBtn")->click();
        return test::FindTopLevel<QDialog>(QStringLiteral("namesDialog"));
    }

    std::shared_ptr<Peer> peer_;
};

TEST_F(NamesPanelTest, ListShowsOneRowPerNameWithTheConfirmHidden) {
    test::WalletNode node;
    node.setReply("getnames", TwoNames);
    NamesPanel* panel = openNames(node.endpoint());
    ASSERT_TRUE(WaitUntil([&] { return nameRows(panel).size() == 2; }));
    EXPECT_EQ(node.bodies("getnames"), std::vector<std::string>{R"({"method":"getnames"})"});
    // The list rows carry empty labels: the type row and two names make three entries.
    EXPECT_EQ(panel->form()->labels(), (QStringList{QStringLiteral("类型"), QString(), QString()}));
    EXPECT_TRUE(panel->confirmButton()->isHidden());
    EXPECT_EQ(panel->typeSelect()->options(), (QStringList{panels::NamesListMode, panels::NamesRegisterMode,
                                                           panels::NamesCancelMode, panels::NamesTransferMode}));
    EXPECT_EQ(panel->typeSelect()->accessibleName(), QStringLiteral("类型"));

    QWidget* first = nameRows(panel).at(0);
    // Qt takes a single & in a button text as the mark of a shortcut key, so the text doubles it
    // and the screen shows one. The accessible name is read out as it is and keeps the single one.
    EXPECT_EQ(button(first, "nameBtn")->text(), QStringLiteral("alpha&&co"));
    EXPECT_EQ(button(first, "nameBtn")->accessibleName(), QStringLiteral("alpha&co"));
    EXPECT_EQ(button(first, "menuBtn")->accessibleName(), QStringLiteral("详情 alpha&co"));
    EXPECT_TRUE(button(first, "menuBtn")->text().isEmpty());
    // The "%1" must come through untouched; a text put together with QString::arg in the wrong
    // order would replace it.
    EXPECT_EQ(button(nameRows(panel).at(1), "nameBtn")->text(), QStringLiteral("%1 beta"));

    // Other operations show the confirm button; the list again shows fresh rows only.
    panel->typeSelect()->setSelected(panels::NamesRegisterMode);
    EXPECT_FALSE(panel->confirmButton()->isHidden());
    panel->typeSelect()->setSelected(panels::NamesListMode);
    ASSERT_TRUE(WaitUntil([&] { return nameRows(panel).size() == 2; }));
    // nameRows sees the rows in the layout, while findChildren also finds widgets that left the
    // layout but still belong to the form. Both have to come to 2, or old rows are piling up.
    EXPECT_EQ(panel->form()->findChildren<QWidget*>(QStringLiteral("nameRow")).size(), 2);

    // An inactive peer asks nothing and lists nothing.
    test::WalletNode quiet;
    // The second panel has a node of its own, so the empty request list at the end speaks for this
    // panel alone.
    NamesPanel* inactive = openNames(quiet.endpoint(), false);
    EXPECT_EQ(inactive->form()->labels(), QStringList{QStringLiteral("类型")});
    inactive->typeSelect()->setSelected(panels::NamesCancelMode);
    EXPECT_TRUE(inactive->busyBar()->isHidden());  // no lookup out
    EXPECT_TRUE(inactive->itemNameSelect()->options().isEmpty());
    EXPECT_TRUE(quiet.node.requests().empty());
}

TEST_F(NamesPanelTest, CancelOffersTheNamesFillsTheOwnerAndSendsTheCancellation) {
    test::WalletNode node;
    node.setReply("getnames", TwoNames);
    node.setReply("findname", R"({"code":2000,"result":{"Name":"alpha&co","Owner":"OA"}})");
    NamesPanel* panel = openNames(node.endpoint());
    panel->typeSelect()->setSelected(panels::NamesCancelMode);
    EXPECT_EQ(panel->form()->labels(), CancelRows);
    ASSERT_TRUE(WaitUntil([&] { return panel->itemNameSelect()->options().size() == 2; }));
    EXPECT_EQ(panel->itemNameSelect()->options(), (QStringList{QStringLiteral("alpha&co"), QStringLiteral("%1 beta")}));
    // Nothing is chosen in advance, so the owner stays unknown until the user picks a name.
    EXPECT_TRUE(panel->itemNameSelect()->selected().isEmpty());
    EXPECT_EQ(panel->amountLabel()->text(), QStringLiteral("1"));

    panel->itemNameSelect()->setSelected(QStringLiteral("alpha&co"));
    // Choosing the name sends "findname", and its reply puts the owner into the address field.
    // Confirming before that would send the request without the owner.
    ASSERT_TRUE(WaitUntil([&] { return panel->addrEntry()->text() == QStringLiteral("OA"); }));
    EXPECT_EQ(node.bodies("findname").back(), R"({"method":"findname","params":{"name":"alpha&co"}})");

    // 0.5 is sent as 50000000, at 100000000 units to the coin.
    panel->itemGas()->setText(QStringLiteral("0.5"));
    panel->itemPwd()->setText(QStringLiteral("pw"));
    panel->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !panel->tip()->text().isEmpty(); }));
    // Comparing the whole list also proves that one click sent one cancellation.
    EXPECT_EQ(node.bodies("namesout"),
              std::vector<std::string>{
                  R"({"method":"namesout","params":{"address":"OA","gas":50000000,"name":"alpha&co","pwd":"pw"}})"});
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("注销域名(身份标识)成功"));
    EXPECT_EQ(panel->tip()->colour(), Green);
    EXPECT_TRUE(panel->itemPwd()->text().isEmpty());
    EXPECT_EQ(panel->itemNameSelect()->selected(), QStringLiteral("alpha&co"));
}

TEST_F(NamesPanelTest, RegistrationSendsTheListsAsTypedWithTheNameDeposit) {
    struct Case {
        const char* nodes;
        const char* coins;
        const char* netids;  // as sent
        const char* addrcoins;
    };
    // The text is split at each comma and nothing is trimmed or dropped: "n1,n2," has an empty
    // third part, and " a,,b" keeps its leading blank and its empty middle. An entirely empty
    // field is the exception and gives an empty list, not a list of one empty text.
    const Case cases[] = {
        {"", "", "[]", "[]"},
        {"n1,n2,", "c1", R"(["n1","n2",""])", R"(["c1"])"},
        {" a,,b", "x, y", R"([" a","","b"])", R"(["x"," y"])"},
    };
    test::WalletNode node;
    NamesPanel* panel = openNames(node.endpoint());
    panel->typeSelect()->setSelected(panels::NamesRegisterMode);
    EXPECT_EQ(panel->form()->labels(),
              (QStringList{QStringLiteral("类型"), QStringLiteral("质押地址"), QStringLiteral("域名(身份标识)"),
                           QStringLiteral("解析节点(逗号分隔)"), QStringLiteral("解析收款地址(逗号分隔)"),
                           QStringLiteral("质押金额"), QStringLiteral("燃料费(Vorn)"), QStringLiteral("密码")}));
    EXPECT_EQ(panel->itemAddrNodes()->accessibleName(), QStringLiteral("解析节点(逗号分隔)"));
    EXPECT_EQ(panel->itemGas()->text(), QStringLiteral("0.1"));
    EXPECT_EQ(panel->itemPwd()->echoMode(), QLineEdit::Password);
    for (const Case& c : cases) {
        const size_t sent = node.bodies("namesinreg").size();
        // The fields are typed anew for each case; the password at least has to be, since a
        // success empties it.
        panel->addrEntry()->setText(QStringLiteral("A"));
        panel->itemNameEntry()->setText(QStringLiteral("vorn"));
        panel->itemAddrNodes()->setText(QString::fromUtf8(c.nodes));
        panel->itemAddrCoins()->setText(QString::fromUtf8(c.coins));
        panel->itemPwd()->setText(QStringLiteral("pw"));
        panel->confirmButton()->click();
        ASSERT_TRUE(WaitUntil([&] { return !panel->transactionRunning(); }));
        ASSERT_EQ(node.bodies("namesinreg").size(), sent + 1);
        // The amount is the deposit set in openNames, one coin, and the gas is the default fee of
        // 0.1. The lists sit in the body in alphabetical member order, "addrcoins" first and
        // "netids" after "name".
        EXPECT_EQ(node.bodies("namesinreg").back(),
                  std::string(R"({"method":"namesinreg","params":{"addrcoins":)") + c.addrcoins +
                      R"(,"address":"A","amount":100000000,"gas":10000000,"name":"vorn","netids":)" + c.netids +
                      R"(,"pwd":"pw"}})");
        EXPECT_EQ(panel->tip()->text(), QStringLiteral("注册域名(身份标识)成功"));
    }
}

TEST_F(NamesPanelTest, UnreadableOrInfiniteFeeIsRefusedBeforeAnythingIsSent) {
    // "NaN" and "-Inf" are readable as numbers, so they pass the first check and are stopped by
    // the second, which asks for a finite value. That is why their message differs from the one
    // for "abc".
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "\"abc\" 不是有效的数字"},
        {"NaN", "燃料费必须是有限的数字"},
        {"-Inf", "燃料费必须是有限的数字"},
    };
    test::WalletNode node;
    NamesPanel* panel = openNames(node.endpoint());
    panel->typeSelect()->setSelected(panels::NamesRegisterMode);
    for (const auto& [fee, shown] : cases) {
        panel->itemGas()->setText(QString::fromUtf8(fee));
        panel->confirmButton()->click();
        // The refusal stands in the tip as soon as click() returns, so there is nothing to wait
        // for.
        EXPECT_EQ(panel->tip()->text(), QString::fromUtf8(shown)) << fee;
        EXPECT_EQ(panel->tip()->colour(), Red);
        EXPECT_FALSE(panel->transactionRunning());
    }
    EXPECT_TRUE(node.bodies("namesinreg").empty());
}

TEST_F(NamesPanelTest, TransferSendsTheNameAsTheFreshListHasIt) {
    test::WalletNode node;
    node.setReply("getnames", TwoNames);
    node.setReply("findname", R"({"code":2000,"result":{"Name":"%1 beta","Owner":"OB"}})");
    NamesPanel* panel = openNames(node.endpoint());
    panel->typeSelect()->setSelected(panels::NamesTransferMode);
    EXPECT_EQ(panel->form()->labels(),
              (QStringList{QStringLiteral("类型"), QStringLiteral("域名(身份标识)"), QStringLiteral("转移地址"),
                           QStringLiteral("转移质押金额"), QStringLiteral("燃料费(Vorn)"), QStringLiteral("密码")}));
    ASSERT_TRUE(WaitUntil([&] { return panel->itemNameSelect()->options().size() == 2; }));
    panel->itemNameSelect()->setSelected(QStringLiteral("%1 beta"));
    // Wait for the owner before typing the new address: a reply that came in later would write OB
    // over the R.
    ASSERT_TRUE(WaitUntil([&] { return panel->addrEntry()->text() == QStringLiteral("OB"); }));
    panel->addrEntry()->setText(QStringLiteral("R"));

    // Makes one transfer and returns the last body sent for it. The password is typed each time
    // because the first success empties it, and the count of "getnames" shows that one fresh
    // lookup goes before each transfer.
    const auto send = [&] {
        const size_t asked = node.bodies("getnames").size();
        panel->itemPwd()->setText(QStringLiteral("pw"));
        panel->confirmButton()->click();
        EXPECT_TRUE(WaitUntil([&] { return !panel->transactionRunning(); }));
        EXPECT_EQ(node.bodies("getnames").size(), asked + 1);  // the names are looked up again first
        return node.bodies("namesintansfer").back();
    };
    EXPECT_EQ(send(),
              R"({"method":"namesintansfer","params":{"address":"R","gas":10000000,"name":"%1 beta","pwd":"pw"}})");
    EXPECT_EQ(panel->tip()->text(), QStringLiteral("转移域名(转移身份标识)成功"));

    // The name has left the wallet meanwhile: the empty name goes out.
    node.setReply("getnames", R"({"code":2000,"result":[{"Name":"alpha&co","Owner":"OA"}]})");
    EXPECT_EQ(send(), R"({"method":"namesintansfer","params":{"address":"R","gas":10000000,"name":"","pwd":"pw"}})");

    node.setReply("namesintansfer", failure(70));
    send();
    // 70 letters are over the limit, so the tip shows the first 60 and three dots. The password
    // stays in its field for another try.
    EXPECT_EQ(panel->tip()->text(), QString(60, QLatin1Char('x')) + QStringLiteral("..."));
    EXPECT_EQ(panel->tip()->colour(), Red);
    EXPECT_EQ(panel->itemPwd()->text(), QStringLiteral("pw"));
}

TEST_F(NamesPanelTest, ListReplyForAnOperationLeftMeanwhileChangesNothing) {
    // The first "getnames" is held until the test lets it go and then fails; later ones answer after it.
    auto released = std::make_shared<std::atomic<bool>>(false);
    // The flags are shared pointers copied into the handler, which runs on the node's own threads,
    // so they live as long as the handler does.
    auto firstAnswered = std::make_shared<std::atomic<bool>>(false);
    auto asked = std::make_shared<std::atomic<int>>(0);
    test::FakeNode node;
    node.setReply([=](const httplib::Request&, httplib::Response& res) {
        // The increment is atomic, so exactly one request is the first, even if two arrive
        // together.
        if (++*asked == 1) {
            while (!*released) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            res.set_content(R"({"code":5009,"message":"stale"})", "application/json");
            *firstAnswered = true;
            return;
        }
        // Later requests wait until the first has its answer. This fixes the order of the replies:
        // the outdated failure is prepared first and the good list second.
        while (!*firstAnswered) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        res.set_content(TwoNames, "application/json");
    });
    // Opens the gate on each way out of the test, including a failed ASSERT. It is declared after
    // the node and so destroyed before it, which frees a handler still looping when the node shuts
    // down.
    struct Release {
        std::shared_ptr<std::atomic<bool>> gate;
        ~Release() { *gate = true; }
    } release{released};

    NamesPanel* panel = openNames(node.endpoint());
    // The first request must have reached the node before the mode changes, or it would not be the
    // outdated one this test is about.
    ASSERT_TRUE(WaitUntil([&] { return *asked == 1; }));
    // Leaving the list and coming back puts the panel in the same mode as before. Comparing the
    // mode alone would therefore accept the old reply; the panel has to tell the two visits apart.
    panel->typeSelect()->setSelected(panels::NamesRegisterMode);
    panel->typeSelect()->setSelected(panels::NamesListMode);
    *released = true;
    ASSERT_TRUE(WaitUntil([&] { return nameRows(panel).size() == 2; }));
    // The error of the first reply belongs to the visit that was left, so its "stale" must not
    // reach the tip.
    EXPECT_TRUE(panel->tip()->text().isEmpty()) << panel->tip()->text().toStdString();
    // One request for each visit to the list; the register mode in between asks for none.
    EXPECT_EQ(asked->load(), 2);
}

TEST_F(NamesPanelTest, NameDialogShowsTheDetailsAndTheExpiryInRedOnceItHasPassed) {
    test::WalletNode node;
    node.setReply("getnames", TwoNames);
    NamesPanel* panel = openNames(node.endpoint());
    // Registered at 900 for 1000 blocks of 3 s, seen from height 1000: 2700 s ahead.
    QDialog* dialog = openDialog(node, panel, 0,
                                 R"({"code":2000,"result":{"Name":"alpha&co","Owner":"OA","NetIds":["n1","n2","n3"],)"
                                 R"("Height":900,"NameOfValidity":1000}})");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(node.bodies("findname").back(), R"({"method":"findname","params":{"name":"alpha&co"}})");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("alpha&co"));
    const auto rows = detailRows(dialog);
    QStringList captions;
    QStringList values;
    // Captions and values are gathered side by side so that the indexes below mean grid rows in
    // both lists.
    for (const auto& [caption, value] : rows) {
        captions << textOf(caption);
        values << textOf(value);
    }
    // Nine rows: five fixed ones, three node addresses of which the first shares its caption's
    // row, and one for the payment address. The two empty captions belong to n2 and n3.
    EXPECT_EQ(captions,
              (QStringList{QStringLiteral("拥有者:"), QStringLiteral("注册块高度:"), QStringLiteral("有效块数量:"),
                           QStringLiteral("过期时间:"), QStringLiteral("冻结金额:"), QStringLiteral("节点地址:"),
                           QString(), QString(), QStringLiteral("收款地址:")}));
    EXPECT_NE(qobject_cast<QLabel*>(rows.at(3).first), nullptr);  // the expiry caption is a label here
    // Row 3 is left out here and in the next check because its time depends on the clock; its
    // format and colour are tested further down.
    EXPECT_EQ(values.mid(0, 3), (QStringList{QStringLiteral("OA"), QStringLiteral("900"), QStringLiteral("1000")}));
    EXPECT_EQ(values.mid(4, 4),
              (QStringList{QStringLiteral("1"), QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")}));
    // No payment address: the edit button stands in the caption's own row.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_NE(button(rows[8].second, "editBtn"), nullptr);
    EXPECT_EQ(button(rows[8].second, "editBtn")->accessibleName(), QStringLiteral("编辑 alpha&co"));
    auto* expiry = dialog->findChild<TextObject*>(QStringLiteral("expiryText"));
    ASSERT_NE(expiry, nullptr);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                    .match(expiry->text())
                    .hasMatch())
        << expiry->text().toStdString();
    // Block 900 + 1000 = 1900 lies beyond height 1000, so the expiry is still ahead and has the
    // normal text colour.
    EXPECT_EQ(expiry->colour(), ForegroundColor());

    // The edit form and its confirm button wait for the edit button.
    auto* editForm = dialog->findChild<QWidget*>(QStringLiteral("editForm"));
    // isHidden reports whether the widget itself was hidden, apart from the state of the dialog
    // around it.
    EXPECT_TRUE(editForm->isHidden());
    EXPECT_TRUE(button(dialog, "itemBtn")->isHidden());
    button(dialog, "editBtn")->click();
    EXPECT_FALSE(editForm->isHidden());
    EXPECT_FALSE(button(dialog, "itemBtn")->isHidden());
    // The three addresses come back as one text joined by commas, the form in which the field is
    // split again on sending.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("netIdsEntry"))->text(), QStringLiteral("n1,n2,n3"));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("netIdsEntry"))->accessibleName(),
              QStringLiteral("节点地址"));
    button(dialog, "cancelBtn")->click();
    // The first dialog must be gone before the next one opens, because both have the same object
    // name and the lookup could return the old one.
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("namesDialog")) == 0; }));

    // Registered at 10 for 100 blocks: long past.
    dialog = openDialog(node, panel, 1,
                        R"({"code":2000,"result":{"Name":"%1 beta","Owner":"OB","AddrCoins":["c1"],)"
                        R"("Height":10,"NameOfValidity":100}})");
    ASSERT_NE(dialog, nullptr);
    // 10 + 100 = 110 lies far below height 1000, so the name has expired.
    EXPECT_EQ(dialog->findChild<TextObject*>(QStringLiteral("expiryText"))->colour(), Red);
    const auto expired = detailRows(dialog);
    // Eight rows: five fixed ones, one empty node address, the payment address c1 and a row for
    // the edit button. With a payment address present the button no longer fits beside the caption
    // and gets a row of its own.
    ASSERT_EQ(expired.size(), 8u);
    EXPECT_EQ(textOf(expired[5].second), QString());  // no node address: one empty value
    EXPECT_EQ(textOf(expired[6].first), QStringLiteral("收款地址:"));
    EXPECT_EQ(textOf(expired[6].second), QStringLiteral("c1"));
    EXPECT_NE(button(expired[7].second, "editBtn"), nullptr);
    button(dialog, "cancelBtn")->click();
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("namesDialog")) == 0; }));

    node.setReply("findname", failure(5));
    // The name button starts the same lookup as the menu button. On failure an information box
    // takes the place of the dialog.
    button(nameRows(panel).at(0), "nameBtn")->click();
    test::ExpectInformation(QStringLiteral("错误"), QStringLiteral("xxxxx"));
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("namesDialog")), 0);
}

TEST_F(NamesPanelTest, UpdateClosesTheDialogAndReloadsTheList) {
    test::WalletNode node;
    node.setReply("getnames", TwoNames);
    NamesPanel* panel = openNames(node.endpoint());
    QDialog* dialog = openDialog(node, panel, 0,
                                 R"({"code":2000,"result":{"Name":"alpha&co","Owner":"OA","NetIds":["n1"],)"
                                 R"("AddrCoins":["c1"]}})");
    ASSERT_NE(dialog, nullptr);
    button(dialog, "editBtn")->click();
    auto* gas = dialog->findChild<QLineEdit*>(QStringLiteral("itemGas"));
    // An infinite fee is refused inside the dialog, which stays open with its fields for the next
    // attempt.
    gas->setText(QStringLiteral("Inf"));
    button(dialog, "itemBtn")->click();
    EXPECT_EQ(dialog->findChild<panels::Tip*>(QStringLiteral("itemTip"))->text(),
              QStringLiteral("燃料费必须是有限的数字"));

    gas->setText(QStringLiteral("0.2"));
    dialog->findChild<QLineEdit*>(QStringLiteral("netIdsEntry"))->setText(QStringLiteral("n1,n2"));
    dialog->findChild<QLineEdit*>(QStringLiteral("addrCoinsEntry"))->clear();
    dialog->findChild<QLineEdit*>(QStringLiteral("itemPwd"))->setText(QStringLiteral("pw"));
    // Set before confirming, since the reload follows the update at once. Three names instead of
    // two make the reloaded list distinguishable from the old one.
    node.setReply("getnames", R"({"code":2000,"result":[{"Name":"alpha&co"},{"Name":"b"},{"Name":"c"}]})");
    button(dialog, "itemBtn")->click();
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("namesDialog")) == 0; }));
    // One body in the list: the attempt with the infinite fee sent nothing. The cleared payment
    // field goes out as an empty list, and 0.2 as 20000000.
    EXPECT_EQ(node.bodies("namesinupdate"),
              std::vector<std::string>{R"({"method":"namesinupdate","params":{"addrcoins":[],"address":"OA",)"
                                       R"("gas":20000000,"name":"alpha&co","netids":["n1","n2"],"pwd":"pw"}})"});
    EXPECT_TRUE(WaitUntil([&] { return nameRows(panel).size() == 3; }));
    EXPECT_EQ(panel->typeSelect()->selected(), panels::NamesListMode);

    // A refused update keeps the dialog open with the node's error.
    node.setReply("namesinupdate", failure(3));
    // Row 1 is now "b", from the reloaded list.
    dialog = openDialog(node, panel, 1, R"({"code":2000,"result":{"Name":"b","Owner":"OB"}})");
    ASSERT_NE(dialog, nullptr);
    button(dialog, "editBtn")->click();
    button(dialog, "itemBtn")->click();
    auto* tip = dialog->findChild<panels::Tip*>(QStringLiteral("itemTip"));
    // The update is answered later, so the test waits for the tip before it looks at the text and
    // at the dialog still being open.
    ASSERT_TRUE(WaitUntil([&] { return !tip->text().isEmpty(); }));
    EXPECT_EQ(tip->text(), QStringLiteral("xxx"));
    EXPECT_EQ(tip->colour(), Red);
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("namesDialog")), 1);
}

TEST_F(NamesPanelTest, DialogThatOutlivesItsPanelStillUpdatesAndLeavesThePanelAlone) {
    test::WalletNode node;
    node.setReply("getnames", TwoNames);
    NamesPanel* panel = openNames(node.endpoint());
    QDialog* dialog = openDialog(node, panel, 0, R"({"code":2000,"result":{"Name":"alpha&co","Owner":"OA"}})");
    ASSERT_NE(dialog, nullptr);
    // The dialog survives this, so it is not a child of the panel, and its later callbacks must
    // not reach for the panel without checking that it is still there.
    delete panel;  // the sections were rebuilt
    // Counted after the panel is gone. An unchanged count at the end shows that the update did not
    // trigger a reload on its behalf.
    const size_t asked = node.bodies("getnames").size();
    button(dialog, "editBtn")->click();
    button(dialog, "itemBtn")->click();
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("namesDialog")) == 0; }));
    // The dialog holds what it needs for the update itself, the name and the way to the node.
    EXPECT_EQ(node.bodies("namesinupdate").size(), 1u);
    EXPECT_EQ(node.bodies("getnames").size(), asked);
}

TEST_F(NamesPanelTest, RenewalDialogSendsTheRenewalAndClosesAfterIt) {
    test::WalletNode node;
    node.setReply("getnames", TwoNames);
    NamesPanel* panel = openNames(node.endpoint());
    QDialog* dialog = openDialog(node, panel, 0,
                                 R"({"code":2000,"result":{"Name":"alpha&co","Owner":"OA",)"
                                 R"("NetIds":["n1"],"Height":900,"NameOfValidity":1000}})");
    ASSERT_NE(dialog, nullptr);
    button(dialog, "renewBtn")->click();
    // The renewal dialog is open as soon as the click returns, while the name dialog may close a
    // little later and is waited for.
    auto* renewal = test::FindTopLevel<QDialog>(QStringLiteral("namesDismissDialog"));
    ASSERT_NE(renewal, nullptr);
    EXPECT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("namesDialog")) == 0; }));
    EXPECT_EQ(renewal->windowTitle(), QStringLiteral("alpha&co"));
    const auto rows = detailRows(renewal);
    // Five fixed rows, one for the node address n1 and one for the payment address make seven.
    // There is no row for an edit button, as a renewal changes none of the addresses.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_NE(qobject_cast<TextObject*>(rows[3].first), nullptr);  // the expiry caption is a text object here
    EXPECT_EQ(textOf(rows[3].first), QStringLiteral("过期时间:"));
    EXPECT_EQ(rows[3].second->objectName(), QStringLiteral("expiryText"));
    EXPECT_EQ(textOf(rows[5].first), QStringLiteral("节点地址:"));
    EXPECT_EQ(textOf(rows[6].first), QStringLiteral("收款地址:"));
    // The cell beside the caption is empty, so the pair holds null. The name dialog puts its edit
    // button there.
    EXPECT_EQ(rows[6].second, nullptr);  // no payment address, no edit row
    EXPECT_EQ(renewal->findChild<QLineEdit*>(QStringLiteral("itemGas"))->accessibleName(), QStringLiteral("Gas"));

    // The refusal comes first: it has to leave the dialog open so that the same dialog can be
    // confirmed again below.
    node.setReply("namesinrenew", failure(4));
    renewal->findChild<QLineEdit*>(QStringLiteral("itemPwd"))->setText(QStringLiteral("pw"));
    button(renewal, "itemBtn")->click();
    auto* tip = renewal->findChild<panels::Tip*>(QStringLiteral("itemTip"));
    ASSERT_TRUE(WaitUntil([&] { return !tip->text().isEmpty(); }));
    EXPECT_EQ(tip->text(), QStringLiteral("xxxx"));
    EXPECT_EQ(tip->colour(), Red);

    // A reply without a result is enough, since the code alone marks the success.
    node.setReply("namesinrenew", R"({"code":2000})");
    // The password is not typed again. The body below still carries "pw", which shows that the
    // refused attempt left the field as it was.
    button(renewal, "itemBtn")->click();
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("namesDismissDialog")) == 0; }));
    // Two renewals have been sent by now, the refused one and this one, so the last body is the
    // one compared.
    EXPECT_EQ(node.bodies("namesinrenew").back(),
              R"({"method":"namesinrenew","params":{"address":"OA","gas":10000000,"name":"alpha&co","pwd":"pw"}})");
}

}  // namespace
}  // namespace stakeboard::ui
