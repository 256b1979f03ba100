#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QTranslator>

#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "core/all_network.h"
#include "core/registry.h"
#include "peer_page_fixture.h"
#include "ui/dialogs/peer_dialogs.h"
#include "ui/dialogs/server_dialog.h"
#include "ui/widgets/button.h"
#include "ui/widgets/form_dialog.h"
#include "ui/helpers/formatters.h"
#include "ui/notifications/desktop_notifier.h"
#include "ui/pages/page_titles.h"
#include "ui/widgets/select.h"
#include "ui_test_support.h"

// The window's texts under a translator: logic that used to read a shown text keeps working when the text
// is shown in another language, and the parts of a composed text land where the translation puts them,
// outside text exactly as typed.
namespace stakeboard::ui {
namespace {

using test::WaitUntil;

// Stands in for the English translation: the sources it knows, whatever their context, come out as given.
class TableTranslator : public QTranslator {
public:
    explicit TableTranslator(std::map<QString, QString> table) : table_(std::move(table)) {}

    bool isEmpty() const override { return false; }

    QString translate(const char*, const char* source, const char*, int) const override {
        const auto found = table_.find(QString::fromUtf8(source));
        return found != table_.end() ? found->second : QString();
    }

private:
    std::map<QString, QString> table_;
};

const std::map<QString, QString> English = {
    {QStringLiteral("L1数据"), QStringLiteral("L1 data")},
    {QStringLiteral("节点"), QStringLiteral("Nodes")},
    {QStringLiteral("离线"), QStringLiteral("Offline")},
    {QStringLiteral("、"), QStringLiteral(", ")},
    {QStringLiteral("恢复: %1 高度 %2"), QStringLiteral("Height %2: %1 is back")},
    {QStringLiteral("%1 %2 个：%3 等"), QStringLiteral("%2 %1: %3 and more")},
    {QStringLiteral("%1: %2 个节点"), QStringLiteral("%1: %2 nodes")},
    {QStringLiteral("节点: %1"), QStringLiteral("Node %1")},
    {QStringLiteral("可用余额: %1"), QStringLiteral("Available balance %1")},
    {QStringLiteral("默认分组"), QStringLiteral("Default group")},
    {QStringLiteral("分组: %1"), QStringLiteral("Group: %1")},
};

// A fixture of type Base with the translator above installed for the test's duration.
template <typename Base>
class Translated : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        QCoreApplication::installTranslator(&translator_);
    }
    void TearDown() override {
        QCoreApplication::removeTranslator(&translator_);
        Base::TearDown();
    }

    TableTranslator translator_{English};
};

using TranslatedTextsTest = Translated<test::UiTest>;
using TranslatedPeerPageTest = Translated<test::PeerPageTest>;

// The server choice shows its translated name; the dialog still knows it for the L1 server: the stored
// address fills the entries and saving tests the new server before it is stored.
TEST_F(TranslatedTextsTest, ServerDialogKnowsTheL1ServerUnderATranslatedName) {
    auto stored = std::make_shared<AllNetworkData>();
    stored->L1->Endpoint = "10.1.2.3:8090";
    ASSERT_TRUE(ServerUpdate(stored));
    test::StatsServer server(test::SampleFigures);
    QWidget host;
    host.show();

    ServerDialog* dialog = showEditServerDialog(&host, &host, [] {});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->serverChoice()->options(), QStringList{QStringLiteral("L1 data")});
    EXPECT_EQ(dialog->serverChoice()->selected(), QStringLiteral("L1 data"));
    EXPECT_EQ(dialog->ipEntry()->text(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(dialog->portEntry()->text(), QStringLiteral("8090"));

    const QStringList parts = QString::fromStdString(server.endpoint()).split(QLatin1Char(':'));
    dialog->ipEntry()->setText(parts[0]);
    dialog->portEntry()->setText(parts[1]);
    dialog->confirmButton()->click();
    EXPECT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("serverDialog")) == 0; }));
    EXPECT_EQ(server.requests(), 1);  // the L1 server is tested before it is kept
    std::lock_guard lock(registryLock);
    EXPECT_EQ(nodeManagement.AllNetwork->L1->Endpoint, server.endpoint());
}

// A translation may reorder the parts; names are inserted as typed, a "%2" in one never taken for a part.
TEST_F(TranslatedTextsTest, ComposedTextsFollowTheTranslationAndKeepNamesAsTyped) {
    using notifications::Announcement;
    using notifications::ComposeNotice;
    using notifications::NoticeKind;
    const notifications::Notice back = ComposeNotice({Announcement{"p%1%2", NoticeKind::Recovered, 7}}, false);
    EXPECT_EQ(back.summary, QStringLiteral("Height 7: p%1%2 is back"));

    const std::vector<Announcement> offline = {{"a%3", NoticeKind::Offline, 1},
                                               {"b%1", NoticeKind::Offline, 2},
                                               {"<c>", NoticeKind::Offline, 3},
                                               {"d", NoticeKind::Offline, 4}};
    const notifications::Notice many = ComposeNotice(offline, true);
    EXPECT_EQ(many.summary, QStringLiteral("Offline: 4 nodes"));
    EXPECT_EQ(many.body, QStringLiteral("4 Offline: a%3, b%1, &lt;c&gt; and more"));

    Peer peer;
    peer.Name = "%1 %2";
    EXPECT_EQ(getSelectedPeerTextStr(peer), QStringLiteral("Node %1 %2"));
    AddressInfo address;
    address.Balance = 2.5;
    EXPECT_EQ(getBalanceTextStr(address), QStringLiteral("Available balance 2.5"));

    // Page titles stay the pages' keys; only the shown text is translated.
    EXPECT_EQ(PeersTitle, QStringLiteral("节点"));
    EXPECT_EQ(PageTitleText(PeersTitle), QStringLiteral("Nodes"));
    EXPECT_EQ(PageTitleText(GroupsTitle), GroupsTitle);  // a title without a translation stays as it is
}

