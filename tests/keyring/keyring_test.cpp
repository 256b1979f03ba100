// RPC passwords in a real Secret Service: a gnome-keyring-daemon on the private session bus each test runs on
// (dbus-run-session), its keyring unlocked or locked by the test.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <map>
#include <stop_token>
#include <thread>

#include "app/keyring_watch.h"
#include "core/keyring_passwords.h"
#include "core/keyring_reference.h"
#include "core/peer_import.h"
#include "core/peer_operations.h"
#include "core/preferences.h"
#include "core/registry.h"
#include "core/secret_service.h"
#include "keyring_daemon.h"
#include "poll/status_poller.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/fake_node.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;
using test::Eventually;

// The password headers a node received, in order.
std::vector<std::string> passwordsSeen(const test::FakeNode& node) {
    // One entry for each password header, so a request that carries none adds nothing and the size
    // can be less than the number of requests.
    std::vector<std::string> seen;
    for (const test::RecordedRequest& request : node.requests()) {
        for (const auto& [name, value] : request.headers) {
            if (name == "password") {
                seen.push_back(value);
            }
        }
    }
    return seen;
}

// The file's peers as the console reads it: name → (password in the file, reference).
std::map<std::string, std::pair<std::string, std::string>> filePeers(const std::string& path) {
    // Decodes the file anew at each call, so it shows what is on disk and not what the registry
    // holds in memory. A file that can't be decoded fails the test and gives an empty map. Peers
    // of the same name would fall together, the last one winning, so the tests give each peer its
    // own name.
    std::map<std::string, std::pair<std::string, std::string>> peers;
    Result<NodeManagement> decoded = DecodeNodeManagement(test::ReadTextFile(path));
    EXPECT_TRUE(decoded) << (decoded ? "" : decoded.error().message);
    if (decoded) {
        for (const auto& peer : decoded->PeerList) {
            peers[peer->Name] = {peer->RpcPwd, peer->KeyringRef};
        }
    }
    return peers;
}

// Every test begins with an unlocked keyring, a fresh registry and the store installed for the
// calls that take no store argument; the move and resolve functions are handed the same store
// directly. Tests then compare three views of a password: the file through filePeers, the keyring
// through the daemon's secret-tool reads, and the headers that the fake nodes received from the
// poller.
class KeyringTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(daemon.StartUnlocked());
        test::ResetRegistry(dir);
        InstallSecretStore(&store);
    }
    void TearDown() override {
        // The poller is joined before the store is uninstalled, so its thread is no longer running
        // when the pointer changes. The pointer must be cleared because the store dies with the
        // fixture.
        stopPoller();
        InstallSecretStore(nullptr);
    }

    // Peers with the given passwords at the nodes, saved to the file.
    void addPeers(const std::vector<std::pair<std::string, std::string>>& namesAndPasswords,
                  const std::vector<test::FakeNode*>& nodes) {
        for (size_t i = 0; i < namesAndPasswords.size(); ++i) {
            const std::string endpoint = i < nodes.size() ? nodes[i]->endpoint() : "127.0.0.1:" + std::to_string(1 + i);
            auto peer = test::InsertPeer(namesAndPasswords[i].first, endpoint, false);
            MutexLock lock(registryLock);
            peer->RpcUser = "operator";
            peer->RpcPwd = namesAndPasswords[i].second;
        }
        save();
    }
    void save() {
        Result<PendingSave> pending;
        {
            // PrepareSave needs the registry lock; the block releases it before CommitSave does
            // the rest of the save.
            MutexLock lock(registryLock);
            pending = PrepareSave();
        }
        ASSERT_TRUE(CommitSave(pending));
    }
    void switchAllOn() {
        MutexLock lock(registryLock);
        // Changes the registry in memory only. It acts on the peers present now, so a test that
        // loads the file again must call it after the load.
        for (const auto& peer : nodeManagement.PeerList) {
            peer->Actived = true;
        }
    }
    void startPoller() {
        poller = std::jthread([](std::stop_token stop) { peer::Run(stop); });
    }
    void stopPoller() {
        // Not joinable before a start or after an earlier join, so a test may stop the poller
        // itself and TearDown may call this again.
        if (poller.joinable()) {
            poller.request_stop();
            poller.join();
        }
    }

    test::KeyringDaemon daemon;
    test::TempDir dir;
    SecretServiceStore store;
    // Declared last, so it is destroyed first, while the store and the daemon still exist.
    std::jthread poller;
};

