/*
 * Drives the group page as an operator does, by clicking its buttons and filling in its dialogs,
 * then checks the rows, the peers' groups in the registry and the saved file. A confirmed change
 * runs on the save queue, so a test calls SettleSaves before it reads the result. Peers are
 * written straight into nodeManagement under registryLock, and the page is then built anew so that
 * its counts include them. Rows are addressed by position, with the default group at row 0. The
 * later tests hold the queue back, to show that a waiting operation keeps to the group that was
 * clicked.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "ui/helpers/background.h"
#include "ui/pages/group_page.h"
#include "ui/pages/page_container.h"
#include "ui/widgets/button.h"
#include "ui/widgets/form_dialog.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

using test::WaitUntil;

// The dialog titles end in these 45 spaces, so the title checks compare them as part of the text.
const QString Padding45 = QString(45, QLatin1Char(' '));

// Shows a real GroupPage in a host window and offers the operator's steps as helpers. list_ points
// into the page now shown and is valid just until the next build().
class GroupPageTest : public test::UiTest {
protected:
    // The base SetUp runs first, since build() makes a page that reads the registry.
    void SetUp() override {
        test::UiTest::SetUp();
        container_ = new PageContainer(&host_);
        host_.resize(600, 700);
        host_.show();
        build();
    }

    // Puts in a new page and looks its list up again, since list_ would otherwise point into the
    // page that was replaced. Tests call it after addPeer to have the peers counted.
    void build() {
        container_->SetPage(new GroupPage(&host_));
        list_ = container_->page()->findChild<GroupList*>(QStringLiteral("groupList"));
        ASSERT_NE(list_, nullptr);
    }

    QStringList rows() const {
        QStringList texts;
        for (int i = 0; i < list_->rowCount(); ++i) {
            texts << list_->nameLabel(i)->text();
        }
        return texts;
    }

    // Writes to the registry without going through the page or the save queue, so the rows keep
    // their old counts until build(). The peer goes into PeerList and PeerMap under one lock, to
    // keep the two in step.
    void addPeer(const std::string& endpoint, const std::string& group) {
        auto peer = std::make_shared<Peer>();
        peer->Index = peer->Endpoint = endpoint;
        peer->Group = group;
        std::lock_guard lock(registryLock);
        nodeManagement.PeerList.push_back(peer);
        nodeManagement.PeerMap[endpoint] = peer;
    }

    // Returns a copy made under the lock, in PeerList order, so that the caller can compare it
    // without holding registryLock.
    std::vector<std::string> peerGroups() {
        std::lock_guard lock(registryLock);
        std::vector<std::string> groups;
        for (const auto& peer : nodeManagement.PeerList) {
            groups.push_back(peer->Group);
        }
        return groups;
    }

    // Returns the dialog still open, so the caller can check or dismiss it; addGroup is the helper
    // that carries the whole step through.
    FormDialog* pressAdd() {
        auto* add = container_->page()->findChild<Button*>(QStringLiteral("addGroup"));
        EXPECT_NE(add, nullptr);
        add->click();
        return test::FindTopLevel<FormDialog>(QStringLiteral("addGroupDialog"));
    }

    void addGroup(const QString& name) {
        FormDialog* dialog = pressAdd();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>()->setText(name);
        // Stops here if the field's own check refuses the name. A duplicate passes this point,
        // since it is refused after confirming, with a message.
        ASSERT_TRUE(dialog->confirmButton()->isEnabled()) << name.toStdString();
        dialog->confirmButton()->click();
        // The group is added on the save queue, so the rows are not up to date until the queued
        // work has settled.
        test::SettleSaves();
    }

    QWidget host_;
    PageContainer* container_ = nullptr;
    GroupList* list_ = nullptr;
};

TEST_F(GroupPageTest, FreshRegistryShowsTheDefaultGroupWhichRefusesChanges) {
    EXPECT_EQ(rows(), QStringList{QStringLiteral("默认分组 (0)")});
    Button* edit = list_->editButton(0);
    Button* remove = list_->deleteButton(0);
    EXPECT_EQ(edit->importance(), Importance::Warning);
    EXPECT_EQ(edit->iconName(), QStringLiteral("documentCreate"));
    EXPECT_EQ(edit->accessibleName(), QStringLiteral("编辑"));
    EXPECT_EQ(edit->toolTip(), QStringLiteral("编辑"));
    EXPECT_EQ(remove->importance(), Importance::Danger);
    EXPECT_EQ(remove->iconName(), QStringLiteral("delete"));
    EXPECT_EQ(remove->accessibleName(), QStringLiteral("删除"));
    auto* add = container_->page()->findChild<Button*>(QStringLiteral("addGroup"));
    EXPECT_EQ(add->text(), QStringLiteral("添加分组"));
    EXPECT_EQ(add->importance(), Importance::High);

    // The default group's buttons stay clickable and answer with a message. The zero counts below
    // make sure that neither the edit dialog nor the confirmation opened as well.
    edit->click();
    test::ExpectInformation(QStringLiteral("错误"), QStringLiteral("默认分组无法修改"));
    remove->click();
    test::ExpectInformation(QStringLiteral("错误"), QStringLiteral("默认分组无法删除"));
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("editGroupDialog")), 0);
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("confirmation")), 0);
}

TEST_F(GroupPageTest, AddGroupAndRefuseADuplicate) {
    FormDialog* dialog = pressAdd();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("添加分组") + Padding45);
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("添加"));
    EXPECT_EQ(dialog->dismissButton()->text(), QStringLiteral("取消"));
    auto* entry = dialog->findChild<QLineEdit*>();
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    // Too long, or beginning with punctuation: the confirm button stays disabled.
    for (const QString& bad : {QString(31, QChar(0x77FF)), QStringLiteral("，矿池"), QStringLiteral("-x")}) {
        entry->setText(bad);
        EXPECT_FALSE(dialog->confirmButton()->isEnabled()) << bad.toStdString();
    }
    entry->setText(QStringLiteral("矿池"));
    dialog->confirmButton()->click();
    test::SettleSaves();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("默认分组 (0)"), QStringLiteral("矿池 (0)")}));
    // The rows show what is in memory; the file shows that the new group was written to disk too.
    EXPECT_NE(test::ReadTextFile(configFile()).find("矿池"), std::string::npos);

    addGroup(QStringLiteral("矿池"));
    test::ExpectInformation(QStringLiteral("错误"), QStringLiteral("分组名重复！"));
    // Still two rows: the refused name has neither added a second entry nor replaced the first.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("默认分组 (0)"), QStringLiteral("矿池 (0)")}));

    // Cancelling adds nothing.
    dialog = pressAdd();
    dialog->findChild<QLineEdit*>()->setText(QStringLiteral("别的"));
    dialog->dismissButton()->click();
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(GroupPageTest, NameHoldingAPlaceholderOrMarkupIsShownAsTyped) {
    // The "%1" would be filled in if the name were put into a format text before the count, and
    // "<b>&" would vanish or change if a label read it as markup.
    addGroup(QStringLiteral("池%1<b>&"));
    addPeer("10.0.0.1:80", "池%1<b>&");
    addPeer("10.0.0.2:80", "池%1<b>&");
    build();
    EXPECT_EQ(rows(), (QStringList{"默认分组 (0)", "池%1<b>& (2)"}));
    // Shown as text, not as markup.
    for (QLabel* label : list_->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("池"))) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
}

TEST_F(GroupPageTest, RenameKeepsTheCountAndDeleteMovesPeersToTheDefaultGroup) {
    addGroup(QStringLiteral("矿池"));
    addGroup(QStringLiteral("备用"));
    addPeer("10.0.0.1:80", "矿池");
    addPeer("10.0.0.2:80", "矿池");
    addPeer("10.0.0.3:80", "默认分组");
    build();
    EXPECT_EQ(rows(), (QStringList{"默认分组 (1)", "矿池 (2)", "备用 (0)"}));

    list_->editButton(1)->click();
    auto* edit = test::FindTopLevel<FormDialog>(QStringLiteral("editGroupDialog"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("编辑分组") + Padding45);
    EXPECT_EQ(edit->confirmButton()->text(), QStringLiteral("保存"));
    auto* entry = edit->findChild<QLineEdit*>();
    EXPECT_EQ(entry->text(), QStringLiteral("矿池"));
    EXPECT_TRUE(edit->confirmButton()->isEnabled());
    entry->setText(QString(31, QLatin1Char('x')));
    EXPECT_FALSE(edit->confirmButton()->isEnabled());
    entry->setText(QStringLiteral("新矿池"));
    edit->confirmButton()->click();
    test::SettleSaves();
    // The count of 2 stays because the rename also rewrites the group text in both peers, as the
    // next check shows; a peer left with the old name would no longer be counted here.
    EXPECT_EQ(rows(), (QStringList{"默认分组 (1)", "新矿池 (2)", "备用 (0)"}));
    EXPECT_EQ(peerGroups(), (std::vector<std::string>{"新矿池", "新矿池", "默认分组"}));

    // Renaming onto another group's name is refused and changes nothing.
    list_->editButton(2)->click();
    edit = test::FindTopLevel<FormDialog>(QStringLiteral("editGroupDialog"));
    ASSERT_NE(edit, nullptr);
    edit->findChild<QLineEdit*>()->setText(QStringLiteral("新矿池"));
    edit->confirmButton()->click();
    test::SettleSaves();
    test::ExpectInformation(QStringLiteral("错误"), QStringLiteral("分组名重复！"));
    EXPECT_EQ(rows(), (QStringList{"默认分组 (1)", "新矿池 (2)", "备用 (0)"}));

    // Delete, dismissed first: nothing changes.
    list_->deleteButton(1)->click();
    QDialog* confirm = test::FindTopLevel<QDialog>(QStringLiteral("confirmation"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle(), QStringLiteral("操作分组"));
    EXPECT_EQ(test::DialogMessage(confirm), QStringLiteral("确定移除(新矿池)?删除后该组节点会分配到默认分组中！"));
    test::DialogButton(confirm, QStringLiteral("取消"))->click();
    EXPECT_EQ(rows().size(), 3);
    // Waits until the dismissed dialog is gone. The next lookup goes by the same object name and
    // could otherwise find the old one.
    ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("confirmation")) == 0; }));

    list_->deleteButton(1)->click();
    confirm = test::FindTopLevel<QDialog>(QStringLiteral("confirmation"));
    ASSERT_NE(confirm, nullptr);
    test::DialogButton(confirm, QStringLiteral("确定"))->click();
    test::SettleSaves();
    // The default group had one peer and takes over the two of the deleted group: 1 + 2 = 3.
    EXPECT_EQ(rows(), (QStringList{"默认分组 (3)", "备用 (0)"}));
    EXPECT_EQ(peerGroups(), (std::vector<std::string>(3, "默认分组")));
    // The list's rows act on the group now at their position.
    list_->deleteButton(1)->click();
    confirm = test::FindTopLevel<QDialog>(QStringLiteral("confirmation"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(test::DialogMessage(confirm), QStringLiteral("确定移除(备用)?删除后该组节点会分配到默认分组中！"));
    test::DialogButton(confirm, QStringLiteral("确定"))->click();
    test::SettleSaves();
    EXPECT_EQ(rows(), QStringList{"默认分组 (3)"});
}

// Holds the save queue until it goes out of scope (or release()), so that the operations the dialogs ask for
// queue up behind each other as they would behind a slow save.
class HeldSaveQueue {
public:
    // open_ is declared before gate_ and so is constructed first, which this initialiser needs to
    // take the future from it.
    HeldSaveQueue() : gate_(open_.get_future().share()) {
        // The job has its own copy of the shared future, so it can finish waiting even if this
        // object is destroyed right after the release. Work submitted later stays behind it in the
        // queue.
        SaveQueue().Submit([gate = gate_] { gate.wait(); });
    }
    ~HeldSaveQueue() { release(); }
    void release() {
        // A promise can be fulfilled once and throws on a second attempt; the flag lets the
        // destructor run after an explicit release().
        if (!released_) {
            released_ = true;
            open_.set_value();
        }
    }

private:
    std::promise<void> open_;
    std::shared_future<void> gate_;
    bool released_ = false;
};

// Deletes and renames asked for one after the other run later, in turn, on the save queue: each acts on the
// group the operator clicked, even though an earlier deletion has moved every group behind it by then; one
// asked for a group deleted meanwhile is refused and changes nothing.
TEST_F(GroupPageTest, QueuedRenameAndDeleteActOnTheClickedGroupNotItsPosition) {
    for (const char* name : {"甲", "乙", "丁"}) {
        addGroup(QString::fromUtf8(name));
    }
    addPeer("10.0.0.1:80", "乙");
    addPeer("10.0.0.2:80", "丁");
    build();
    ASSERT_EQ(rows(), (QStringList{"默认分组 (0)", "甲 (0)", "乙 (1)", "丁 (1)"}));
    // Waits for the confirmation to close before returning, so that the next call finds its own
    // dialog and not this one. The deletion itself may still be waiting in the queue.
    const auto confirmDelete = [this](int row) {
        list_->deleteButton(row)->click();
        QDialog* confirm = test::FindTopLevel<QDialog>(QStringLiteral("confirmation"));
        ASSERT_NE(confirm, nullptr);
        test::DialogButton(confirm, QStringLiteral("确定"))->click();
        ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("confirmation")) == 0; }));
    };
    const auto confirmRename = [this](int row, const QString& name) {
        list_->editButton(row)->click();
        auto* edit = test::FindTopLevel<FormDialog>(QStringLiteral("editGroupDialog"));
        ASSERT_NE(edit, nullptr);
        edit->findChild<QLineEdit*>()->setText(name);
        edit->confirmButton()->click();
        ASSERT_TRUE(WaitUntil([] { return test::CountTopLevel(QStringLiteral("editGroupDialog")) == 0; }));
    };
    {
        // While the gate is held no operation runs, so the rows stay as they were and 丁 is still
        // clicked at row 3. The end of the block opens the gate and the three operations run in
        // turn. SettleSaves has to come after it, since nothing can settle while the gate is shut.
        HeldSaveQueue held;
        confirmDelete(1);                        // 甲
        confirmRename(2, QStringLiteral("丙"));  // 乙, at position 1 once 甲 is gone
        confirmDelete(3);                        // 丁, at position 2 once 甲 is gone
    }
    test::SettleSaves();
    // A refusal would open an information dialog, so none open means all three operations found
    // their group.
    EXPECT_EQ(test::CountTopLevel(QStringLiteral("information")), 0);
    EXPECT_EQ(rows(), (QStringList{"默认分组 (1)", "丙 (1)"}));
    // The peer of 乙 follows the rename to 丙, and the peer of 丁 falls back to the default group.
    // Acting by position would have hit 丁 with the rename and left the last delete without a row.
    EXPECT_EQ(peerGroups(), (std::vector<std::string>{"丙", "默认分组"}));

    // A rename asked for while the group's deletion waits on the queue: the group is gone when it runs.
    {
        HeldSaveQueue held;
        confirmDelete(1);
        // Row 1 is still 丙, as its deletion is waiting, so the dialog opens normally; the refusal
        // comes when the rename's turn arrives.
        confirmRename(1, QStringLiteral("戊"));
    }
    test::SettleSaves();
    test::ExpectInformation(QStringLiteral("错误"), QStringLiteral("分组不存在"));
    // The peer of 丙 joins the one already there, which makes 2.
    EXPECT_EQ(rows(), QStringList{"默认分组 (2)"});
    EXPECT_EQ(test::ReadTextFile(configFile()).find("戊"), std::string::npos);
}

TEST_F(GroupPageTest, NamesWithControlCharactersKeepTheConfirmButtonDisabled) {
    addGroup(QStringLiteral("矿池"));
    FormDialog* add = pressAdd();
    ASSERT_NE(add, nullptr);
    auto* entry = add->findChild<QLineEdit*>();
    // Covers carriage return, line feed, tab, delete (0x7F) and the null character, which is
    // joined in from a QChar between two ordinary letters.
    for (const QString& bad : {QStringLiteral("a\rb"), QStringLiteral("a\nb"), QStringLiteral("a\tb"),
                               QStringLiteral("ab\x7F"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")}) {
        entry->setText(bad);
        EXPECT_FALSE(add->confirmButton()->isEnabled()) << bad.toStdString();
        // The button alone would not tell why it is disabled; the error text makes sure the
        // control character is the reason and not some other rule.
        EXPECT_EQ(add->errorText(entry), QStringLiteral("不能包含控制字符"));
    }
    add->dismissButton()->click();

    list_->editButton(1)->click();
    auto* edit = test::FindTopLevel<FormDialog>(QStringLiteral("editGroupDialog"));
    ASSERT_NE(edit, nullptr);
    entry = edit->findChild<QLineEdit*>();
    // The edit dialog starts with a valid name, so its confirm button is enabled at first and the
    // line break has to disable it again.
    entry->setText(QStringLiteral("矿池\n2"));
    EXPECT_FALSE(edit->confirmButton()->isEnabled());
    EXPECT_EQ(edit->errorText(entry), QStringLiteral("不能包含控制字符"));
    edit->dismissButton()->click();
}

}  // namespace
}  // namespace stakeboard::ui
