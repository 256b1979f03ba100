#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "rpc/multi_transport.h"
#include "rpc/post.h"
#include "rpc/requests.h"
#include "support/fake_node.h"

namespace stakeboard::rpc {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using Call = std::function<Result<PostResult>(const std::string& endpoint, const json& request)>;

// The same cases run through the blocking call and through the event-driven transport.
class TransportTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == "blocking") {
            call = [](const std::string& endpoint, const json& request) {
                return Post(endpoint, "u", "p", request);
            };
        } else {
            multi = std::make_unique<MultiTransport>();
            call = [this](const std::string& endpoint, const json& request) {
                auto promise = std::make_shared<std::promise<Result<PostResult>>>();
                auto future = promise->get_future();
                multi->Submit(endpoint, "u", "p", request,
                              [promise](Result<PostResult> result) { promise->set_value(std::move(result)); });
                return future.get();
            };
        }
    }

    std::unique_ptr<MultiTransport> multi;
    Call call;
};

std::string consumeRequest(int fd) {
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

void sendText(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

void waitForStop(const std::atomic<bool>& stopping) {
    while (!stopping) {
        std::this_thread::sleep_for(20ms);
    }
}

TEST_P(TransportTest, RepliesBecomeEnvelopesOrTheNodesTexts) {
    test::FakeNode node;
    struct Case {
        int status;
        const char* body;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {200, R"({"code":2000})", true, ""},
        {200, R"({"code":2000,"result":{"a":1}}{"code":1})", true, ""},
        {200, R"({"code":1001})", false, ""},
        {200, R"({"code":1001,"message":"钱包密码错误"})", false, "钱包密码错误"},
        {401, R"({"code":2000})", false, "401 Unauthorized"},
        {500, "", false, "500 Internal Server Error"},
    };
    for (const Case& c : cases) {
        node.setReply([&c](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            res.set_content(c.body, "application/json");
        });
        Result<PostResult> reply = call(node.endpoint(), requests::GetNames());
        ASSERT_EQ(reply.has_value(), c.ok) << c.body;
        if (!c.ok) {
            EXPECT_EQ(reply.error().message, c.error) << c.body;
        }
    }
}

TEST_P(TransportTest, RefusedConnectionEndsInOffline) {
    const std::string endpoint = "127.0.0.1:" + std::to_string(test::UnusedPort());
    Result<PostResult> reply = call(endpoint, requests::GetInfo());
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().message.ends_with("Offline")) << reply.error().message;
    EXPECT_GT(reply.error().message.size(), std::string("Offline").size());
}

TEST_P(TransportTest, EndpointThatIsNoUrlFailsBeforeConnectingWithoutOffline) {
    for (const char* endpoint : {"127.0.0.1:abc", "127.0.0.1:99999", "bad host:1"}) {
        Result<PostResult> reply = call(endpoint, requests::GetInfo());
        ASSERT_FALSE(reply) << endpoint;
        EXPECT_EQ(reply.error().message.find("Offline"), std::string::npos) << reply.error().message;
        EXPECT_FALSE(reply.error().message.empty()) << endpoint;
    }
}

TEST_P(TransportTest, EndpointWithoutPortReachesPortEighty) {
    httplib::Server server;
    if (!server.bind_to_port("127.0.0.1", 80)) {
        GTEST_SKIP() << "port 80 cannot be bound here (needs root or a free port)";
    }
    server.set_keep_alive_timeout(1);
    server.Post("/rpc", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"code":2000,"result":"eighty"})", "application/json");
    });
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::sleep_for(1ms);
    }
    Result<PostResult> reply = call("127.0.0.1", requests::GetNames());
    server.stop();
    thread.join();
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->Result, json("eighty"));
}

TEST_P(TransportTest, NodeThatNeverAnswersEndsAfterSixSecondsAsOffline) {
    test::RawServer silent([](int fd, const std::atomic<bool>& stopping) {
        consumeRequest(fd);
        waitForStop(stopping);
    });
    const auto start = std::chrono::steady_clock::now();
    Result<PostResult> reply = call(silent.endpoint(), requests::GetInfo());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().message.ends_with("Offline")) << reply.error().message;
    EXPECT_GE(elapsed, 5900ms);
    EXPECT_LT(elapsed, 9s);
}

