/*
 * Runs the statistics poller against an HTTP server on loopback and checks what reaches the shared
 * registry and standard output, then tests the reply reader and fetch on their own. In the poller
 * tests a server is started, its endpoint is written into the registry and the poller thread is
 * launched; the tests then wait on the figures or the request count. The registry is shared with
 * that thread, so the fixture touches it under registryLock. Captured output is read only after
 * the poller has been joined.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <iostream>
#include <chrono>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "core/all_network.h"
#include "core/registry.h"
#include "poll/stats_poller.h"
#include "rpc/stats_client.h"
#include "rpc/wire_format.h"
#include "support/eventually.h"
#include "support/fake_node.h"
#include "support/registry_fixture.h"

namespace stakeboard::allnetwork {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A statistics server on 127.0.0.1 answering GET /v1/GetBlockBase with a status and body the test sets.
class FakeStats {
public:
    FakeStats() {
        // An idle kept-alive connection holds a server worker for up to this many seconds, and the
        // destructor's join waits for the workers.
        server.set_keep_alive_timeout(1);
        server.Get("/v1/GetBlockBase", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // Counted on arrival, before the client has read the answer: a count of n shows that
            // request n came in, not that its reply was handled.
            ++requests;
            res.status = status;
            res.set_content(body, "application/json");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // The destructor's stop() acts on a running server, so the constructor returns only once
        // the server runs; otherwise join() could wait forever.
        while (!server.is_running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~FakeStats() {
        server.stop();
        thread.join();
    }
    // Status and body change under the lock the handler holds, so a request gets the old pair or
    // the new one, never a mixture.
    void reply(int code, std::string text) {
        std::lock_guard lock(mutex);
        status = code;
        body = std::move(text);
    }
    int count() {
        std::lock_guard lock(mutex);
        return requests;
    }
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(port); }

    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    int status = 200;
    int requests = 0;
    std::string body = R"({"code":0,"blockBaseInfo":{"bc":250000000,"wn":21,"cn":5,"ln":40,"pt":100000000}})";
};

using test::Eventually;

class StatsPollerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ResetRegistry(dir);
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        // The poller must end before the capture does, or a late line would escape it.
        stop();
        // A capture can be taken only once, so a test that already called output() skips this.
        if (!outputTaken) {
            // Failure messages go to standard output too: show them rather than dropping them.
            const std::string out = testing::internal::GetCapturedStdout();
            if (HasFailure()) {
                std::cerr << out;
            }
        }
    }
    void setEndpoint(const std::string& endpoint) {
        std::lock_guard lock(registryLock);
        nodeManagement.AllNetwork->L1->Endpoint = endpoint;
    }
    void start() {
        poller = std::jthread([](std::stop_token token) { allnetwork::Run(token); });
    }
    void stop() {
        // After a join the thread is no longer joinable, which makes a second call harmless:
        // output() stops the poller and TearDown does so again.
        if (poller.joinable()) {
            poller.request_stop();
            poller.join();
        }
    }
    std::string output() {
        stop();
        outputTaken = true;
        return testing::internal::GetCapturedStdout();
    }
    // Returns a copy, so that a test compares one consistent set of figures after the lock is
    // released.
    L1Data figures() {
        std::lock_guard lock(registryLock);
        return *nodeManagement.AllNetwork->L1;
    }

    test::TempDir dir;
    std::jthread poller;
    bool outputTaken = false;
};

TEST_F(StatsPollerTest, FiguresArriveAtOnceAndInCoins) {
    FakeStats stats;
    setEndpoint(stats.endpoint());
    start();
    // The limit is half a tick of one second, so a poller that waited for its first tick would
    // fail here.
    ASSERT_TRUE(Eventually([&] { return figures().WitnessNode == 21; }, 500ms)) << "the first fetch comes at once";
    const L1Data l1 = figures();
    // The reply's bc is 250000000 base units; at 100000000 to the coin that is 2.5.
    EXPECT_EQ(l1.Balance, 2.5);
    EXPECT_EQ(l1.CommunityNode, 5);
    EXPECT_EQ(l1.LightNode, 40);
    EXPECT_EQ(l1.PledgeTotal, 1.0);
    EXPECT_EQ(output(), "");
}

TEST_F(StatsPollerTest, NoEndpointNoRequestNoOutput) {
    FakeStats stats;
    start();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(stats.count(), 0);
    EXPECT_EQ(output(), "");
}

TEST_F(StatsPollerTest, FailuresLeaveTheFiguresAndWriteOneLineEach) {
    FakeStats stats;
    setEndpoint(stats.endpoint());
    start();
    ASSERT_TRUE(Eventually([&] { return figures().WitnessNode == 21; }));
    // The refused reply carries wn 99, so a poller that stored it despite the code would show 99
    // instead of 21 below.
    stats.reply(200, R"({"code":7,"blockBaseInfo":{"wn":99}})");
    ASSERT_TRUE(Eventually([&] { return stats.count() >= 3; }));
    stats.reply(200, R"({"code":0})");
    const int before = stats.count();
    // Two more requests, because fetches run one at a time: the arrival of the second shows that
    // the first reply without blockBaseInfo was handled and its line written.
    ASSERT_TRUE(Eventually([&] { return stats.count() >= before + 2; }));
    const L1Data l1 = figures();
    EXPECT_EQ(l1.WitnessNode, 21);
    EXPECT_EQ(l1.Balance, 2.5);
    const std::string out = output();
    EXPECT_NE(out.find("GetBlockBase updata: GetBlockBaseRequestErr Code:7\n"), std::string::npos) << out;
    EXPECT_NE(out.find("GetBlockBase updata: GetBlockBaseRequest: 回复中没有 blockBaseInfo\n"), std::string::npos)
        << out;
}

TEST_F(StatsPollerTest, ErrorStatusWithAGoodBodyIsAcceptedAndANewEndpointTakesEffectNextTick) {
    FakeStats first;
    first.reply(500, R"({"code":0,"blockBaseInfo":{"wn":1}})");
    FakeStats second;
    second.reply(200, R"({"code":0,"blockBaseInfo":{"wn":2}})");
    setEndpoint(first.endpoint());
    start();
    ASSERT_TRUE(Eventually([&] { return figures().WitnessNode == 1; }));
    {
        auto allNetwork = std::make_shared<AllNetworkData>();
        allNetwork->L1->Endpoint = second.endpoint();
        ASSERT_TRUE(ServerUpdate(allNetwork));
    }
    // The servers are destroyed before TearDown stops the poller; a line from a fetch failing in
    // between stays in the capture and is shown only if the test failed.
    ASSERT_TRUE(Eventually([&] { return figures().WitnessNode == 2; }, 2500ms));
    // The new endpoint must also survive loading the registry again, not just sit in memory.
    ASSERT_TRUE(LoadNodeManagement());
    EXPECT_EQ(nodeManagement.AllNetwork->L1->Endpoint, second.endpoint());
}

TEST_F(StatsPollerTest, ServerThatNeverAnswersGetsOneFetchAtATime) {
    std::atomic<int> connections{0};
    test::RawServer silent([&](int, const std::atomic<bool>& stopping) {
        ++connections;
        while (!stopping) {
            std::this_thread::sleep_for(20ms);
        }
    });
    setEndpoint(silent.endpoint());
    start();
    std::this_thread::sleep_for(3500ms);  // three and a half ticks, all while the first fetch waits
    // A fetch started at every tick would have made four connections by now, at 0, 1, 2 and 3
    // seconds.
    EXPECT_EQ(connections.load(), 1);
    const auto stopping = Clock::now();
    stop();
    EXPECT_LT(Clock::now() - stopping, 2s) << "a waiting fetch does not hold up the end";
    EXPECT_EQ(output(), "");  // cut short by the end, not a failure of the server
}

// 16 MiB of short lists of empty objects ([[{},...9,999],...]): each list within its limit, millions of
// entries in all. Refused, whether the server sends it or a body is read: the read stops at the cap, and a
// body within the cap is refused by its entries in all before anything is built.
TEST(StatsClientTest, AHugeReplyIsRefusedBeforeItIsBuilt) {
    std::string list = "[{}";
    // Starting from one object, the loop adds 9,998 more, giving 9,999 in 29,998 characters.
    for (int i = 1; i < 9999; ++i) {
        list += ",{}";
    }
    list += "]";
    std::string huge = "[" + list;
    // Each further list adds 29,999 characters with its comma, so the loop ends at 560 lists,
    // about 5.6 million objects.
    while (huge.size() < (16u << 20)) {
        huge += "," + list;
    }
    huge += "]";
    const std::string tooLarge = "统计服务器的回复超过 1 MiB，已停止读取";
    EXPECT_EQ(rpc::ReadBlockBase(huge).error().message, tooLarge);
    FakeStats server;
    server.reply(200, huge);
    const auto fetched = rpc::GetBlockBase(server.endpoint());
    ASSERT_FALSE(fetched);
    EXPECT_EQ(fetched.error().message, tooLarge);
    // Within the cap: 1 MiB holds about 350,000 empty objects in lists of 9,999.
    std::string withinCap = "[" + list;
    // The 2 leaves room for the comma and the closing bracket. With a cap of 1,048,576 bytes this
    // stops at 34 lists, 339,966 objects in 1,019,967 bytes, so the size check passes and the
    // total of entries is what refuses the body.
    while (withinCap.size() + list.size() + 2 <= rpc::MaxStatsReplyBytes) {
        withinCap += "," + list;
    }
    withinCap += "]";
    EXPECT_EQ(rpc::ReadBlockBase(withinCap).error().message,
              fmt::format("GetBlockBaseRequest decoder.Decode Err: 回复格式错误：各列表合计超过 {} 项，已拒绝 \n",
                          rpc::MaxReplyTotalEntries));
}

TEST(StatsClientTest, RepliesAndTheirTexts) {
    using rpc::ReadBlockBase;
    // Keys match whatever their case, the unknown x is ignored, and so is the stray brace after
    // the first complete value. The reader keeps bc in base units, here the largest unsigned
    // 64-bit value, while wn may be negative.
    const auto good = ReadBlockBase(R"({"CODE":0,"BlockBaseInfo":{"BC":18446744073709551615,"wn":-1},"x":1}{)");
    ASSERT_TRUE(good) << good.error().message;
    EXPECT_EQ(good->Balance, 18446744073709551615u);
    EXPECT_EQ(good->WitnessNode, -1);
    // The code is judged before the missing blockBaseInfo, so the error names the code.
    EXPECT_EQ(ReadBlockBase(R"({"code":7})").error().message, "GetBlockBaseRequestErr Code:7");
    // Not JSON at all, a code of the wrong type, and a negative number for the unsigned bc: all
    // three count as decoding errors.
    for (const char* body : {"<html>502</html>", R"({"code":"0"})", R"({"code":0,"blockBaseInfo":{"bc":-5}})"}) {
        const auto bad = ReadBlockBase(body);
        ASSERT_FALSE(bad) << body;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(bad.error().message.rfind("GetBlockBaseRequest decoder.Decode Err: ", 0), 0u) << bad.error().message;
        EXPECT_TRUE(bad.error().message.ends_with(" \n")) << bad.error().message;
    }
    const auto refused = rpc::GetBlockBase("127.0.0.1:" + std::to_string(test::UnusedPort()));
    ASSERT_FALSE(refused);
    // A refused connection must not borrow the "Offline" wording that a failing peer's error ends
    // with.
    EXPECT_EQ(refused.error().message.find("Offline"), std::string::npos);
}

}  // namespace
}  // namespace stakeboard::allnetwork
