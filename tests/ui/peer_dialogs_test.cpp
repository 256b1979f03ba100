/*
 * Adds, edits and removes peers through the page's own buttons and dialogs, and checks the result
 * in the cards, in the registry and, where saving matters, in the file read back. openAdd and
 * openEdit return a Form holding the dialog's entries; the cases fill it in, confirm and wait,
 * because the node is asked in the background. The order differs between the two: adding tests the
 * connection first and registers the peer only if that passes, while an edit takes effect first
 * and the test merely reports afterwards. Direct changes to the registry's lists or live data are
 * made under registryLock.
 */
#include <QCheckBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/group_operations.h"
#include "core/peer_operations.h"
#include "rpc/client.h"
#include "ui/widgets/text_object.h"
#include "ui/dialogs/peer_dialogs.h"
#include "ui/helpers/outside_text.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/select.h"
#include "peer_page_fixture.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;
using Indexes = std::vector<std::string>;
using namespace std::chrono_literals;

// Both dialog titles end in this run of spaces, so an exact comparison has to include it.
const QString Padding45 = QString(45, QLatin1Char(' '));

// The rows of an open add or edit dialog.
struct Form {
    // Not owned. The pointers in this struct are good only while the dialog exists, so a Form is
    // not used after its dialog has closed.
    FormDialog* dialog = nullptr;
    QLineEdit* name = nullptr;
    Select* group = nullptr;
    QLineEdit* ip = nullptr;
    QLineEdit* port = nullptr;
    QLineEdit* rpcUser = nullptr;
    QLineEdit* rpcPwd = nullptr;

    // Finds the entries by object name. Without a dialog they all stay null, which complete() then
    // reports instead of the constructor crashing.
    explicit Form(FormDialog* found) : dialog(found) {
        if (dialog == nullptr) {
            return;
        }
        name = dialog->findChild<QLineEdit*>(QString::fromLatin1(peerui::NameEntry));
        group = dialog->findChild<Select*>(QString::fromLatin1(peerui::GroupSelect));
        ip = dialog->findChild<QLineEdit*>(QString::fromLatin1(peerui::IpEntry));
        port = dialog->findChild<QLineEdit*>(QString::fromLatin1(peerui::PortEntry));
        rpcUser = dialog->findChild<QLineEdit*>(QString::fromLatin1(peerui::RpcUserEntry));
        rpcPwd = dialog->findChild<QLineEdit*>(QString::fromLatin1(peerui::RpcPasswordEntry));
    }
    // Has to hold before fill or any entry is used, since those dereference the pointers
    // unchecked.
    bool complete() const { return name && group && ip && port && rpcUser && rpcPwd; }
    // Leaves the group as the dialog selected it. The credentials are fixed, and the cases that
    // work out an expected error themselves pass the same "user" and "pwd".
    void fill(const QString& n, const QString& i, const QString& p) const {
        name->setText(n);
        ip->setText(i);
        port->setText(p);
        rpcUser->setText(QStringLiteral("user"));
        rpcPwd->setText(QStringLiteral("pwd"));
    }
};

class PeerDialogsTest : public test::PeerPageTest {
protected:
    // An ASSERT cannot be used in a function that returns a value, so this only records a failure
    // and callers assert complete() again before going on.
    Form openAdd() {
        auto* add = container_->page()->findChild<Button*>(QStringLiteral("addPeer"));
        EXPECT_NE(add, nullptr);
        add->click();
        Form form(test::FindTopLevel<FormDialog>(QStringLiteral("addPeerDialog")));
        EXPECT_TRUE(form.complete());
        return form;
    }

    // The index is the peer's endpoint, which is also the key its card is found by.
    Form openEdit(const std::string& index) {
        cardOf(index).edit->click();
        Form form(test::FindTopLevel<FormDialog>(QStringLiteral("editPeerDialog")));
        EXPECT_TRUE(form.complete());
        return form;
    }

    // Static, so that lambdas without a capture can poll it. True when no top-level window of that
    // name is left.
    static bool closed(const char* name) { return test::CountTopLevel(QString::fromLatin1(name)) == 0; }
};

