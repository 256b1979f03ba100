#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iostream>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/peer_operations.h"
#include "core/registry.h"
#include "poll/status_poller.h"
#include "support/eventually.h"
#include "support/fake_node.h"
#include "support/registry_fixture.h"

namespace stakeboard::peer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A fake node that answers "listaccounts" and "getinfo" from replies the test sets, and counts the calls.
class ScriptedNode {
public:
    ScriptedNode() {
        node.setReply([this](const httplib::Request& req, httplib::Response& res) {
            const auto start = Clock::now();
            const std::string method = nlohmann::json::parse(req.body).at("method");
            std::this_thread::sleep_for(delay);
            const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            std::lock_guard lock(mutex);
            longestAnswerUs = std::max(longestAnswerUs, took);
            calls.push_back({method, Clock::now()});
            res.set_content(method == "listaccounts" ? accounts : info, "application/json");
        });
    }

    size_t count(const std::string& method) {
        std::lock_guard lock(mutex);
        size_t n = 0;
        for (const auto& call : calls) {
            n += call.first == method ? 1 : 0;
        }
        return n;
    }

    void set(std::string accountsReply, std::string infoReply) {
        std::lock_guard lock(mutex);
        accounts = std::move(accountsReply);
        info = std::move(infoReply);
    }

    std::chrono::milliseconds delay{0};  // before each answer; set before the node is polled
    std::mutex mutex;
    int64_t longestAnswerUs = 0;  // the node's own time for one answer, at most
    std::vector<std::pair<std::string, Clock::time_point>> calls;
    std::string accounts =
        R"({"code":2000,"result":[{"Name":"a","AddrCoin":"x","Value":150000000,"ValueFrozen":1,)"
        R"("ValueLockup":2,"Type":1,"MainAddrCoin":"m"},{"Name":"","AddrCoin":"y","Value":50000000,"Type":4}]})";
    std::string info = R"({"code":2000,"result":{"CurrentBlock":100,"HighestBlock":105,"SnapshotHeight":90,)"
                       R"("LightNode":10000000000,"CommunityNode":100000000000,"WitnessNode":1000000000000,)"
                       R"("NameDepositMin":100000000,"BlockTime":10000000000}})";
    test::FakeNode node;  // last: it stops serving before the members its handler uses go away
};

using test::Eventually;

class StatusPollerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetRegistry(dir);
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        stopPoller();
        if (!outputTaken) {
            // Failure messages go to standard output too: show them rather than dropping them.
            const std::string out = testing::internal::GetCapturedStdout();
            if (HasFailure()) {
                std::cerr << out;
            }
        }
    }

    void startPoller() {
        poller = std::jthread([](std::stop_token stop) { peer::Run(stop); });
    }
    void stopPoller() {
        if (poller.joinable()) {
            poller.request_stop();
            poller.join();
        }
    }
    std::string output() {
        stopPoller();
        outputTaken = true;
        return testing::internal::GetCapturedStdout();
    }

    template <typename T>
    T read(const std::function<T()>& get) {
        std::lock_guard lock(registryLock);
        return get();
    }

    test::TempDir dir;
    std::jthread poller;
    bool outputTaken = false;
};

TEST_F(StatusPollerTest, HealthyNodeFillsTheLiveDataAtEveryTick) {
    ScriptedNode node;
    auto peer = test::InsertPeer("p", node.node.endpoint(), true);
    startPoller();
    ASSERT_TRUE(Eventually([&] { return node.count("getinfo") >= 3; }));
    stopPoller();

    std::lock_guard lock(registryLock);
    const PeerData& data = *peer->PeerData;
    EXPECT_TRUE(data.Online);
    ASSERT_EQ(data.Addresses.size(), 2u);
    EXPECT_EQ(data.Addresses[0]->Index, 0);
    EXPECT_EQ(data.Addresses[1]->Index, 1);
    EXPECT_EQ(data.Addresses[0]->Balance, 1.5);
    EXPECT_EQ(data.Addresses[0]->BalanceFrozen, 1e-8);
    EXPECT_EQ(data.Addresses[0]->BalanceLockup, 2e-8);
    EXPECT_EQ(data.Addresses[0]->PeerType, 1);
    EXPECT_EQ(data.Addresses[0]->MainAddrCoin, "m");
    ASSERT_EQ(data.AddressNameListOut.size(), 2u);
    EXPECT_EQ(data.AddressNameListOut[0]->Label, "a   x");
    EXPECT_EQ(data.AddressNameListOut[1]->Label, "y");
    EXPECT_EQ(data.AddressNameListOut[1]->Address, "y");
    EXPECT_EQ(data.TotalBalance, 2.0);
    EXPECT_EQ(data.BlockHeight, 100u);
    EXPECT_EQ(data.HighestBlock, 105u);
    EXPECT_EQ(data.SnapshotHeight, 90u);
    EXPECT_EQ(data.LightPeerMiningDeposit, 10000000000u);
    EXPECT_EQ(data.CommunityPeerMiningDeposit, 100000000000u);
    EXPECT_EQ(data.WitnessPeerMiningDeposit, 1000000000000u);
    EXPECT_EQ(data.NameDepositMin, 100000000u);
    EXPECT_EQ(data.BlockTime, 10000000000u);
    EXPECT_GT(data.UpdatedAt, 0);
    EXPECT_GE(peer->POSTUsedTime, 0);
    EXPECT_TRUE(peer->Actived);
    EXPECT_EQ(peer->Error, "");
}