TEST_F(KeyringTest, MovedInTheFileKeepsReferencesAfterARestartThePollerSendsThePasswordsMovedOutTheyComeBack) {
    test::FakeNode first;
    test::FakeNode second;
    const std::vector<std::pair<std::string, std::string>> peers = {{"甲", "first-Secret 1"}, {"乙", "密码 two"}};
    addPeers(peers, {&first, &second});

    ASSERT_TRUE(MovePasswordsToKeyring(store));
    const std::string moved = test::ReadTextFile(PeerRecordFile);
    EXPECT_NE(moved.find("passwords_in_keyring: true"), std::string::npos) << moved;
    for (const auto& [name, password] : peers) {
        EXPECT_EQ(moved.find(password), std::string::npos) << "a password left in the file:\n" << moved;
        // The pair is copied out, as the map that filePeers returns is gone at the end of this
        // statement.
        const auto [inFile, reference] = filePeers(PeerRecordFile)[name];
        EXPECT_EQ(inFile, "");
        ASSERT_TRUE(IsKeyringReference(reference)) << moved;
        EXPECT_EQ(daemon.Read(reference), password) << name;  // read by secret-tool, not by the console
        EXPECT_NE(moved.find("rpcpwd: {keyring: \"" + reference + "\"}"), std::string::npos) << moved;
    }
    EXPECT_EQ(daemon.CountItems(), 2);

    // A restart: the file gives references; nothing is polled before the keyring gives the passwords.
    ASSERT_TRUE(LoadNodeManagement());
    EXPECT_EQ(PeersAwaitingKeyring(), (std::vector<std::string>{"甲", "乙"}));
    const KeyringResolution found = ResolveKeyringPasswords(store);
    EXPECT_EQ(found.resolved, 2u);
    EXPECT_TRUE(found.waiting.empty());
    EXPECT_TRUE(PasswordsInKeyringOn());
    switchAllOn();
    startPoller();
    // At least two requests with a password per node, so a later poll is checked as well as the
    // first.
    ASSERT_TRUE(Eventually([&] { return passwordsSeen(first).size() >= 2 && passwordsSeen(second).size() >= 2; }));
    stopPoller();
    for (const std::string& seen : passwordsSeen(first)) {
        EXPECT_EQ(seen, peers[0].second);
    }
    for (const std::string& seen : passwordsSeen(second)) {
        EXPECT_EQ(seen, peers[1].second);
    }

    ASSERT_TRUE(MovePasswordsToFile(store));
    const std::string back = test::ReadTextFile(PeerRecordFile);
    EXPECT_EQ(back.find("{keyring:"), std::string::npos) << back;
    EXPECT_NE(back.find("passwords_in_keyring: false"), std::string::npos) << back;
    // Moving out must also remove the items, not just copy their passwords to the file.
    EXPECT_EQ(daemon.CountItems(), 0);
    // A second load shows that the file now stands alone: no peer waits for the keyring.
    ASSERT_TRUE(LoadNodeManagement());
    EXPECT_TRUE(PeersAwaitingKeyring().empty());
    for (const auto& [name, password] : peers) {
        EXPECT_EQ(filePeers(PeerRecordFile)[name], std::make_pair(password, std::string())) << name;
    }
}

