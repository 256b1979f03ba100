// The menu's "密码保存在系统钥匙串" row: named and focusable by keyboard, off by default, a move that cannot happen
// puts the switch back with its reason, and peers waiting on the keyring are shown. (The moves themselves, against a
// real keyring, are tests/keyring.)
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include <memory>

#include "core/keyring_passwords.h"
#include "core/registry.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"
#include "ui/pages/menu_page.h"
#include "ui_test_support.h"

namespace stakeboard::ui {
namespace {

class KeyringRowTest : public test::UiTest {
protected:
    void SetUp() override {
        test::UiTest::SetUp();
        InstallSecretStore(nullptr);  // no keyring: the console on a machine without a Secret Service
    }
};

TEST_F(KeyringRowTest, TheSwitchIsNamedReachedByTabAndOffByDefault) {
    std::unique_ptr<QWidget> menu(BuildMenuPage({}));
    auto* box = menu->findChild<QCheckBox*>(QStringLiteral("passwordsInKeyring"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("密码保存在系统钥匙串"));
    EXPECT_EQ(box->accessibleName(), QStringLiteral("密码保存在系统钥匙串"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(box->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    // Its place in the tab order: tests/ui/language_switch_test.cpp presses Tab through the menu.
    auto* status = menu->findChild<QLabel*>(QStringLiteral("keyringStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
}

TEST_F(KeyringRowTest, AMoveWithoutAKeyringPutsTheSwitchBackWithItsReasonAndLeavesTheFile) {
    test::InsertPeer("p", "127.0.0.1:9", false);
    {
        MutexLock lock(registryLock);
        nodeManagement.PeerList.front()->RpcPwd = "stays-in-the-file";
    }
    std::unique_ptr<QWidget> menu(BuildMenuPage({}));
    auto* box = menu->findChild<QCheckBox*>(QStringLiteral("passwordsInKeyring"));
    auto* status = menu->findChild<QLabel*>(QStringLiteral("keyringStatus"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(status, nullptr);
    box->click();
    EXPECT_FALSE(box->isEnabled());  // greyed while the move runs on the save queue
    test::SettleSaves();
    ASSERT_TRUE(test::WaitUntil([&] { return box->isEnabled(); }));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(status->text(), QStringLiteral("没有可用的系统钥匙串"));
    EXPECT_FALSE(PasswordsInKeyringOn());
    EXPECT_EQ(test::ReadTextFile(configFile()).find("passwords_in_keyring"), std::string::npos);
}

TEST_F(KeyringRowTest, PeersWaitingOnTheKeyringAreCountedAndTheLineGoesWhenNoneWaits) {
    auto peer = test::InsertPeer("waiting", "127.0.0.1:9", false);
    {
        MutexLock lock(registryLock);
        peer->KeyringRef = "0123456789abcdef0123456789abcdef";
        peer->PasswordAwaitsKeyring = true;
    }
    std::unique_ptr<QWidget> menu(BuildMenuPage({}));
    menu->show();
    auto* status = menu->findChild<QLabel*>(QStringLiteral("keyringStatus"));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(test::WaitUntil([&] { return status->isVisible(); }));
    EXPECT_EQ(status->text(), QStringLiteral("系统钥匙串不可用：1 个节点的密码在钥匙串中，解锁前不轮询"));
    {
        MutexLock lock(registryLock);
        peer->RpcPwd = "given";
        peer->PasswordAwaitsKeyring = false;
    }
    EXPECT_TRUE(test::WaitUntil([&] { return !status->isVisible(); }, 5000));
}

}  // namespace
}  // namespace stakeboard::ui