// An update's duration is what its two calls spent on the wire: a node that takes 200 ms over each call reads
// 400 ms, whatever the connection's making or the console's own scheduling add around the calls.
TEST_F(StatusPollerTest, UpdateLatencyIsTheSumOfItsTwoCallsOnTheWire) {
    ScriptedNode node;
    node.delay = 200ms;
    auto peer = test::InsertPeer("p", node.node.endpoint(), true);
    startPoller();
    // The second update runs on the connection the first one kept; both are measured.
    ASSERT_TRUE(Eventually([&] { return node.count("getinfo") >= 2; }, 10s));
    std::vector<int64_t> seen;
    ASSERT_TRUE(Eventually(
        [&] {
            const int64_t used = read<int64_t>([&] { return peer->POSTUsedTime; });
            if (used != 0 && (seen.empty() || seen.back() != used)) {
                seen.push_back(used);
            }
            return seen.size() >= 2 || node.count("getinfo") >= 4;
        },
        10s));
    stopPoller();
    ASSERT_FALSE(seen.empty());
    // Two answers of the node's (200 ms each, or what a loaded machine made of that), and a few milliseconds
    // of loopback on top.
    int64_t longest = 0;
    {
        std::lock_guard lock(node.mutex);
        longest = node.longestAnswerUs;
    }
    const int64_t bound = 2 * longest / 1000 + 15;
    for (const int64_t used : seen) {
        EXPECT_GE(used, 400);
        EXPECT_LE(used, bound);
    }
}

// 0.1 + 0.2 coins is 0.3 on the card, not the 0.30000000000000004 a sum of coin doubles gives.
TEST_F(StatusPollerTest, TotalBalanceIsTheExactSumOfTheBaseUnits) {
    ScriptedNode node;
    node.set(R"({"code":2000,"result":[{"Name":"a","AddrCoin":"x","Value":10000000},)"
             R"({"Name":"b","AddrCoin":"y","Value":20000000}]})",
             node.info);
    auto peer = test::InsertPeer("p", node.node.endpoint(), true);
    startPoller();
    ASSERT_TRUE(Eventually([&] { return node.count("getinfo") >= 1; }));
    stopPoller();
    std::lock_guard lock(registryLock);
    EXPECT_EQ(peer->PeerData->TotalBalance, 0.3);
}

// Until an address is chosen the first one the node lists is the default; a default already set stays,
// whether the node lists it first, elsewhere, or no more.
TEST_F(StatusPollerTest, FirstAddressBecomesTheDefaultAndAChosenOneIsKept) {
    ScriptedNode node;
    auto fresh = test::InsertPeer("p", node.node.endpoint(), true);
    ScriptedNode other;
    auto chosen = test::InsertPeer("q", other.node.endpoint(), true);
    const std::string info = other.info;  // read before the node answers from another thread
    {
        std::lock_guard lock(registryLock);
        EXPECT_EQ(fresh->PeerData->DefaultAddress->Address, "") << "an empty record until one is chosen";
        chosen->PeerData->DefaultAddress = std::make_shared<AddressInfo>(AddressInfo{1, "", "", "y", 0, 0, 0, 4});
    }
    startPoller();
    ASSERT_TRUE(Eventually([&] { return node.count("getinfo") >= 2 && other.count("getinfo") >= 2; }));
    other.set(R"({"code":2000,"result":[{"Name":"c","AddrCoin":"z","Value":1}]})", info);
    const size_t before = other.count("getinfo");
    ASSERT_TRUE(Eventually([&] { return other.count("getinfo") >= before + 2; }));
    stopPoller();
    std::lock_guard lock(registryLock);
    ASSERT_FALSE(fresh->PeerData->Addresses.empty());
    EXPECT_EQ(fresh->PeerData->DefaultAddress, fresh->PeerData->Addresses.front());
    EXPECT_EQ(fresh->PeerData->DefaultAddress->Address, "x");
    EXPECT_EQ(chosen->PeerData->DefaultAddress->Address, "y");
    EXPECT_EQ(chosen->PeerData->Addresses.front()->Address, "z");
}