TEST_F(PeerDialogsTest, AddDialogOpensDisabledWithTheDefaultGroupUntilEveryEntryIsValid) {
    addGroup("A", true);
    build();
    Form form = openAdd();
    ASSERT_TRUE(form.complete());
    EXPECT_EQ(form.dialog->windowTitle(), QStringLiteral("添加节点") + Padding45);
    EXPECT_EQ(form.dialog->confirmButton()->text(), QStringLiteral("添加"));
    EXPECT_EQ(form.dialog->dismissButton()->text(), QStringLiteral("取消"));
    // The default group comes first in the list although the case only added "A".
    EXPECT_EQ(form.group->options(), (QStringList{QStringLiteral("默认分组"), QStringLiteral("A")}));
    EXPECT_EQ(form.group->selected(), QStringLiteral("默认分组"));
    EXPECT_EQ(form.rpcPwd->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(form.dialog->confirmButton()->isEnabled());

    // Each entry in turn; the button comes on only with the last one.
    const std::pair<QLineEdit*, QString> entries[] = {{form.name, QStringLiteral("节点")},
                                                      {form.ip, QStringLiteral("999.1.1.1")},
                                                      {form.port, QStringLiteral("8080")},
                                                      {form.rpcUser, QStringLiteral("u")},
                                                      {form.rpcPwd, QStringLiteral("p")}};
    for (const auto& [entry, text] : entries) {
        // Checked before each text goes in, so the button is seen to be off with none up to four
        // of the five entries filled.
        EXPECT_FALSE(form.dialog->confirmButton()->isEnabled()) << entry->objectName().toStdString();
        entry->setText(text);
    }
    EXPECT_TRUE(form.dialog->confirmButton()->isEnabled());

    // Rejected texts switch it off again, each with its message.
    const struct {
        QLineEdit* entry;
        QString text;
        QString message;
    } rejected[] = {{form.port, QStringLiteral("0"), QStringLiteral("端口格式错误")},
                    {form.port, QStringLiteral("65536"), QStringLiteral("端口格式错误")},
                    {form.ip, QStringLiteral("1.2.3"), QStringLiteral("ip格式不对")},
                    {form.name, QStringLiteral("_x"), QStringLiteral("以字母、数字或中文开头")},
                    {form.rpcPwd, QString(), QStringLiteral("不能为空")}};
    // The ports 0 and 65536 lie just outside the valid range of 1 to 65535.
    for (const auto& r : rejected) {
        // Put back after each rejection, so the next text is judged with every other entry valid.
        const QString good = r.entry->text();
        r.entry->setText(r.text);
        EXPECT_FALSE(form.dialog->confirmButton()->isEnabled()) << r.text.toStdString();
        EXPECT_EQ(form.dialog->errorText(r.entry), r.message);
        r.entry->setText(good);
        EXPECT_TRUE(form.dialog->confirmButton()->isEnabled());
    }

    form.dialog->dismissButton()->click();
    EXPECT_TRUE(WaitUntil([] { return closed("addPeerDialog"); }));
    // Dismissing a completely valid form must still add nothing.
    EXPECT_EQ(peerCount(), 0u);
}

TEST_F(PeerDialogsTest, AddTestsTheCredentialsInTheBackgroundThenAddsAnActivePeerLast) {
    test::AnsweringNode node;
    node.node.setReply([](const httplib::Request&, httplib::Response& res) {
        // Holds the answer back long enough for the checks on the busy form to run while the test
        // is still out.
        std::this_thread::sleep_for(300ms);
        res.set_content(test::NodeInfo, "application/json");
    });
    addPeer("first", "127.0.0.1:1001");
    build();
    Form form = openAdd();
    ASSERT_TRUE(form.complete());
    form.fill(QStringLiteral("新节点"), QStringLiteral("127.0.0.1"), QString::number(node.node.port()));
    // Replaces the name that fill typed, so the stored user is seen to come from the entry.
    form.rpcUser->setText(QStringLiteral("alice"));
    form.dialog->confirmButton()->click();

    // While the node is asked, the form shows its work and cannot be changed or confirmed again.
    EXPECT_TRUE(form.dialog->isVisible());
    EXPECT_TRUE(form.dialog->isBusy());
    EXPECT_TRUE(form.dialog->busyBar()->isVisible());
    EXPECT_FALSE(form.dialog->confirmButton()->isEnabled());
    EXPECT_FALSE(form.name->isEnabled());
    EXPECT_FALSE(form.group->isEnabled());
    // A second click while busy; the single request counted further down shows that it started
    // nothing.
    form.dialog->confirmButton()->click();

    ASSERT_TRUE(WaitUntil([] { return closed("addPeerDialog"); }));
    test::SettleSaves();
    const std::string endpoint = node.endpoint();
    // The new peer's card goes after the one that was there before.
    EXPECT_EQ(cardIndexes(), (Indexes{"127.0.0.1:1001", endpoint}));
    ASSERT_EQ(node.node.requests().size(), 1u);
    const test::RecordedRequest request = node.node.requests().front();
    EXPECT_NE(request.body.find("getinfo"), std::string::npos);

    auto added = peerAt(endpoint);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Name, "新节点");
    EXPECT_EQ(added->Group, DefaultGroupName);
    EXPECT_EQ(added->RpcUser, "alice");
    EXPECT_EQ(added->RpcPwd, "pwd");
    EXPECT_TRUE(added->Actived);
    EXPECT_EQ(peerCount(), 2u);
    const peerui::PeerCard& card = cardOf(endpoint);
    EXPECT_TRUE(card.actived->isChecked());
    // The credential test does not count as a poll: the card still waits for its first latency.
    EXPECT_EQ(card.latency->text(), QStringLiteral("连接中..."));
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("information")), 0);
    // Saved at once.
    ASSERT_TRUE(LoadNodeManagement());
    // The registry has just been loaded from the file, so the peer is found only if it was written
    // there.
    EXPECT_NE(peerAt(endpoint), nullptr);
}