TEST_F(KeyringTest, NewAndEditedPeersFollowTheChoice) {
    addPeers({{"a", "pa"}}, {});
    ASSERT_TRUE(SetPasswordsInKeyring(true));

    auto added = std::make_shared<Peer>();
    added->Name = "b";
    added->Group = std::string(DefaultGroupName);
    added->Endpoint = added->Index = "127.0.0.1:9";
    added->RpcUser = "u";
    added->RpcPwd = "pb-new";
    ASSERT_TRUE(PeerAddFollowingChoice(added));
    const std::string bRef = filePeers(PeerRecordFile)["b"].second;
    EXPECT_EQ(daemon.Read(bRef), "pb-new");
    EXPECT_EQ(test::ReadTextFile(PeerRecordFile).find("pb-new"), std::string::npos);

    struct Edit {
        const char* what;
        std::string password;
        bool sameReference;
    };
    // The order matters, as each edit starts from the reference the one before it left. The first
    // repeats the password that the peer was added with, so it must change nothing in the keyring.
    const Edit edits[] = {{"the same password keeps its item", "pb-new", true},
                          {"a new password gets a new item, the old one removed", "pb-edited", false}};
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        // Read from the file just before the edit, to be compared with the reference the edit
        // leaves there.
        const std::string before = filePeers(PeerRecordFile)["b"].second;
        Peer values = *added;
        values.RpcPwd = edit.password;
        ASSERT_TRUE(PeerUpdateFollowingChoice("127.0.0.1:9", values));
        const std::string after = filePeers(PeerRecordFile)["b"].second;
        EXPECT_EQ(after == before, edit.sameReference);
        EXPECT_EQ(daemon.Read(after), edit.password);
        if (!edit.sameReference) {
            // The read just above succeeded, so the keyring is unlocked and an empty result here
            // means that the old item is gone.
            EXPECT_EQ(daemon.Read(before), std::nullopt);
        }
    }
    // One item for a, moved when the choice was switched on, and one for b. An edit that left its
    // old item behind would make three.
    EXPECT_EQ(daemon.CountItems(), 2);

    // Off: every password comes back, and an edit then writes the file.
    ASSERT_TRUE(SetPasswordsInKeyring(false));
    Peer values = *added;
    values.RpcPwd = "pb-file";
    ASSERT_TRUE(PeerUpdateFollowingChoice("127.0.0.1:9", values));
    EXPECT_EQ(filePeers(PeerRecordFile)["b"], std::make_pair(std::string("pb-file"), std::string()));
    EXPECT_EQ(filePeers(PeerRecordFile)["a"], std::make_pair(std::string("pa"), std::string()));
    EXPECT_EQ(daemon.CountItems(), 0);
}

TEST_F(KeyringTest, ImportedPasswordsFollowTheChoiceAnUpdatedOneWithAFreshItem) {
    addPeers({{"old", "old-pass"}}, {});
    ASSERT_TRUE(SetPasswordsInKeyring(true));
    const std::vector<ImportRow> rows = {
        {2, "new", std::string(DefaultGroupName), "127.0.0.1:7", "u", "imported-pass", std::nullopt},
        {3, "old", std::string(DefaultGroupName), "127.0.0.1:1", "u", "updated-pass", std::nullopt},
    };
    ImportChoices choices;
    choices.updateDuplicates = true;
    ASSERT_TRUE(ApplyImport(rows, choices, [](const ImportRow&) { return std::optional<Error>(); }));
    // Runs after ApplyImport, since it is the step that brings the imported passwords in line with
    // the choice.
    ASSERT_TRUE(FollowChoiceAfterImport(&store));
    const std::string text = test::ReadTextFile(PeerRecordFile);
    for (const auto& [name, password] : {std::pair{"new", "imported-pass"}, std::pair{"old", "updated-pass"}}) {
        const auto [inFile, reference] = filePeers(PeerRecordFile)[name];
        EXPECT_EQ(inFile, "") << name;
        EXPECT_EQ(daemon.Read(reference), password) << name;
        EXPECT_EQ(text.find(password), std::string::npos) << text;
    }
    // With the choice off an import leaves the file's passwords where the import put them.
    ASSERT_TRUE(SetPasswordsInKeyring(false));
    ASSERT_TRUE(
        ApplyImport({{2, "third", std::string(DefaultGroupName), "127.0.0.1:8", "u", "third-pass", std::nullopt}},
                    choices, [](const ImportRow&) { return std::optional<Error>(); }));
    ASSERT_TRUE(FollowChoiceAfterImport(&store));
    EXPECT_EQ(filePeers(PeerRecordFile)["third"], std::make_pair(std::string("third-pass"), std::string()));
}