// The default group is shown under its translated name, and a peer added to it is stored in it by its own
// name; a group the operator named is shown and stored as typed.
TEST_F(TranslatedPeerPageTest, DefaultGroupIsShownTranslatedAndStoredByItsName) {
    addGroup("默认分组x", true);
    test::AnsweringNode node;
    build();
    auto* add = container_->page()->findChild<Button*>(QStringLiteral("addPeer"));
    ASSERT_NE(add, nullptr);
    add->click();
    auto* dialog = test::FindTopLevel<FormDialog>(QStringLiteral("addPeerDialog"));
    ASSERT_NE(dialog, nullptr);
    auto* group = dialog->findChild<Select*>(QString::fromLatin1(peerui::GroupSelect));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->options(), (QStringList{QStringLiteral("Default group"), QStringLiteral("默认分组x")}));
    EXPECT_EQ(group->selected(), QStringLiteral("Default group"));
    const std::pair<const char*, QString> entries[] = {{peerui::NameEntry, QStringLiteral("n")},
                                                       {peerui::IpEntry, QStringLiteral("127.0.0.1")},
                                                       {peerui::PortEntry, QString::number(node.node.port())},
                                                       {peerui::RpcUserEntry, QStringLiteral("u")},
                                                       {peerui::RpcPasswordEntry, QStringLiteral("p")}};
    for (const auto& [name, text] : entries) {
        auto* entry = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(entry, nullptr) << name;
        entry->setText(text);
    }
    dialog->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("addPeerDialog")) == 0; }));
    test::SettleSaves();
    const auto added = peerAt(node.endpoint());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Group, DefaultGroupName);
    EXPECT_EQ(getSelectedPeerGroupTextStr(*added), QStringLiteral("Group: Default group"));

    // The other group by its position: shown and stored as typed.
    EXPECT_EQ(GroupNameText("默认分组x"), QStringLiteral("默认分组x"));
}

// A group of the operator's literally named "Default group" reads exactly like the translated default group:
// the form still stores each by its own name, whether it is picked in the add dialog or kept by an edit.
TEST_F(TranslatedPeerPageTest, AUserGroupReadingLikeTheDefaultGroupStoresItsOwnName) {
    addGroup("Default group", true);
    test::AnsweringNode node;
    build();
    auto* add = container_->page()->findChild<Button*>(QStringLiteral("addPeer"));
    ASSERT_NE(add, nullptr);
    add->click();
    auto* dialog = test::FindTopLevel<FormDialog>(QStringLiteral("addPeerDialog"));
    ASSERT_NE(dialog, nullptr);
    auto* group = dialog->findChild<Select*>(QString::fromLatin1(peerui::GroupSelect));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->options(), (QStringList{QStringLiteral("Default group"), QStringLiteral("Default group")}));
    EXPECT_EQ(group->selectedIndex(), 0);
    // The operator steps from the first to the second option with the keyboard.
    group->setFocus();
    QTest::keyClick(group, Qt::Key_Down);
    ASSERT_EQ(group->selectedIndex(), 1);
    EXPECT_EQ(group->currentIndex(), 1);
    const std::pair<const char*, QString> entries[] = {{peerui::NameEntry, QStringLiteral("n")},
                                                       {peerui::IpEntry, QStringLiteral("127.0.0.1")},
                                                       {peerui::PortEntry, QString::number(node.node.port())},
                                                       {peerui::RpcUserEntry, QStringLiteral("u")},
                                                       {peerui::RpcPasswordEntry, QStringLiteral("p")}};
    for (const auto& [name, text] : entries) {
        auto* entry = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(entry, nullptr) << name;
        entry->setText(text);
    }
    dialog->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("addPeerDialog")) == 0; }));
    test::SettleSaves();
    const auto added = peerAt(node.endpoint());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Group, "Default group");

    // Editing the peer opens on its own group, and saving keeps it there.
    build();
    cardOf(node.endpoint()).edit->click();
    dialog = test::FindTopLevel<FormDialog>(QStringLiteral("editPeerDialog"));
    ASSERT_NE(dialog, nullptr);
    group = dialog->findChild<Select*>(QString::fromLatin1(peerui::GroupSelect));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->selectedIndex(), 1);
    EXPECT_EQ(group->currentIndex(), 1);
    EXPECT_EQ(group->selectedValue(), QStringLiteral("Default group"));
    dialog->findChild<QLineEdit*>(QString::fromLatin1(peerui::NameEntry))->setText(QStringLiteral("renamed"));
    dialog->confirmButton()->click();
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("editPeerDialog")) == 0; }));
    test::SettleSaves();
    const auto edited = peerAt(node.endpoint());
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->Name, "renamed");
    EXPECT_EQ(edited->Group, "Default group");
    // The file holds it too.
    ASSERT_TRUE(LoadNodeManagement());
    ASSERT_NE(peerAt(node.endpoint()), nullptr);
    EXPECT_EQ(peerAt(node.endpoint())->Group, "Default group");
}

}  // namespace
}  // namespace stakeboard::ui