TEST_F(PeerDialogsTest, AddRefusedByTheCredentialTestAddsNothing) {
    // 999.1.1.1 has the shape of an address, so the form takes it.
    build();
    Form form = openAdd();
    ASSERT_TRUE(form.complete());
    form.fill(QStringLiteral("坏节点"), QStringLiteral("999.1.1.1"), QStringLiteral("8080"));
    EXPECT_TRUE(form.dialog->confirmButton()->isEnabled());
    // The credential test itself is made against a loopback port nobody listens on, which the node RPC
    // refuses the same way without reaching for a name server.
    std::string dead;
    {
        // Lives just long enough to be given a port; once it is destroyed nothing listens there.
        test::FakeNode gone;
        dead = gone.endpoint();
    }
    form.ip->setText(QStringLiteral("127.0.0.1"));
    form.port->setText(QString::fromStdString(dead.substr(dead.find(':') + 1)));
    // The expected text comes from the same call the dialog makes, so the case does not depend on
    // the transport's wording.
    const Status expected = rpc::CheckPeerRpcPass(dead, "user", "pwd");
    ASSERT_FALSE(expected);
    form.dialog->confirmButton()->click();
    // Whole, as the dialogs show node text.
    test::ExpectInformation(QStringLiteral("坏节点:连接异常"), NodeText(expected.error().message));
    // The form does not stay open for another try: it closes and the error stands in a dialog of
    // its own.
    EXPECT_TRUE(closed("addPeerDialog"));
    EXPECT_EQ(peerCount(), 0u);
    EXPECT_EQ(table_->cardCount(), 0);
}

TEST_F(PeerDialogsTest, DuplicateEndpointPassesTheTestAndIsRefusedByPeerAdd) {
    test::AnsweringNode node;
    addPeer("old", node.endpoint());
    build();
    // A QPointer turns null when its widget is destroyed, which is how the case later sees that
    // the old card was replaced.
    QPointer<Card> before = cardOf(node.endpoint()).card;
    Form form = openAdd();
    ASSERT_TRUE(form.complete());
    form.fill(QStringLiteral("other"), QStringLiteral("127.0.0.1"), QString::number(node.node.port()));
    form.dialog->confirmButton()->click();
    test::ExpectInformation(QStringLiteral("错误"), QStringLiteral("节点已存在"));
    // The node was asked once, so the duplicate was only noticed after the connection test had
    // passed.
    EXPECT_EQ(node.requestCount(), 1u);
    EXPECT_EQ(peerCount(), 1u);
    EXPECT_EQ(peerAt(node.endpoint())->Name, "old");
    // Rebuilt, unchanged.
    EXPECT_EQ(cardIndexes(), (Indexes{node.endpoint()}));
    EXPECT_TRUE(WaitUntil([&] { return before.isNull(); }));
    EXPECT_NE(cardOf(node.endpoint()).card, nullptr);
}

TEST_F(PeerDialogsTest, EditOpensWithThePeersValuesAndSplitsTheEndpoint) {
    struct Case {
        std::string endpoint;
        QString ip;
        QString port;
        bool enabled;
    };
    const Case cases[] = {{"127.0.0.1:2001", QStringLiteral("127.0.0.1"), QStringLiteral("2001"), true},
                          {"10.0.0.7", QStringLiteral("10.0.0.7"), QString(), false},
                          {"10.0.0.8:2002:9", QStringLiteral("10.0.0.8"), QStringLiteral("2002"), true}};
    addGroup("A", true);
    for (const Case& c : cases) {
        addPeer("n" + c.endpoint, c.endpoint, "A");
    }
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        Form form = openEdit(c.endpoint);
        ASSERT_TRUE(form.complete());
        EXPECT_EQ(form.dialog->windowTitle(), QStringLiteral("编辑节点") + Padding45);
        EXPECT_EQ(form.dialog->confirmButton()->text(), QStringLiteral("保存"));
        EXPECT_EQ(form.name->text(), QString::fromStdString("n" + c.endpoint));
        EXPECT_EQ(form.group->selected(), QStringLiteral("A"));
        EXPECT_EQ(form.ip->text(), c.ip);
        EXPECT_EQ(form.port->text(), c.port);
        EXPECT_EQ(form.rpcUser->text(), QStringLiteral("user"));
        EXPECT_EQ(form.rpcPwd->text(), QStringLiteral("pwd"));
        EXPECT_EQ(form.rpcPwd->echoMode(), QLineEdit::Password);
        EXPECT_EQ(form.dialog->confirmButton()->isEnabled(), c.enabled);
        // A valid port is all the endpoint without one was missing, so the button is on in every
        // round from here.
        form.port->setText(QStringLiteral("2003"));
        EXPECT_TRUE(form.dialog->confirmButton()->isEnabled());
        form.dialog->dismissButton()->click();
        ASSERT_TRUE(WaitUntil([] { return closed("editPeerDialog"); }));
        // The port typed above was dismissed with the dialog, so the peer is still found under its
        // old key.
        EXPECT_NE(peerAt(c.endpoint), nullptr);
    }
}