TEST_F(KeyringTest, LockedAtStartNothingIsSentNorABlankWrittenUntilTheKeyringIsUnlocked) {
    test::FakeNode node;
    addPeers({{"locked-peer", "the-real-password"}}, {&node});
    ASSERT_TRUE(MovePasswordsToKeyring(store));
    // Kept from before the lock, so that the later checks can tell that saves left this very
    // reference in place.
    const std::string reference = filePeers(PeerRecordFile)["locked-peer"].second;

    ASSERT_TRUE(daemon.StartLocked());
    ASSERT_TRUE(LoadNodeManagement());
    const KeyringResolution found = ResolveKeyringPasswords(store);
    EXPECT_EQ(found.resolved, 0u);
    EXPECT_EQ(found.waiting, std::vector<std::string>{"locked-peer"});
    ASSERT_TRUE(found.refusal);
    EXPECT_EQ(found.refusal->failure, SecretStore::Failure::Locked) << found.refusal->error.message;

    switchAllOn();
    startPoller();
    std::this_thread::sleep_for(1500ms);  // three poll ticks
    EXPECT_TRUE(node.requests().empty()) << "a request went out without the keyring's password";
    // Saves meanwhile keep the reference; moving out is refused rather than writing a blank password.
    ASSERT_TRUE(SetDesktopNotify(true));
    // An empty password beside an unchanged reference is the right state here: the saved file
    // still leads to the item, though its password can't be read yet.
    EXPECT_EQ(filePeers(PeerRecordFile)["locked-peer"], std::make_pair(std::string(), reference));
    EXPECT_FALSE(MovePasswordsToFile(store));
    EXPECT_EQ(filePeers(PeerRecordFile)["locked-peer"], std::make_pair(std::string(), reference));

    ASSERT_TRUE(daemon.StartUnlocked());
    // The watch reads the keyring again while the poller is already running, so the waiting peer
    // gets its password without a reload of the file. Its thread uses the fixture's store, and the
    // local jthread is joined at the end of the test body, before the fixture goes.
    std::jthread watch([this](std::stop_token stop) { app::WatchKeyring(stop, store, 100ms); });
    ASSERT_TRUE(Eventually([&] { return !passwordsSeen(node).empty(); }));
    stopPoller();
    watch.request_stop();
    for (const std::string& seen : passwordsSeen(node)) {
        EXPECT_EQ(seen, "the-real-password");
    }
}