TEST_P(TransportTest, BodyThatTricklesEndsAfterSixSecondsWithoutOffline) {
    test::RawServer trickle([](int fd, const std::atomic<bool>& stopping) {
        consumeRequest(fd);
        sendText(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{");
        for (int i = 0; i < 99 && !stopping; ++i) {
            std::this_thread::sleep_for(1s);
            sendText(fd, " ");
        }
        waitForStop(stopping);
    });
    const auto start = std::chrono::steady_clock::now();
    Result<PostResult> reply = call(trickle.endpoint(), requests::GetInfo());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message.find("Offline"), std::string::npos) << reply.error().message;
    EXPECT_FALSE(reply.error().message.empty());
    EXPECT_GE(elapsed, 5900ms);
    EXPECT_LT(elapsed, 9s);
}

TEST_P(TransportTest, EndlessBodyIsCutOffAtTheCap) {
    test::RawServer endless([](int fd, const std::atomic<bool>& stopping) {
        consumeRequest(fd);
        sendText(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n[");
        const std::string chunk(64 * 1024, ' ');
        // Bounded: a client that ignored the cap would stop us at 64 MiB.
        for (int i = 0; i < 1024 && !stopping; ++i) {
            if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) {
                return;
            }
        }
        waitForStop(stopping);
    });
    Result<PostResult> reply = call(endless.endpoint(), requests::GetInfo());
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "节点的回复超过 16 MiB，已停止读取");
}

INSTANTIATE_TEST_SUITE_P(Transports, TransportTest, ::testing::Values("blocking", "multi"),
                         [](const auto& param) { return std::string(param.param); });

Result<PostResult> submitAndWait(MultiTransport& transport, const std::string& endpoint, const json& request) {
    std::promise<Result<PostResult>> promise;
    auto future = promise.get_future();
    transport.Submit(endpoint, "u", "p", request,
                     [&promise](Result<PostResult> result) { promise.set_value(std::move(result)); });
    return future.get();
}

TEST(MultiTransportTest, KeepsOneConnectionPerNodeBetweenCalls) {
    test::FakeNode node;
    MultiTransport transport;
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(submitAndWait(transport, node.endpoint(), requests::ListAccounts()));
    }
    EXPECT_EQ(node.requests().size(), 6u);
    EXPECT_EQ(node.connectionCount(), 1u);
}

TEST(MultiTransportTest, ManyCallsOverSeveralShardsAllComplete) {
    std::vector<std::unique_ptr<test::FakeNode>> nodes;
    for (int i = 0; i < 5; ++i) {
        nodes.push_back(std::make_unique<test::FakeNode>());
        nodes.back()->setBody(R"({"code":2000,"result":)" + std::to_string(i) + "}");
    }
    MultiTransport transport(2);  // two endpoints per multi handle: five nodes need three
    constexpr int rounds = 40;
    // As the poller does it: every node's call in flight at once, one call per node at a time.
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::future<Result<PostResult>>> futures;
        for (const auto& node : nodes) {
            auto promise = std::make_shared<std::promise<Result<PostResult>>>();
            futures.push_back(promise->get_future());
            transport.Submit(node->endpoint(), "u", "p", requests::GetInfo(),
                             [promise](Result<PostResult> result) { promise->set_value(std::move(result)); });
        }
        for (size_t i = 0; i < futures.size(); ++i) {
            Result<PostResult> reply = futures[i].get();
            ASSERT_TRUE(reply) << reply.error().message;
            EXPECT_EQ(reply->Result, json(static_cast<int>(i)));
        }
    }
    EXPECT_EQ(transport.ShardCount(), 3u);
    for (const auto& node : nodes) {
        EXPECT_EQ(node->requests().size(), static_cast<size_t>(rounds));
    }
}

TEST(MultiTransportTest, SilentNodeDoesNotHoldUpOthers) {
    test::RawServer silent([](int fd, const std::atomic<bool>& stopping) {
        consumeRequest(fd);
        waitForStop(stopping);
    });
    test::FakeNode node;
    MultiTransport transport;
    std::promise<Result<PostResult>> silentPromise;
    auto silentFuture = silentPromise.get_future();
    transport.Submit(silent.endpoint(), "u", "p", requests::GetInfo(),
                     [&silentPromise](Result<PostResult> r) { silentPromise.set_value(std::move(r)); });
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(submitAndWait(transport, node.endpoint(), requests::GetInfo()));
    }
    // Ten answers came back while the silent node's call is still waiting for its time limit.
    EXPECT_EQ(silentFuture.wait_for(0s), std::future_status::timeout);
    EXPECT_TRUE(silentFuture.get().error().message.ends_with("Offline"));
}

TEST(MultiTransportTest, CallsInFlightEndWithAnErrorWhenTheTransportGoes) {
    test::RawServer silent([](int fd, const std::atomic<bool>& stopping) {
        consumeRequest(fd);
        waitForStop(stopping);
    });
    std::promise<Result<PostResult>> promise;
    auto future = promise.get_future();
    {
        MultiTransport transport;
        transport.Submit(silent.endpoint(), "u", "p", requests::GetInfo(),
                         [&promise](Result<PostResult> r) { promise.set_value(std::move(r)); });
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(future.get().error().message, "RPC 传输已停止");
}

}  // namespace
}  // namespace stakeboard::rpc