TEST_F(PeerDialogsTest, EditOfTheNameKeepsTheKeyAndTheLiveData) {
    test::AnsweringNode node;
    auto peer = addPeer("old", node.endpoint(), std::string(DefaultGroupName), true);
    {
        std::lock_guard lock(registryLock);
        // A height no node has reported, to tell live data that was kept from data that was
        // started afresh.
        peer->PeerData->BlockHeight = 500;
    }
    build();
    Form form = openEdit(node.endpoint());
    ASSERT_TRUE(form.complete());
    form.name->setText(QStringLiteral("new"));
    form.dialog->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([] { return closed("editPeerDialog"); }));
    ASSERT_TRUE(WaitUntil([&] { return cardOf(node.endpoint()).name->text() == QStringLiteral("new"); }));
    // The pointers are compared: the edit changed the registered peer in place and did not put a
    // new one there.
    EXPECT_EQ(peerAt(node.endpoint()), peer);
    EXPECT_EQ(peer->Name, "new");
    EXPECT_EQ(peer->PeerData->BlockHeight, 500u);
    EXPECT_TRUE(peer->Actived);
    EXPECT_TRUE(cardOf(node.endpoint()).actived->isChecked());
    // The credential test runs after the dialog has closed, and reports nothing when it passes.
    ASSERT_TRUE(WaitUntil([&] { return node.requestCount() == 1; }));
    // Leaves a little time in which a second request or an error dialog would show up.
    QTest::qWait(100);
    EXPECT_EQ(node.requestCount(), 1u);
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("information")), 0);
}

TEST_F(PeerDialogsTest, EditOfTheEndpointRekeysWithFreshDataAndKeepsTheSwitch) {
    // Serves both rounds at the same endpoint, which works because the registry is emptied between
    // them.
    test::AnsweringNode moved;
    struct Case {
        bool actived;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.actived);
        std::string old;
        {
            test::FakeNode gone;
            // The old endpoint is a port that was just given up, so it differs from the node's and
            // nothing answers there.
            old = gone.endpoint();
        }
        auto peer = addPeer("p", old, std::string(DefaultGroupName), c.actived);
        {
            std::lock_guard lock(registryLock);
            // Both values differ from a fresh peer's, so the checks after the edit can tell that
            // they were reset.
            peer->PeerData->BlockHeight = 500;
            peer->PeerData->Online = true;
        }
        build();
        Form form = openEdit(old);
        ASSERT_TRUE(form.complete());
        form.port->setText(QString::number(moved.node.port()));
        form.dialog->confirmButton()->click();
        ASSERT_TRUE(WaitUntil([] { return closed("editPeerDialog"); }));
        ASSERT_TRUE(WaitUntil([&] { return table_->find(moved.endpoint()) != nullptr; }));
        EXPECT_EQ(cardIndexes(), (Indexes{moved.endpoint()}));
        EXPECT_EQ(peerAt(old), nullptr);
        // The same object under a new key: a pointer taken before the edit still refers to the
        // peer.
        EXPECT_EQ(peerAt(moved.endpoint()), peer);
        EXPECT_EQ(peer->Index, moved.endpoint());
        // Height and online state described the node at the old endpoint, so they start again from
        // 0 and false.
        EXPECT_EQ(peer->PeerData->BlockHeight, 0u);
        EXPECT_FALSE(peer->PeerData->Online);
        EXPECT_EQ(peer->Actived, c.actived);
        EXPECT_EQ(cardOf(moved.endpoint()).actived->isChecked(), c.actived);
        EXPECT_EQ(test::CountTopLevel(QStringLiteral("information")), 0);
        // The next round starts from an empty registry again.
        std::lock_guard lock(registryLock);
        // The list and the map both refer to the peers, so they are emptied together.
        nodeManagement.PeerList.clear();
        nodeManagement.PeerMap.clear();
    }
}

// Once the edit is in force there is nothing left to cancel: while it is saved the dialog cannot be
// dismissed, and then it closes at once, with the cards showing the edit, while the node is still asked.
TEST_F(PeerDialogsTest, EditClosesAsSoonAsItIsSavedWhileTheTestStillRuns) {
    test::AnsweringNode node;
    // Atomic because the node's handler sets it while the test reads it.
    std::atomic<bool> answered{false};
    node.node.setReply([&answered](const httplib::Request&, httplib::Response& res) {
        // Much longer than saving takes, so the dialog can be seen to close before the answer
        // comes.
        std::this_thread::sleep_for(1500ms);
        res.set_content(test::NodeInfo, "application/json");
        answered = true;
    });
    addPeer("old", node.endpoint());
    build();
    Form form = openEdit(node.endpoint());
    ASSERT_TRUE(form.complete());
    form.name->setText(QStringLiteral("new"));
    form.dialog->confirmButton()->click();
    EXPECT_FALSE(form.dialog->dismissButton()->isEnabled());
    // Closing by this route must be held off as well, not only by the disabled button.
    form.dialog->reject();  // Escape, or the window's close button
    EXPECT_TRUE(form.dialog->isVisible());

    ASSERT_TRUE(WaitUntil([] { return closed("editPeerDialog"); }));
    // Still false: the dialog closed without waiting for the node.
    EXPECT_FALSE(answered);
    EXPECT_EQ(cardOf(node.endpoint()).name->text(), QStringLiteral("new"));
    // The handler writes to answered, which is destroyed before the node, so the case must not end
    // until that write is done.
    ASSERT_TRUE(WaitUntil([&] { return answered.load(); }));
    test::SettleSaves();
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("information")), 0);
}