TEST_F(StatusPollerTest, RefusingNodeGoesOfflineWithOneLineAndIsTriedAgainOnTheEleventhTick) {
    // Accepts and closes at once: nothing arrives before a status, as with a refused connection, and each
    // attempt is counted.
    std::mutex mutex;
    std::vector<Clock::time_point> attempts;
    test::RawServer node([&](int fd, const std::atomic<bool>&) {
        std::lock_guard lock(mutex);
        attempts.push_back(Clock::now());
        ::shutdown(fd, SHUT_RDWR);
    });
    auto peer = test::InsertPeer("p", node.endpoint(), true);
    {
        std::lock_guard lock(registryLock);
        peer->PeerData->Online = true;
    }
    startPoller();
    auto attemptCount = [&] {
        std::lock_guard lock(mutex);
        return attempts.size();
    };
    // A failure is handled once its text is in `Error`; the line follows within the same reply handler,
    // which stopping the poller lets finish.
    auto failureHandled = [&] {
        std::lock_guard lock(registryLock);
        return !peer->Error.empty();
    };
    ASSERT_TRUE(Eventually([&] { return attemptCount() >= 1; }));
    ASSERT_TRUE(Eventually(failureHandled));
    {
        std::lock_guard lock(registryLock);
        peer->Error.clear();
    }
    ASSERT_TRUE(Eventually([&] { return attemptCount() >= 2; }, 8s));
    ASSERT_TRUE(Eventually(failureHandled));
    const std::string out = output();

    std::lock_guard lock(mutex);
    EXPECT_EQ(attempts.size(), 2u);
    // Ten ticks sat out, the eleventh starts the next attempt: 11 × 450 ms after the first.
    EXPECT_GE(attempts[1] - attempts[0], 4900ms);
    EXPECT_EQ(out.rfind("updata: ", 0), 0u) << out;
    EXPECT_TRUE(out.find("Offline\n") != std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;  // one line per failed update
    std::lock_guard registry(registryLock);
    EXPECT_FALSE(peer->PeerData->Online);
    EXPECT_TRUE(peer->Error.ends_with("Offline")) << peer->Error;
}

TEST_F(StatusPollerTest, EmptyAccountListIsRetriedEveryTickWithoutALine) {
    ScriptedNode node;
    node.set(R"({"code":2000,"result":[]})", R"({"code":2000})");
    auto peer = test::InsertPeer("p", node.node.endpoint(), true);
    startPoller();
    ASSERT_TRUE(Eventually([&] { return node.count("listaccounts") >= 4; }, 4s));
    EXPECT_EQ(output(), "");
    EXPECT_EQ(node.count("getinfo"), 0u);
    std::lock_guard lock(registryLock);
    EXPECT_EQ(peer->Error, "缺省地址为空");
    EXPECT_FALSE(peer->PeerData->Online);
}

TEST_F(StatusPollerTest, FailingChainStateKeepsHeightsAndRefreshesBalancesWithoutBackOff) {
    ScriptedNode node;
    node.set(node.accounts, R"({"code":1002,"message":"同步中"})");
    auto peer = test::InsertPeer("p", node.node.endpoint(), true);
    {
        std::lock_guard lock(registryLock);
        peer->PeerData->BlockHeight = 5;
        peer->PeerData->HighestBlock = 6;
    }
    startPoller();
    ASSERT_TRUE(Eventually([&] { return node.count("getinfo") >= 3; }, 4s));
    EXPECT_EQ(output(), "");
    std::lock_guard lock(registryLock);
    EXPECT_EQ(peer->Error, "同步中");
    EXPECT_TRUE(peer->PeerData->Online);
    EXPECT_EQ(peer->PeerData->TotalBalance, 2.0);
    EXPECT_EQ(peer->PeerData->BlockHeight, 5u);
    EXPECT_EQ(peer->PeerData->HighestBlock, 6u);
}

TEST_F(StatusPollerTest, PeerSwitchedOffDuringItsBackOffResumesItsCountdown) {
    ScriptedNode node;
    node.set(R"({"code":1001,"message":"钱包已锁定"})", R"({"code":2000})");
    auto peer = test::InsertPeer("p", node.node.endpoint(), true);
    startPoller();
    ASSERT_TRUE(Eventually([&] { return node.count("listaccounts") >= 1; }));
    const auto firstFailure = Clock::now();
    std::this_thread::sleep_for(450ms * 4);  // four ticks counted down
    SetActivedOff(peer->Index);
    std::this_thread::sleep_for(2s);  // switched off: the countdown rests
    SetActivedOn(peer->Index);
    ASSERT_TRUE(Eventually([&] { return node.count("listaccounts") >= 2; }, 10s));
    // Ten ticks of back-off spent while on, plus the two seconds off.
    EXPECT_GE(Clock::now() - firstFailure, 450ms * 10 + 2s);
    EXPECT_EQ(node.count("listaccounts"), 2u);
    const std::string out = output();
    EXPECT_EQ(out.rfind("updata: 钱包已锁定\n", 0), 0u) << out;
}

TEST_F(StatusPollerTest, EditedEndpointIsPolledUnderItsNewIndexAtOnce) {
    ScriptedNode first;
    ScriptedNode second;
    auto peer = test::InsertPeer("p", first.node.endpoint(), true);
    startPoller();
    ASSERT_TRUE(Eventually([&] { return first.count("getinfo") >= 1; }));
    Peer values;
    {
        std::lock_guard lock(registryLock);  // the poller writes into the record meanwhile
        values = *peer;
    }
    values.Endpoint = values.Index = second.node.endpoint();
    values.PeerData = std::make_shared<PeerData>();
    ASSERT_TRUE(PeerUpdate(first.node.endpoint(), values));
    ASSERT_TRUE(Eventually([&] { return second.count("getinfo") >= 1; }, 3s));
    // The node has answered; the client stores the answer a moment later.
    EXPECT_TRUE(Eventually([&] {
        std::lock_guard lock(registryLock);
        return peer->PeerData->BlockHeight == 100u;
    }));
}

// A node that holds its "listaccounts" reply until the test lets it go, answering with one address of its own.
class HeldNode {
public:
    explicit HeldNode(std::string address) : address_(std::move(address)) {
        node.setReply([this](const httplib::Request& req, httplib::Response& res) {
            const std::string method = nlohmann::json::parse(req.body).at("method");
            std::unique_lock lock(mutex_);
            if (method == "listaccounts") {
                ++accountCalls_;
                changed_.notify_all();
                changed_.wait(lock, [this] { return released_; });
                res.set_content(R"({"code":2000,"result":[{"Name":"","AddrCoin":")" + address_ +
                                    R"(","Value":100000000,"Type":4}]})",
                                "application/json");
                ++answered_;
                changed_.notify_all();
            } else {
                ++infoCalls_;
                res.set_content(R"({"code":2000,"result":{"CurrentBlock":7,"HighestBlock":7}})", "application/json");
            }
        });
    }
    ~HeldNode() { release(); }  // before the server stops, so that it can

    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    bool waitForAccountCall() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [this] { return accountCalls_ > 0; });
    }
    bool waitForAnswer() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [this] { return answered_ > 0; });
    }
    int infoCalls() {
        std::lock_guard lock(mutex_);
        return infoCalls_;
    }

