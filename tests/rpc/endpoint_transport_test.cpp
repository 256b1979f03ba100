/*
 * Checks that an endpoint typed by an operator is understood alike by the blocking call, the two
 * asynchronous transports and the statistics client. everyTransport wraps these four in one
 * function type that takes an endpoint and returns a Status, and each test runs its endpoints
 * through that list. Success is judged at the receiving end, by counting what reached a loopback
 * server or fake node, as well as by the returned Status. The tests own the transports and must
 * keep them alive while the list is in use.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "rpc/multi_transport.h"
#include "rpc/post.h"
#include "rpc/requests.h"
#include "rpc/socket_transport.h"
#include "rpc/stats_client.h"
#include "support/fake_node.h"

namespace stakeboard::rpc {
namespace {

using nlohmann::json;

// An HTTP server on one loopback address that counts what reaches it and remembers the last Host header.
class LoopbackServer {
public:
    // Binds to the wanted port, or to any free one when wanted is 0, and returns only once the
    // server is running. A failed bind is not reported here; it leaves port at -1 for the test to
    // check.
    LoopbackServer(const std::string& address, int wanted) {
        // A node answers POST with code 2000; the statistics server answers GET with code 0.
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's own threads while the test reads the results, hence an
            // atomic counter and a mutex around the text.
            ++requests;
            std::lock_guard lock(mutex);
            host = req.get_header_value("Host");
            res.set_content(req.method == "GET" ? R"({"code":0,"blockBaseInfo":{"bc":1}})" : R"({"code":2000})",
                            "application/json");
        };
        server.Post(".*", answer);
        server.Get(".*", answer);
        // Limits to one second how long an idle kept-alive connection can occupy a worker, which
        // would otherwise slow down the shutdown.
        server.set_keep_alive_timeout(1);
        port = wanted == 0 ? server.bind_to_any_port(address) : (server.bind_to_port(address, wanted) ? wanted : -1);
        if (this->port > 0) {
            // The thread is started only after a successful bind, so the destructor has to test
            // whether there is one.
            thread = std::thread([this] { server.listen_after_bind(); });
            // Waiting here makes sure that stop() in the destructor meets a running server. A stop
            // that came before the start would have no effect, and the join would then wait
            // forever.
            while (!server.is_running()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    // stop() makes the listening call return, and only then can the join finish. The join comes
    // before the members go away because the thread and the handlers use them through this.
    ~LoopbackServer() {
        server.stop();
        if (thread.joinable()) {
            thread.join();
        }
    }
    std::string lastHost() {
        std::lock_guard lock(mutex);
        return host;
    }

    httplib::Server server;
    std::thread thread;
    int port = -1;
    std::atomic<int> requests{0};
    std::mutex mutex;
    std::string host;
};

// Turns a transport's callback into a blocking call. The callback holds a reference to a promise
// on this stack frame, so the function waits for the result before it returns. It relies on the
// transport calling back exactly once: no call would block it forever, and a second one would
// throw.
template <typename Transport>
Result<PostResult> submitAndWait(Transport& transport, const std::string& endpoint) {
    std::promise<Result<PostResult>> promise;
    auto future = promise.get_future();
    transport.Submit(endpoint, "u", "p", requests::GetInfo(),
                     [&promise](Result<PostResult> result) { promise.set_value(std::move(result)); });
    return future.get();
}

// Every way the console reaches an address, each given the endpoint as typed.
using Reach = std::function<Status(const std::string& endpoint)>;

// Drops the reply and keeps only success or the error, so that calls with different result types
// fit one signature.
Status asStatus(const Result<PostResult>& reply) {
    return reply ? Status{} : std::unexpected(reply.error());
}

// Two of the lambdas keep references to multi and sockets, so both must outlive the returned list.
// The names are used in failure messages, and one test picks out "statistics" by name.
std::vector<std::pair<std::string, Reach>> everyTransport(MultiTransport& multi, SocketTransport& sockets) {
    return {
        {"blocking", [](const std::string& e) { return asStatus(Post(e, "u", "p", requests::GetInfo())); }},
        {"multi", [&multi](const std::string& e) { return asStatus(submitAndWait(multi, e)); }},
        {"sockets", [&sockets](const std::string& e) { return asStatus(submitAndWait(sockets, e)); }},
        {"statistics",
         [](const std::string& e) {
             Result<L1BlockBaseInfo> figures = GetBlockBase(e);
             return figures ? Status{} : std::unexpected(figures.error());
         }},
    };
}

// "127.000.000.010" is 127.0.0.10 to an operator; a resolver reading octal would go to 127.0.0.8.
TEST(EndpointTransportTest, ZeroPaddedAddressReachesTheDecimalAddressOnEveryTransport) {
    // Octal 010 is 8, so this server stands where a misread address would lead. It takes a free
    // port first, and the other server then asks for the same number. A misdirected request is
    // therefore answered and counted here instead of ending in a refused connection.
    LoopbackServer octal("127.0.0.8", 0);
    ASSERT_GT(octal.port, 0);
    LoopbackServer decimal("127.0.0.10", octal.port);
    ASSERT_GT(decimal.port, 0) << "127.0.0.10:" << octal.port << " is taken";
    const std::string typed = "127.000.000.010:" + std::to_string(decimal.port);

    // Declared after the servers and so destroyed before them, which means the transports are gone
    // by the time the servers stop.
    MultiTransport multi;
    SocketTransport sockets;
    int expected = 0;
    for (const auto& [name, reach] : everyTransport(multi, sockets)) {
        const Status status = reach(typed);
        ASSERT_TRUE(status) << name << ": " << status.error().message;
        // The counter runs on across the list, so each way of reaching the server must add exactly
        // one request.
        EXPECT_EQ(decimal.requests.load(), ++expected) << name;
        EXPECT_EQ(octal.requests.load(), 0) << name;
        // The Host header carries the address without its padding, not the text as typed.
        EXPECT_EQ(decimal.lastHost(), "127.0.0.10:" + std::to_string(decimal.port)) << name;
    }
}

TEST(EndpointTransportTest, PaddedLoopbackReachesTheFakeNode) {
    test::FakeNode node;
    const std::string typed = "127.000.000.001:" + std::to_string(node.port());
    MultiTransport multi;
    SocketTransport sockets;
    for (const auto& [name, reach] : everyTransport(multi, sockets)) {
        if (name == "statistics") {
            continue;  // the fake node answers POST only
        }
        const Status status = reach(typed);
        EXPECT_TRUE(status) << name << ": " << status.error().message;
    }
    // Four ways of reaching the node, less the one that was skipped.
    EXPECT_EQ(node.requests().size(), 3u);
}

// An endpoint that is no address is refused before anything is sent, without the offline marker.
TEST(EndpointTransportTest, EndpointsThatAreNoAddressSendNothing) {
    test::FakeNode node;
    const std::string port = std::to_string(node.port());
    struct Case {
        std::string endpoint;
        std::string reason;
    };
    const Case cases[] = {
        {"u:p@127.0.0.1:" + port, "地址不能含有用户信息"},
        {"127.0.0.1:" + port + "/x", "地址不能含有路径"},
        {"0x7f.0.0.1:" + port, "IP地址格式错误"},
        {"127.1:" + port, "IP地址格式错误"},
        {"127.0.0.1:" + port + "\r\nX: y", "地址含有控制字符"},
    };
    MultiTransport multi;
    SocketTransport sockets;
    for (const Case& c : cases) {
        for (const auto& [name, reach] : everyTransport(multi, sockets)) {
            const Status status = reach(c.endpoint);
            ASSERT_FALSE(status) << name << " " << c.endpoint;
            const std::string& message = status.error().message;
            // Only part of the message is compared, which leaves room for text around the reason.
            EXPECT_NE(message.find(c.reason), std::string::npos) << name << " " << c.endpoint << ": " << message;
            EXPECT_EQ(message.find("Offline"), std::string::npos) << name << ": " << message;
        }
    }
    EXPECT_TRUE(node.requests().empty());
}

}  // namespace
}  // namespace stakeboard::rpc