// A card built before its peer moved to another endpoint switches the peer it was built for, never the peer
// now standing at its old endpoint.
TEST_F(PeerDialogsTest, CardSwitchFollowsItsPeerAfterTheEndpointChanged) {
    auto moved = addPeer("moved", "127.0.0.1:1001");
    build();
    // PeerUpdate takes the old key and a full set of new values, so the case copies the peer and
    // changes only where it is.
    Peer values = *moved;
    values.Index = values.Endpoint = "127.0.0.1:1002";
    ASSERT_TRUE(PeerUpdate("127.0.0.1:1001", values));
    // Takes over the key the first peer has just left. The page is not rebuilt, so the card found
    // under this key is still the moved peer's.
    auto newcomer = addPeer("newcomer", "127.0.0.1:1001");

    // A card that looked its peer up by endpoint at the time of the click would switch the
    // newcomer here.
    cardOf("127.0.0.1:1001").actived->click();
    EXPECT_TRUE(moved->Actived);
    EXPECT_FALSE(newcomer->Actived);
}

// Names are the operator's own text: a placeholder, an ampersand or markup in them is shown as typed on the
// card, in the removal question and in the heading of the connection error. ("&amp;" comes only from a file:
// the form refuses a name that begins with punctuation.)
TEST_F(PeerDialogsTest, NamesAreShownAsTypedOnCardsAndInDialogs) {
    struct Case {
        std::string name;
        bool formTakesIt;
    };
    const Case cases[] = {{"x%1", true}, {"A&B", true}, {"a<b>c", true}, {"&amp;", false}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The ports count up from 1001 with the index, so the second loop can work out each
        // endpoint again.
        addPeer(cases[i].name, "127.0.0.1:" + std::to_string(1001 + i));
    }
    build();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString name = QString::fromStdString(cases[i].name);
        const std::string endpoint = "127.0.0.1:" + std::to_string(1001 + i);
        SCOPED_TRACE(cases[i].name);
        // Found under the endpoint the peer was added with. The edit that ends a round moves only
        // that round's peer, so the later ones are still where they were.
        const peerui::PeerCard& card = cardOf(endpoint);
        // A button's "&&" shows one "&" and makes no keyboard mnemonic.
        EXPECT_EQ(card.name->text(), QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        EXPECT_TRUE(QKeySequence::mnemonic(card.name->text()).isEmpty());
        // An accessible name is not parsed for mnemonics, so here the ampersand stays single.
        EXPECT_EQ(card.edit->accessibleName(), QStringLiteral("编辑：") + name);

        card.remove->click();
        QDialog* confirm = test::FindTopLevel<QDialog>(QStringLiteral("confirmation"));
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(test::DialogMessage(confirm), QStringLiteral("确定移除节点(") + name + QStringLiteral(")?"));
        for (const QLabel* label : confirm->findChildren<QLabel*>()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
        test::DialogButton(confirm, QStringLiteral("取消"))->click();
        // The question has to be gone before the next round looks for a window of the same name.
        ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("confirmation")) == 0; }));

        std::string dead;  // a port nothing listens on, another for each peer
        {
            test::FakeNode gone;
            dead = gone.endpoint();
        }
        Form form = openEdit(endpoint);
        ASSERT_TRUE(form.complete());
        EXPECT_EQ(form.name->text(), name);
        // Only the port changes, so the name alone decides whether the form can be confirmed.
        form.port->setText(QString::fromStdString(dead.substr(dead.find(':') + 1)));
        EXPECT_EQ(form.dialog->confirmButton()->isEnabled(), cases[i].formTakesIt);
        if (!cases[i].formTakesIt) {
            form.dialog->dismissButton()->click();
            continue;
        }
        form.dialog->confirmButton()->click();
        // Only the heading is compared, since it carries the name; any message text is accepted.
        test::ExpectInformation(
            name + QStringLiteral(":连接异常"), [](const QString&) { return true; },
            QStringLiteral("the connection error"));
    }
}

// The transport's text names the cause and ends with the offline marker: the dialog shows all of it, plain
// and wrapped, however far past the panels' 60 characters it runs.
TEST_F(PeerDialogsTest, ConnectionErrorDialogShowsTheTransportTextWhole) {
    build();
    std::string dead;
    {
        test::FakeNode gone;
        dead = gone.endpoint();
    }
    const Status expected = rpc::CheckPeerRpcPass(dead, "user", "pwd");
    ASSERT_FALSE(expected);
    const QString whole = QString::fromStdString(expected.error().message);
    // Makes sure the sample can show a cut at all: a text within 60 characters would pass either
    // way.
    ASSERT_GT(whole.size(), 60) << whole.toStdString();
    ASSERT_TRUE(whole.endsWith(QStringLiteral("Offline"))) << whole.toStdString();

    Form form = openAdd();
    ASSERT_TRUE(form.complete());
    form.fill(QStringLiteral("坏节点"), QStringLiteral("127.0.0.1"),
              QString::fromStdString(dead.substr(dead.find(':') + 1)));
    form.dialog->confirmButton()->click();
    QDialog* info = test::FindTopLevel<QDialog>(QStringLiteral("information"));
    ASSERT_NE(info, nullptr);
    auto* message = info->findChild<QLabel*>(QStringLiteral("message"));
    ASSERT_NE(message, nullptr);
    // Without wrapping, a text of this length would stretch the dialog instead of being readable
    // in it.
    EXPECT_TRUE(message->wordWrap());
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    test::ExpectInformation(QStringLiteral("坏节点:连接异常"), whole);
}