private:
    std::string address_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    int accountCalls_ = 0;
    int answered_ = 0;
    int infoCalls_ = 0;

public:
    test::FakeNode node;  // last: it stops serving before the members its handler uses go away
};

// An update still out for a peer's old endpoint when the endpoint is edited finishes on the record, but
// writes nothing into it: node A's address must not become the default address of the peer that is node B now.
TEST_F(StatusPollerTest, UpdateForTheOldEndpointDoesNotLandAfterTheEndpointWasEdited) {
    HeldNode a("address-of-a");
    HeldNode b("address-of-b");
    auto peer = test::InsertPeer("p", a.node.endpoint(), true);
    startPoller();
    ASSERT_TRUE(a.waitForAccountCall());  // the update for A is out, its reply held

    Peer values;
    {
        std::lock_guard lock(registryLock);
        values = *peer;
    }
    values.Endpoint = values.Index = b.node.endpoint();
    values.PeerData = std::make_shared<PeerData>();
    ASSERT_TRUE(PeerUpdate(a.node.endpoint(), values));
    ASSERT_TRUE(b.waitForAccountCall()) << "the new endpoint is polled at once";

    // A answers now, while B still holds its reply: nothing of A may reach the peer's new live data.
    a.release();
    ASSERT_TRUE(a.waitForAnswer());
    std::this_thread::sleep_for(300ms);  // the client has long read A's reply by then
    {
        std::lock_guard lock(registryLock);
        const PeerData& data = *peer->PeerData;
        EXPECT_TRUE(data.Addresses.empty());
        EXPECT_FALSE(data.Online);
        EXPECT_EQ(peer->POSTUsedTime, 0);
        EXPECT_EQ(peer->Error, "");
    }
    EXPECT_EQ(a.infoCalls(), 0) << "the stale update ends instead of asking A for its chain state";

    b.release();
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard lock(registryLock);
        return peer->PeerData->BlockHeight == 7u;
    }));
    std::lock_guard lock(registryLock);
    ASSERT_EQ(peer->PeerData->Addresses.size(), 1u);
    EXPECT_EQ(peer->PeerData->Addresses[0]->Address, "address-of-b");
    EXPECT_TRUE(peer->Actived);
}