// A move in a child process killed with SIGKILL at points through it, then run again to its end: every password is
// in the file or the keyring at each point, and all of them where they belong at the end.
TEST_F(KeyringTest, AMoveKilledHalfWayAndRestartedLosesNoPassword) {
    std::vector<std::pair<std::string, std::string>> peers;
    for (int i = 0; i < 60; ++i) {
        // The multiplier gives each peer a different password, such as pass-0, pass-7919 and
        // pass-15838 for the first three, so a password filed under the wrong peer is noticed.
        peers.emplace_back("peer-" + std::to_string(i), "pass-" + std::to_string(i * 7919));
    }
    addPeers(peers, {});
    const std::string plain = test::ReadTextFile(PeerRecordFile);
    const auto environment = daemon.ChildEnvironment(dir.path());

    // Without killAfter the child runs to its end. With it, the child gets SIGKILL after that
    // time, and the result is -SIGKILL if the signal ended it, or its own exit status if it had
    // finished first.
    auto runMove = [&](const std::string& direction, std::optional<std::chrono::milliseconds> killAfter) {
        test::ChildProcess child(KEYRING_MOVE_TOOL, {PeerRecordFile, direction}, environment, dir.file("child.txt"));
        if (killAfter) {
            std::this_thread::sleep_for(*killAfter);
            child.signal(SIGKILL);
        }
        return child.waitFor(60s);
    };
    // Every password is in the file, or under the file's reference in the keyring.
    auto checkNoneLost = [&](const std::string& when) {
        // One lookup serves all the peers. A failed ASSERT leaves only this lambda: the test goes
        // on, though it is marked as failed.
        auto items = store.LookupAll();
        ASSERT_TRUE(items) << items.error().error.message;
        const auto inFile = filePeers(PeerRecordFile);
        ASSERT_EQ(inFile.size(), peers.size()) << when;
        for (const auto& [name, password] : peers) {
            const auto& [filed, reference] = inFile.at(name);
            // A peer without a reference must have its password in the file; one with a reference
            // must have it under that reference. contains comes before at, so a missing item
            // counts as a lost password and doesn't throw.
            const bool kept =
                reference.empty() ? filed == password : items->contains(reference) && items->at(reference) == password;
            EXPECT_TRUE(kept) << when << ": " << name;
        }
    };

    // The time of one whole move in, process start and loading included, is the yardstick for the
    // kill points below.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runMove("in", std::nullopt), 0) << test::ReadTextFile(dir.file("child.txt"));
    const auto whole =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // Puts the passwords back in the file, where the first round of moves in has to start.
    ASSERT_EQ(runMove("out", std::nullopt), 0) << test::ReadTextFile(dir.file("child.txt"));
    checkNoneLost("after a whole move in and out");

    int caughtBetween = 0;  // kills of a move in that left items written and the file not yet naming them
    for (const std::string direction : {"in", "out"}) {
        const std::string opposite = direction == "in" ? "out" : "in";
        // Moves out need the passwords in the keyring to begin with. After that each round ends
        // with the opposite move, so every kill point starts from the same side.
        if (direction == "out") {
            ASSERT_EQ(runMove("in", std::nullopt), 0) << test::ReadTextFile(dir.file("child.txt"));
        }
        for (const int percent : {10, 25, 40, 55, 70, 85, 100}) {
            const std::string when = direction + " killed at " + std::to_string(percent) + "%";
            const int itemsBefore = daemon.CountItems();
            const std::string fileBefore = test::ReadTextFile(PeerRecordFile);
            // Integer milliseconds: if a whole move took 400 ms, the 25% point falls at 100 ms.
            // Moves out use the same times, though they were measured on a move in, and a late
            // kill may find the child already done.
            const std::optional<int> status = runMove(direction, whole * percent / 100);
            checkNoneLost(when);
            // A move in writes its items before the file names them. Killed between the two, it
            // leaves the file as it was and the item count changed, for example 20 items where
            // there were none.
            if (direction == "in" && status == -SIGKILL && test::ReadTextFile(PeerRecordFile) == fileBefore &&
                daemon.CountItems() != itemsBefore) {
                ++caughtBetween;
            }
            // The second run must succeed from whatever the kill left, also when the first had
            // already finished its work.
            ASSERT_EQ(runMove(direction, std::nullopt), 0) << when << ": " << test::ReadTextFile(dir.file("child.txt"));
            checkNoneLost(when + ", then restarted");
            // A restarted console reads every reference back.
            ASSERT_TRUE(LoadNodeManagement());
            EXPECT_TRUE(ResolveKeyringPasswords(store).waiting.empty()) << when;
            EXPECT_EQ(PasswordsInKeyringOn(), direction == "in") << when;
            ASSERT_EQ(runMove(opposite, std::nullopt), 0) << when << ": " << test::ReadTextFile(dir.file("child.txt"));
        }
    }
    // The kills are placed by time alone, so this makes sure that at least one of the seven moves
    // in was stopped inside that gap; otherwise the hardest case would have gone untried.
    EXPECT_GT(caughtBetween, 0) << "no kill landed between the keyring's writes and the file's";
}

}  // namespace
}  // namespace stakeboard