TEST_F(PeerDialogsTest, EditToADeadEndpointStaysInForceAndReportsTheConnection) {
    addPeer("p", "127.0.0.1:1001");
    build();
    std::string dead;
    {
        test::FakeNode gone;
        dead = gone.endpoint();
    }
    Form form = openEdit("127.0.0.1:1001");
    ASSERT_TRUE(form.complete());
    form.port->setText(QString::fromStdString(dead.substr(dead.find(':') + 1)));
    form.dialog->confirmButton()->click();
    // Asked separately for the text the dialog should show; the same port is refused again with
    // the same message.
    const Status expected = rpc::CheckPeerRpcPass(dead, "user", "pwd");
    ASSERT_FALSE(expected);
    test::ExpectInformation(QStringLiteral("p:连接异常"), NodeText(expected.error().message));
    // Unlike a refused add, the failed test takes nothing back: the card stands at the new
    // endpoint.
    EXPECT_EQ(cardIndexes(), (Indexes{dead}));
    ASSERT_TRUE(LoadNodeManagement());
    EXPECT_NE(peerAt(dead), nullptr);
}

TEST_F(PeerDialogsTest, EditRefusedByPeerUpdateSkipsTheTest) {
    test::AnsweringNode node;
    addPeer("a", "127.0.0.1:1001");
    // Already holds the node's endpoint, so giving the other peer this port makes the two keys
    // equal.
    addPeer("b", node.endpoint());
    build();
    Form form = openEdit("127.0.0.1:1001");
    ASSERT_TRUE(form.complete());
    form.port->setText(QString::number(node.node.port()));
    form.dialog->confirmButton()->click();
    test::ExpectInformation(QStringLiteral("错误"), QStringLiteral("节点不能重复！"));
    // The edit is put in force before the node is asked, so a refused edit sends nothing. A
    // duplicate in the add dialog costs one request.
    EXPECT_EQ(node.requestCount(), 0u);
    EXPECT_EQ(cardIndexes(), (Indexes{"127.0.0.1:1001", node.endpoint()}));
    EXPECT_EQ(peerAt("127.0.0.1:1001")->Name, "a");
}

TEST_F(PeerDialogsTest, EditOfAPeerWhoseGroupIsGoneIsIncomplete) {
    addGroup("B", true);
    addPeer("p", "127.0.0.1:1001", "B");
    build();
    {
        // The group goes after the card was built.
        std::lock_guard lock(registryLock);
        // Removes "B", the group added last, while the peer still names it.
        nodeManagement.PeerGroup.pop_back();
    }
    Form form = openEdit("127.0.0.1:1001");
    ASSERT_TRUE(form.complete());
    EXPECT_EQ(form.group->selected(), QString());
    // The select keeps no option for a group that no longer exists: index -1, with the placeholder
    // showing.
    EXPECT_EQ(form.group->currentIndex(), -1);
    EXPECT_EQ(form.group->placeholderText(), SelectPlaceholder);
    // The missing group does not switch the button off; it is only refused on confirming.
    EXPECT_TRUE(form.dialog->confirmButton()->isEnabled());
    form.name->setText(QStringLiteral("changed"));
    form.dialog->confirmButton()->click();
    test::ExpectInformation(QStringLiteral("错误"), QStringLiteral("节点配置信息不完整！"));
    EXPECT_TRUE(closed("editPeerDialog"));
    // Nothing of a refused edit is kept, not even the valid new name.
    EXPECT_EQ(peerAt("127.0.0.1:1001")->Name, "p");
}