TEST_F(StatusPollerTest, UpdateRunningDuringRemovalDoesNotSwitchThePeerOnAgain) {
    // A node that takes 1.2 s to answer keeps the update in flight while the removal runs.
    ScriptedNode slow;
    slow.node.setReply([](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(1200ms);
        res.set_content(R"({"code":2000,"result":[{"AddrCoin":"x","Value":1}]})", "application/json");
    });
    auto peer = test::InsertPeer("p", slow.node.endpoint(), true);
    startPoller();
    std::this_thread::sleep_for(600ms);  // the first update has started
    ASSERT_TRUE(PeerRemove(peer->Index));
    std::this_thread::sleep_for(1500ms);  // the update has finished on the removed record
    std::lock_guard lock(registryLock);
    EXPECT_FALSE(peer->Actived);
    EXPECT_FALSE(nodeManagement.PeerMap.contains(peer->Index));
}

// One node whose replies are nested far too deep is a failing node like any other: its line, its back-off,
// while the others go on being polled.
TEST_F(StatusPollerTest, DeeplyNestedRepliesFailOneNodeAndTheOthersGoOn) {
    ScriptedNode hostile;
    const std::string nested = R"({"code":2000,"result":)" + std::string(300000, '[') + std::string(300000, ']') + "}";
    hostile.set(nested, nested);
    ScriptedNode healthy;
    auto bad = test::InsertPeer("hostile", hostile.node.endpoint(), true);
    auto good = test::InsertPeer("healthy", healthy.node.endpoint(), true);
    startPoller();
    ASSERT_TRUE(Eventually([&] { return healthy.count("getinfo") >= 4; }));
    const std::string out = output();
    EXPECT_NE(out.find("updata: "), std::string::npos) << out;
    EXPECT_NE(out.find("回复嵌套超过 64 层，已拒绝"), std::string::npos) << out;
    std::lock_guard lock(registryLock);
    EXPECT_EQ(good->PeerData->BlockHeight, 100u);
    EXPECT_TRUE(good->PeerData->Online);
    EXPECT_NE(bad->Error.find("回复嵌套超过 64 层，已拒绝"), std::string::npos) << bad->Error;
}

TEST_F(StatusPollerTest, SilentNodeDoesNotDelayTheOthers) {
    test::RawServer silent([](int, const std::atomic<bool>& stopping) {
        while (!stopping) {
            std::this_thread::sleep_for(20ms);
        }
    });
    ScriptedNode healthy;
    test::InsertPeer("silent", silent.endpoint(), true);
    test::InsertPeer("healthy", healthy.node.endpoint(), true);
    startPoller();
    // Within the silent node's six-second wait the healthy one is updated tick after tick.
    ASSERT_TRUE(Eventually([&] { return healthy.count("getinfo") >= 8; }, 5500ms));
}

