// The console itself, started on a file whose passwords rest in a locked keyring: it says so once, keeps the
// references, and says so again once the keyring is unlocked and has given the passwords.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "core/keyring_passwords.h"
#include "core/registry.h"
#include "core/secret_service.h"
#include "keyring_daemon.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;

// The search resumes one character past each hit, so overlapping matches count too: "aa" in "aaa"
// gives 2.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ConsoleKeyringTest, ALockedKeyringAtStartIsSaidOnceTheReferencesKeptAndItsUnlockSaidToo) {
    test::KeyringDaemon daemon;
    ASSERT_TRUE(daemon.StartUnlocked());
    test::TempDir home;
    test::ResetRegistry(home);
    const std::string storage = home.file(".config/network.vorn.stakeboard");
    std::filesystem::create_directories(storage);
    PeerRecordFile = storage + "/configure.yaml";
    auto peer = test::InsertPeer("锁住的节点", "127.0.0.1:1", false);
    {
        // The braces end the lock before the passwords are moved; it covers just the writes to the
        // peer's fields.
        MutexLock lock(registryLock);
        peer->RpcUser = "u";
        peer->RpcPwd = "console-secret";
    }
    SecretServiceStore store;
    ASSERT_TRUE(MovePasswordsToKeyring(store));
    // These exact bytes are the baseline: the file must equal them both while the keyring is
    // locked and after its unlock, so a password written back in plain text would show.
    const std::string moved = test::ReadTextFile(PeerRecordFile);
    ASSERT_NE(moved.find("rpcpwd: {keyring:"), std::string::npos) << moved;

    // Takes over from the unlocked daemon, so the console starts with references that it cannot
    // resolve yet.
    ASSERT_TRUE(daemon.StartLocked());
    const std::string said = home.file("stderr.txt");
    // The console gets the same home that the registry was written under, and its standard error
    // goes to a file that can be read while it runs.
    test::ChildProcess console(STAKEBOARD_BINARY, {}, daemon.ChildEnvironment(home.path()), said);
    ASSERT_TRUE(test::Eventually([&] {
        return test::ReadTextFile(said).find("系统钥匙串不可用") != std::string::npos;
    })) << test::ReadTextFile(said);
    // The wait above ends at the first message, so only further time can show a repeated one.
    std::this_thread::sleep_for(7s);  // two more looks at the keyring
    const std::string locked = test::ReadTextFile(said);
    EXPECT_EQ(occurrences(locked, "系统钥匙串不可用"), 1u) << locked;
    // The pattern admits no line break between message and node name, so both must stand on one
    // dated line.
    EXPECT_TRUE(std::regex_search(
        locked, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} 系统钥匙串不可用[^\n]*锁住的节点)")))
        << locked;
    EXPECT_EQ(test::ReadTextFile(PeerRecordFile), moved);

    ASSERT_TRUE(daemon.StartUnlocked());
    EXPECT_TRUE(test::Eventually(
        [&] { return test::ReadTextFile(said).find("系统钥匙串已可用，已读取 1 个节点的密码") != std::string::npos; },
        15s))
        << test::ReadTextFile(said);
    EXPECT_EQ(test::ReadTextFile(PeerRecordFile), moved);
    // SIGTERM must lead to an ordinary exit with code 0 within the limit, not to death by the
    // signal.
    console.signal(SIGTERM);
    EXPECT_EQ(console.waitFor(30s), 0) << test::ReadTextFile(said);
}

}  // namespace
}  // namespace stakeboard