TEST_F(PeerDialogsTest, RemovalTakesAboutASecondThenTheCardIsGone) {
    addPeer("a", "127.0.0.1:1001");
    addPeer("甲", "127.0.0.1:1002");
    build();
    cardOf("127.0.0.1:1002").remove->click();
    QDialog* confirm = test::FindTopLevel<QDialog>(QStringLiteral("confirmation"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("操作节点"));
    EXPECT_EQ(test::DialogMessage(confirm), QStringLiteral("确定移除节点(甲)?"));
    test::DialogButton(confirm, QStringLiteral("确定"))->click();

    // Under way: the card is still there, its actions off, and a second removal cannot start.
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("confirmation")) == 0; }));
    // Looked up again, because the card under test is now the one that shows the removal under
    // way.
    const peerui::PeerCard& card = cardOf("127.0.0.1:1002");
    EXPECT_TRUE(peerui::IsRemoving("127.0.0.1:1002"));
    EXPECT_FALSE(card.remove->isEnabled());
    EXPECT_FALSE(card.edit->isEnabled());
    EXPECT_FALSE(card.actived->isEnabled());
    // Qt ignores click() on a disabled button, so no new question may appear.
    card.remove->click();
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("confirmation")), 0);

    // The removal takes about a second, so the wait is given plenty of room.
    ASSERT_TRUE(WaitUntil([&] { return table_->find("127.0.0.1:1002") == nullptr; }, 4000));
    EXPECT_EQ(cardIndexes(), (Indexes{"127.0.0.1:1001"}));
    EXPECT_EQ(peerAt("127.0.0.1:1002"), nullptr);
    // The mark is tied to the endpoint; left behind, it would still cover a peer added there
    // later.
    EXPECT_FALSE(peerui::IsRemoving("127.0.0.1:1002"));
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("information")), 0);
}

TEST_F(PeerDialogsTest, RemovalCancelledChangesNothingAndAFailedOneStillDropsTheRegistration) {
    auto peer = addPeer("a", "127.0.0.1:1001");
    build();
    cardOf("127.0.0.1:1001").remove->click();
    QDialog* confirm = test::FindTopLevel<QDialog>(QStringLiteral("confirmation"));
    ASSERT_NE(confirm, nullptr);
    test::DialogButton(confirm, QStringLiteral("取消"))->click();
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("confirmation")) == 0; }));
    EXPECT_EQ(peerAt("127.0.0.1:1001"), peer);
    EXPECT_FALSE(peerui::IsRemoving("127.0.0.1:1001"));

    // The peer goes behind the card's back: the removal fails, the registration goes anyway.
    cardOf("127.0.0.1:1001").remove->click();
    confirm = test::FindTopLevel<QDialog>(QStringLiteral("confirmation"));
    ASSERT_NE(confirm, nullptr);
    {
        // Done while the question is open, so the confirmed removal finds no such peer.
        std::lock_guard lock(registryLock);
        nodeManagement.PeerList.clear();
        nodeManagement.PeerMap.clear();
    }
    test::DialogButton(confirm, QStringLiteral("确定"))->click();
    test::ExpectInformation(QStringLiteral("错误"), QStringLiteral("节点不存在！"));
    // The card goes although the removal failed, as no peer stands behind it any more.
    EXPECT_EQ(table_->cardCount(), 0);
}

// A node's refusal reaches the connection dialog as the node wrote it, however it looks, whole up to the
// dialogs' bound of 4,096 characters: a megabyte of it is cut there and must not hold the window up.
TEST_F(PeerDialogsTest, NodeMessagesInTheConnectionDialogArePlainAndCut) {
    const std::string messages[] = {
        "<b>refused</b> <img src=\"/dev/zero\">",
        "&lt;i&gt; &amp; %1",
        "line1\nline2\r\tend\x1B[2J",
        std::string(1 << 20, 'm'),
    };
    build();
    // Not a port that is used, only a number that gives each round a name of its own.
    int port = 2001;
    for (const std::string& message : messages) {
        SCOPED_TRACE(message.substr(0, 40));
        test::FakeNode node;
        // Built with the JSON library, which escapes the quotes and control characters, so the
        // message arrives exactly as listed.
        node.setBody(nlohmann::json{{"code", 5001}, {"message", message}}.dump());
        Form form = openAdd();
        ASSERT_TRUE(form.complete());
        form.fill(QStringLiteral("n%1").arg(port++), QStringLiteral("127.0.0.1"), QString::number(node.port()));
        ASSERT_TRUE(form.dialog->confirmButton()->isEnabled());
        form.dialog->confirmButton()->click();
        // The megabyte is plain ASCII, so cutting bytes equals cutting characters: 1048576 become
        // 4096 and three dots.
        const QString expected =
            QString::fromStdString(message.size() > 4096 ? message.substr(0, 4096) + "..." : message);
        // The counter has moved on since the form was filled: the first round typed n2001 and
        // finds the counter at 2002.
        test::ExpectInformation(QStringLiteral("n%1:连接异常").arg(port - 1), expected);
    }
    EXPECT_EQ(peerCount(), 0u);
}