// What a node says in a failure reaches standard output as one line of at most 512 characters, with its
// control characters escaped: no forged second line, no terminal escape, no 1 MiB line.
TEST_F(StatusPollerTest, NodeMessagesReachStandardOutputEscapedAndCut) {
    struct Case {
        std::string message;
        std::string shown;   // what the line must hold
        std::string absent;  // what it must not
    };
    const std::string huge(1024 * 1024, 'A');
    const Case cases[] = {
        {"bad\nupdata: forged line", "updata: bad\\nupdata: forged line", "bad\nupdata"},
        {"\x1b[2J\x1b]0;title\x07wiped", "\\x1b[2J\\x1b]0;title\\x07wiped", "\x1b"},
        {"cr\rback", "cr\\rback", "\r"},
        {"c1 \xc2\x9b"
         "31m",
         "c1 \\u009b31m", "\xc2\x9b"},
        {huge, "updata: " + huge.substr(0, 512 - 8 - 3) + "...\n", huge.substr(0, 512)},
    };
    std::vector<std::unique_ptr<ScriptedNode>> nodes;
    std::vector<std::shared_ptr<Peer>> peers;
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto node = std::make_unique<ScriptedNode>();
        node->set(nlohmann::json{{"code", 5009}, {"message", cases[i].message}}.dump(), "{}");
        peers.push_back(test::InsertPeer("p" + std::to_string(i), node->node.endpoint(), true));
        nodes.push_back(std::move(node));
    }
    startPoller();
    // A failure is handled once its text is in `Error`; its line follows in the same reply handler.
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard lock(registryLock);
        for (const auto& peer : peers) {
            if (peer->Error.empty()) {
                return false;
            }
        }
        return true;
    }));
    // The last reply handler finishes its line when the poller stops.
    const std::string out = output();
    size_t lines = 0;
    size_t start = 0;
    for (size_t end = out.find('\n'); end != std::string::npos; start = end + 1, end = out.find('\n', start)) {
        const std::string line = out.substr(start, end - start);
        EXPECT_EQ(line.rfind("updata: ", 0), 0u) << line.substr(0, 80);
        EXPECT_LE(line.size(), 512u);
        ++lines;
    }
    EXPECT_EQ(lines, std::size(cases)) << out.substr(0, 2000);
    for (const Case& c : cases) {
        EXPECT_NE(out.find(c.shown), std::string::npos) << c.shown.substr(0, 80);
        EXPECT_EQ(out.find(c.absent), std::string::npos) << c.absent.substr(0, 80);
    }
}

// A list far longer than any real reply fails that node's update as a malformed reply, while a label that
// is not well-formed UTF-8 costs only its own bytes: the node's accounts all load, the label with U+FFFD.
TEST_F(StatusPollerTest, HugeListsAreRefusedAndBadBytesInALabelAreReplaced) {
    ScriptedNode flooding;
    std::string entries = R"({"code":2000,"result":[)";
    for (int i = 0; i < 100000; ++i) {
        entries += i == 0 ? "{}" : ",{}";
    }
    entries += "]}";
    flooding.set(entries, entries);
    ScriptedNode latin1;
    latin1.set(
        "{\"code\":2000,\"result\":[{\"Name\":\"caf\xe9\",\"AddrCoin\":\"x\",\"Value\":100000000},"
        "{\"Name\":\"b\",\"AddrCoin\":\"y\",\"Value\":200000000}]}",
        R"({"code":2000,"result":{"CurrentBlock":7}})");
    auto flooded = test::InsertPeer("flooding", flooding.node.endpoint(), true);
    auto labelled = test::InsertPeer("latin1", latin1.node.endpoint(), true);
    startPoller();
    ASSERT_TRUE(Eventually([&] { return latin1.count("getinfo") >= 2 && flooding.count("listaccounts") >= 1; }));
    const std::string out = output();
    EXPECT_NE(out.find("updata: 回复格式错误：列表超过 10000 项，已拒绝"), std::string::npos) << out;
    std::lock_guard lock(registryLock);
    EXPECT_TRUE(flooded->PeerData->Addresses.empty());
    EXPECT_EQ(flooded->Error, "回复格式错误：列表超过 10000 项，已拒绝");
    ASSERT_EQ(labelled->PeerData->Addresses.size(), 2u);
    EXPECT_EQ(labelled->PeerData->Addresses[0]->Name, "caf\xEF\xBF\xBD");
    EXPECT_EQ(labelled->PeerData->Addresses[1]->Name, "b");
    EXPECT_DOUBLE_EQ(labelled->PeerData->TotalBalance, 3.0);
    EXPECT_EQ(labelled->PeerData->BlockHeight, 7u);
    EXPECT_TRUE(labelled->PeerData->Online);
}

}  // namespace
}  // namespace stakeboard::peer