// Names and credentials with a control character never leave the form: the confirm button stays off with
// the entry's refusal, in the add dialog as in the edit dialog.
TEST_F(PeerDialogsTest, ControlCharactersKeepTheConfirmButtonDisabled) {
    addPeer("p", "127.0.0.1:1001");
    build();
    // Carriage return with line feed, line feed alone, tab, DEL and NUL; most of them sit at the
    // end or in the middle, where a check of the first character would miss them.
    const QString bad[] = {QStringLiteral("x\r\nX-Injected: 1"), QStringLiteral("x\n"), QStringLiteral("x\ty"),
                           QStringLiteral("x\x7F"), QStringLiteral("x") + QChar(0)};
    for (const bool editing : {false, true}) {
        Form form = editing ? openEdit("127.0.0.1:1001") : openAdd();
        ASSERT_TRUE(form.complete());
        // The edit dialog opens already filled in with the peer's values, so only the add dialog
        // needs texts.
        if (!editing) {
            form.fill(QStringLiteral("n"), QStringLiteral("127.0.0.1"), QStringLiteral("1002"));
        }
        ASSERT_TRUE(form.dialog->confirmButton()->isEnabled());
        for (QLineEdit* entry : {form.name, form.rpcUser, form.rpcPwd, form.ip, form.port}) {
            // Restored after the bad texts, so the next entry is tested with all the others valid.
            const QString good = entry->text();
            for (const QString& text : bad) {
                SCOPED_TRACE((editing ? "edit: " : "add: ") + entry->objectName().toStdString() + " " +
                             text.toStdString());
                entry->setText(entry == form.name ? QStringLiteral("n") + text : text);
                EXPECT_FALSE(form.dialog->confirmButton()->isEnabled());
                EXPECT_FALSE(form.dialog->errorText(entry).isEmpty());
                // The address and port entries may refuse with a message about their format; for
                // those any error text will do.
                if (entry == form.name || entry == form.rpcUser || entry == form.rpcPwd) {
                    EXPECT_EQ(form.dialog->errorText(entry), QStringLiteral("不能包含控制字符"));
                }
            }
            entry->setText(good);
            EXPECT_TRUE(form.dialog->confirmButton()->isEnabled());
        }
        form.dialog->dismissButton()->click();
        ASSERT_TRUE(WaitUntil([&] { return closed(editing ? "editPeerDialog" : "addPeerDialog"); }));
    }
    EXPECT_EQ(peerCount(), 1u);
    // The edit was dismissed, so none of the texts tried in it reached the peer.
    EXPECT_EQ(peerAt("127.0.0.1:1001")->RpcPwd, "pwd");
}

// A removal whose save fails leaves the peer as the file still has it: its card comes back, usable, and the
// same removal goes through once saving works again.
TEST_F(PeerDialogsTest, FailedRemovalBringsTheCardBackAndCanBeRepeated) {
    addPeer("a", "127.0.0.1:1001");
    // Added switched on, so the card that returns can be seen to keep its switch.
    auto b = addPeer("b", "127.0.0.1:1002", std::string(DefaultGroupName), true);
    addPeer("c", "127.0.0.1:1003");
    build();
    const std::string goodFile = PeerRecordFile;
    // A regular file where the path below needs a directory, so nothing can be written to the new
    // path and the save fails.
    test::WriteTextFile(dir_.file("plain"), "x");
    PeerRecordFile = dir_.file("plain/configure.yaml");

    cardOf("127.0.0.1:1002").remove->click();
    QDialog* confirm = test::FindTopLevel<QDialog>(QStringLiteral("confirmation"));
    ASSERT_NE(confirm, nullptr);
    test::DialogButton(confirm, QStringLiteral("确定"))->click();
    test::ExpectInformation(
        QStringLiteral("错误"),
        [](const QString& shown) { return shown.startsWith(QStringLiteral("PeerRemove Err :保存文件失败1:")); },
        QStringLiteral("the failed save"));
    // Waits for both: the removal mark cleared and the card back. Either alone could be seen
    // before the rest is done.
    ASSERT_TRUE(WaitUntil([&] { return !peerui::IsRemoving("127.0.0.1:1002") && table_->find("127.0.0.1:1002"); }));
    // The card returns to its place in the middle and is not appended at the end.
    EXPECT_EQ(cardIndexes(), (Indexes{"127.0.0.1:1001", "127.0.0.1:1002", "127.0.0.1:1003"}));
    const peerui::PeerCard& card = cardOf("127.0.0.1:1002");
    EXPECT_TRUE(card.remove->isEnabled());
    EXPECT_TRUE(card.edit->isEnabled());
    EXPECT_TRUE(card.actived->isEnabled());
    EXPECT_TRUE(card.actived->isChecked()) << "switched as it was";
    // The very same object is registered again, so its live data and other holders of the pointer
    // are not affected.
    EXPECT_EQ(peerAt("127.0.0.1:1002"), b);

    PeerRecordFile = goodFile;
    // The card is looked up afresh, because the one clicked before may have been replaced when it
    // came back.
    cardOf("127.0.0.1:1002").remove->click();
    confirm = test::FindTopLevel<QDialog>(QStringLiteral("confirmation"));
    ASSERT_NE(confirm, nullptr);
    test::DialogButton(confirm, QStringLiteral("确定"))->click();
    ASSERT_TRUE(WaitUntil([&] { return table_->find("127.0.0.1:1002") == nullptr; }, 4000));
    EXPECT_EQ(cardIndexes(), (Indexes{"127.0.0.1:1001", "127.0.0.1:1003"}));
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("information")), 0);
    ASSERT_TRUE(LoadNodeManagement());
    EXPECT_EQ(peerAt("127.0.0.1:1002"), nullptr);
    // Counted after reading the file, so the two other peers were saved along with the removal.
    EXPECT_EQ(peerCount(), 2u);
}

}  // namespace
}  // namespace stakeboard::ui
