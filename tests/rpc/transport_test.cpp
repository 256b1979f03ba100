#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "core/open_files.h"
#include "core/task_pool.h"
#include "rpc/multi_transport.h"
#include "rpc/post.h"
#include "rpc/requests.h"
#include "rpc/socket_transport.h"
#include "support/fake_node.h"

namespace stakeboard::rpc {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

using Call = std::function<Result<PostResult>(const std::string& endpoint, const json& request)>;

// Waits for the reply of an event-driven transport.
template <typename Transport>
Result<PostResult> submitAndWait(Transport& transport, const std::string& endpoint, const json& request,
                                 const std::string& user = "u", const std::string& password = "p") {
    // The callback holds a reference to this local promise, which works because get() below keeps
    // the frame alive until a result is set. A transport that dropped its callback would hang the
    // test here rather than fail it.
    std::promise<Result<PostResult>> promise;
    auto future = promise.get_future();
    transport.Submit(endpoint, user, password, request,
                     [&promise](Result<PostResult> result) { promise.set_value(std::move(result)); });
    return future.get();
}

// The same cases run through the blocking call and through both event-driven transports.
class TransportTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // Copied into a std::string so that the comparisons below look at the text; comparing the
        // const char* parameter itself would compare pointers.
        const std::string kind = GetParam();
        if (kind == "blocking") {
            call = [](const std::string& endpoint, const json& request) { return Post(endpoint, "u", "p", request); };
        } else if (kind == "multi") {
            multi = std::make_unique<MultiTransport>();
            call = [this](const std::string& endpoint, const json& request) {
                return submitAndWait(*multi, endpoint, request);
            };
        } else {
            // Every value other than "blocking" and "multi" lands here, so a new parameter without
            // its own branch would run the socket transport again under a different name.
            sockets = std::make_unique<SocketTransport>();
            call = [this](const std::string& endpoint, const json& request) {
                return submitAndWait(*sockets, endpoint, request);
            };
        }
    }

    // At most one of the two transports is set, and both stay null for "blocking". They belong to
    // the fixture, which gtest builds anew for each test, so no kept connection carries over from
    // one case to the next.
    std::unique_ptr<MultiTransport> multi;
    std::unique_ptr<SocketTransport> sockets;
    Call call;
};

// Does a single recv, so it may return only part of a request, and returns an empty string on
// close or error. That is enough for handlers that just need the request to have arrived;
// readRequest below collects a whole one.
std::string consumeRequest(int fd) {
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE would
// end the whole test process. The result is ignored, so a failed or short send goes unnoticed
// here.
void sendText(int fd, const std::string& text) {
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

// Keeps a handler from returning, and so from hanging up, until the server's stop flag is set. The
// flag is polled, so the handler notices it within about 20 ms.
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
    // The rows fix which part of an answer decides. A second JSON value after the first is
    // ignored, a code other than 2000 fails with the node's message or with an empty text if there
    // is none, and an HTTP error status wins over the body: 401 fails even though its body says
    // 2000.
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
        // Must be an ASSERT: the lines below read error(), which is only there when the call
        // failed as the row expects.
        ASSERT_EQ(reply.has_value(), c.ok) << c.body;
        if (!c.ok) {
            EXPECT_EQ(reply.error().message, c.error) << c.body;
            // A whole answer, however unwelcome, tells what the node did.
            EXPECT_FALSE(reply.error().outcomeUnknown) << c.body;
        }
    }
}

TEST_P(TransportTest, RefusedConnectionEndsInOffline) {
    const std::string endpoint = "127.0.0.1:" + std::to_string(test::UnusedPort());
    Result<PostResult> reply = call(endpoint, requests::GetInfo());
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().message.ends_with("Offline")) << reply.error().message;
    // The suffix must follow a reason. "Offline" alone has 7 characters and would fail, while a
    // text such as "Empty reply from serverOffline" passes.
    EXPECT_GT(reply.error().message.size(), std::string("Offline").size());
    // Nothing reached the node.
    EXPECT_FALSE(reply.error().outcomeUnknown);
}

TEST_P(TransportTest, NodeHangingUpAfterTheRequestLeavesTheOutcomeUnknown) {
    // Reads the request before closing, so the client has sent it and then sees the end of the
    // stream without a single reply byte. The node may have acted on it, hence the unknown
    // outcome, unlike the refused connection above.
    test::RawServer hangUp([](int fd, const std::atomic<bool>&) {
        consumeRequest(fd);
        ::shutdown(fd, SHUT_RDWR);
    });
    Result<PostResult> reply = call(hangUp.endpoint(), requests::GetInfo());
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().message.ends_with("Offline")) << reply.error().message;
    EXPECT_TRUE(reply.error().outcomeUnknown);
}

TEST_P(TransportTest, EndpointThatIsNoUrlFailsBeforeConnectingWithoutOffline) {
    // Three ways to be malformed: a port that is not a number, a port above 65535, and a host with
    // a space in it.
    for (const char* endpoint : {"127.0.0.1:abc", "127.0.0.1:99999", "bad host:1"}) {
        Result<PostResult> reply = call(endpoint, requests::GetInfo());
        ASSERT_FALSE(reply) << endpoint;
        EXPECT_EQ(reply.error().message.find("Offline"), std::string::npos) << reply.error().message;
        EXPECT_FALSE(reply.error().message.empty()) << endpoint;
        EXPECT_FALSE(reply.error().outcomeUnknown) << endpoint;
    }
}

// A "result" nested 300,000 levels deep (600 KB, far under the size cap) would exhaust the stack of a
// recursive parser: every transport refuses it with the node's error instead.
TEST_P(TransportTest, ReplyNestedDeeperThanAnyRealReplyIsRefused) {
    test::FakeNode node;
    // The brackets balance and the object is closed, so the body is valid JSON and only its depth
    // can be the reason for refusing it.
    const std::string body = R"({"code":2000,"result":)" + std::string(300000, '[') + std::string(300000, ']') + "}";
    node.setBody(body);
    Result<PostResult> reply = call(node.endpoint(), requests::GetInfo());
    ASSERT_FALSE(reply);
    EXPECT_NE(reply.error().message.find("回复嵌套超过 64 层，已拒绝"), std::string::npos) << reply.error().message;
    // The node answered: nothing is left in doubt.
    EXPECT_FALSE(reply.error().outcomeUnknown);
}

TEST_P(TransportTest, EndpointWithoutPortReachesPortEighty) {
    // The three transports run this case in parallel processes, and the server reuses the port, so two of
    // them could listen on 80 at once and take each other's connections. A lock file takes turns.
    struct TurnLock {
        // The file is created on first use and never removed, so that all processes lock the same
        // one. The kernel drops the lock when the descriptor goes, even if a test process dies.
        int fd = ::open("/tmp/stakeboard-test-port80.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ~TurnLock() { ::close(fd); }  // closing releases the lock
    } turn;
    ASSERT_GE(turn.fd, 0);
    ASSERT_EQ(::flock(turn.fd, LOCK_EX), 0);
    // Declared after the lock, so it is destroyed first: the port is given up before the next
    // process gets its turn.
    httplib::Server server;
    // Binding on this thread, before the server thread exists, lets the test skip with nothing to
    // stop or join.
    if (!server.bind_to_port("127.0.0.1", 80)) {
        GTEST_SKIP() << "port 80 cannot be bound here (needs root or a free port)";
    }
    // Limits how long a server worker lingers on a connection the transport keeps open, which
    // would otherwise delay the join below.
    server.set_keep_alive_timeout(1);
    server.Post("/rpc", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"code":2000,"result":"eighty"})", "application/json");
    });
    std::thread thread([&] { server.listen_after_bind(); });
    // stop() needs a running server to act on, so the call and the shutdown wait until the accept
    // loop is up.
    while (!server.is_running()) {
        std::this_thread::sleep_for(1ms);
    }
    Result<PostResult> reply = call("127.0.0.1", requests::GetNames());
    // Stop and join come before the assertions. A failing ASSERT returns at once, and destroying a
    // thread that is still joinable ends the process through std::terminate.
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
    EXPECT_TRUE(reply.error().outcomeUnknown);
    // The lower bound proves that the time limit ended the call and not some early error; it sits
    // 100 ms under six seconds to allow for timer rounding. The upper bound leaves room for a slow
    // machine.
    EXPECT_GE(elapsed, 5900ms);
    EXPECT_LT(elapsed, 9s);
}

TEST_P(TransportTest, BodyThatTricklesEndsAfterSixSecondsWithoutOffline) {
    test::RawServer trickle([](int fd, const std::atomic<bool>& stopping) {
        consumeRequest(fd);
        // Announces 100 bytes and sends one, then one more each second, so the body would be
        // complete only after 99 seconds. Data keeps arriving all the while, so a limit on idle
        // time would not fire: the limit has to cover the whole call.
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
    EXPECT_TRUE(reply.error().outcomeUnknown);
    EXPECT_GE(elapsed, 5900ms);
    EXPECT_LT(elapsed, 9s);
}

TEST_P(TransportTest, EndlessBodyIsCutOffAtTheCap) {
    test::RawServer endless([](int fd, const std::atomic<bool>& stopping) {
        consumeRequest(fd);
        // Without a Content-Length the body runs until the connection closes, so the client cannot
        // refuse it up front and has to count the bytes as they come.
        sendText(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n[");
        // At 64 KiB a chunk, the 16 MiB cap is reached after about 256 of the 1024 chunks.
        const std::string chunk(64 * 1024, ' ');
        // Bounded: a client that ignored the cap would stop us at 64 MiB.
        for (int i = 0; i < 1024 && !stopping; ++i) {
            // Fails once the client has closed its end, which is how the handler finishes early
            // when the cap works.
            if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) {
                return;
            }
        }
        waitForStop(stopping);
    });
    Result<PostResult> reply = call(endless.endpoint(), requests::GetInfo());
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "节点的回复超过 16 MiB，已停止读取");
    EXPECT_TRUE(reply.error().outcomeUnknown);
}

// The second argument turns the parameter into the test name's suffix, for example "/multi". gtest
// accepts only letters, digits and underscores there, and SetUp compares the same strings.
INSTANTIATE_TEST_SUITE_P(Transports, TransportTest, ::testing::Values("blocking", "multi", "socket"),
                         [](const auto& param) { return std::string(param.param); });

// What both event-driven transports promise the poller.
template <typename Transport>
class EventDrivenTransportTest : public ::testing::Test {};
using EventDrivenTransports = ::testing::Types<MultiTransport, SocketTransport>;
TYPED_TEST_SUITE(EventDrivenTransportTest, EventDrivenTransports);

TYPED_TEST(EventDrivenTransportTest, KeepsOneConnectionPerNodeBetweenCalls) {
    test::FakeNode node;
    TypeParam transport;
    // Each call is finished before the next begins, so a single connection can carry all six.
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(submitAndWait(transport, node.endpoint(), requests::ListAccounts()));
    }
    EXPECT_EQ(node.requests().size(), 6u);
    EXPECT_EQ(node.connectionCount(), 1u);
}

TYPED_TEST(EventDrivenTransportTest, SilentNodeDoesNotHoldUpOthers) {
    test::RawServer silent([](int fd, const std::atomic<bool>& stopping) {
        consumeRequest(fd);
        waitForStop(stopping);
    });
    test::FakeNode node;
    TypeParam transport;
    std::promise<Result<PostResult>> silentPromise;
    auto silentFuture = silentPromise.get_future();
    transport.Submit(silent.endpoint(), "u", "p", requests::GetInfo(),
                     [&silentPromise](Result<PostResult> r) { silentPromise.set_value(std::move(r)); });
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(submitAndWait(transport, node.endpoint(), requests::GetInfo()));
    }
    // Ten answers came back while the silent node's call is still waiting for its time limit.
    EXPECT_EQ(silentFuture.wait_for(0s), std::future_status::timeout);
    // Blocks until the silent call reaches its own time limit, so the callback has used
    // silentPromise before the test leaves its scope.
    EXPECT_TRUE(silentFuture.get().error().message.ends_with("Offline"));
}

TYPED_TEST(EventDrivenTransportTest, CallsInFlightEndWithAnErrorWhenTheTransportGoes) {
    test::RawServer silent([](int fd, const std::atomic<bool>& stopping) {
        consumeRequest(fd);
        waitForStop(stopping);
    });
    // Lives outside the block below because the transport's destructor is what triggers the
    // callback, and the promise has to be there to receive it.
    std::promise<Result<PostResult>> promise;
    auto future = promise.get_future();
    {
        TypeParam transport;
        transport.Submit(silent.endpoint(), "u", "p", requests::GetInfo(),
                         [&promise](Result<PostResult> r) { promise.set_value(std::move(r)); });
        // Gives the request time to go out, so that the transport is destroyed with a call truly
        // in flight.
        std::this_thread::sleep_for(100ms);
    }
    // A zero wait demands that the callback ran before the destructor returned, not at some later
    // moment on another thread.
    ASSERT_EQ(future.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(future.get().error().message, "RPC 传输已停止");
}

// OpenSSL writes a TLS connection's records with write(2), which raises SIGPIPE in the writing thread when the
// node has reset the connection; on the transport's thread that must fail the write, not end the process.
TYPED_TEST(EventDrivenTransportTest, WriteToAClosedPeerOnTheLoopThreadFailsWithoutEndingTheProcess) {
    test::FakeNode node;
    TypeParam transport;
    std::promise<std::pair<ssize_t, int>> written;
    transport.Submit(node.endpoint(), "u", "p", requests::GetInfo(), [&written](Result<PostResult>) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
            written.set_value({0, errno});
            return;
        }
        ::close(ends[1]);
        const ssize_t n = ::write(ends[0], "x", 1);
        const int error = errno;
        ::close(ends[0]);
        written.set_value({n, error});
    });
    const auto [n, error] = written.get_future().get();
    EXPECT_EQ(n, -1);
    EXPECT_EQ(error, EPIPE);
}

// A call made from a pool task gives up once the pool stops, instead of holding the console's exit for the
// whole six seconds a silent node may take.
TEST(BlockingCallTest, CallFromAPoolTaskGivesUpWhenThePoolStops) {
    test::RawServer silent([](int fd, const std::atomic<bool>& stopping) {
        consumeRequest(fd);
        waitForStop(stopping);
    });
    TaskPool pool(1);
    // Signals that the task is running; otherwise Stop() could come before the task had begun and
    // no call would be there to cancel.
    std::promise<void> started;
    std::promise<Result<PostResult>> reply;
    // The stop token is not handed on to Post, so the call has to learn of the pool's stop by
    // itself.
    pool.Submit([&](std::stop_token) {
        started.set_value();
        reply.set_value(Post(silent.endpoint(), "u", "p", requests::GetInfo()));
    });
    started.get_future().wait();
    std::this_thread::sleep_for(300ms);  // the request is out and waiting
    const auto start = std::chrono::steady_clock::now();
    pool.Stop();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    Result<PostResult> result = reply.get_future().get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "请求已取消");
    // The request had already gone out when the call was cancelled, so the node may still have
    // carried it out.
    EXPECT_TRUE(result.error().outcomeUnknown);
    EXPECT_LT(elapsed, 2s);
}

TEST(MultiTransportTest, ManyCallsOverSeveralShardsAllComplete) {
    std::vector<std::unique_ptr<test::FakeNode>> nodes;
    for (int i = 0; i < 5; ++i) {
        nodes.push_back(std::make_unique<test::FakeNode>());
        // Each node answers with its own index, so a reply delivered to the wrong caller shows up
        // as a wrong number below.
        nodes.back()->setBody(R"({"code":2000,"result":)" + std::to_string(i) + "}");
    }
    MultiTransport transport(2);  // two endpoints per multi handle: five nodes need three
    constexpr int rounds = 40;
    // As the poller does it: every node's call in flight at once, one call per node at a time.
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::future<Result<PostResult>>> futures;
        for (const auto& node : nodes) {
            // The callback may run after this loop pass has ended, so it shares ownership of the
            // promise. The shared_ptr also makes the lambda copyable, which a captured
            // std::promise would not be.
            auto promise = std::make_shared<std::promise<Result<PostResult>>>();
            futures.push_back(promise->get_future());
            transport.Submit(node->endpoint(), "u", "p", requests::GetInfo(),
                             [promise](Result<PostResult> result) { promise->set_value(std::move(result)); });
        }
        // Futures were added in node order, so position i must yield the value i, whatever order
        // the replies came in.
        for (size_t i = 0; i < futures.size(); ++i) {
            Result<PostResult> reply = futures[i].get();
            ASSERT_TRUE(reply) << reply.error().message;
            EXPECT_EQ(reply->Result, json(static_cast<int>(i)));
        }
    }
    // Still three after 40 rounds: later calls to a known endpoint reuse its shard and do not add
    // another.
    EXPECT_EQ(transport.ShardCount(), 3u);
    for (const auto& node : nodes) {
        // Exactly 40 requests per node, so no call was lost and none was sent twice.
        EXPECT_EQ(node->requests().size(), static_cast<size_t>(rounds));
    }
}

// Reads one whole request (head and Content-Length body) off `fd`; empty when the client closed first.
std::string readRequest(int fd) {
    // Bytes pile up here across recv calls, since a request may arrive in pieces. Anything past
    // the body would be returned along with it, so this suits clients that wait for a reply before
    // sending the next request.
    std::string request;
    char buffer[4096];
    for (;;) {
        const size_t head = request.find("\r\n\r\n");
        if (head != std::string::npos) {
            const size_t lengthAt = request.find("Content-Length: ");
            // "Content-Length: " is 16 characters long. A missing header gives npos, which is not
            // below head, and so a length of 0; a match inside the body is passed over the same
            // way. With head at 120 and a length of 40, the request is whole at 120 + 4 + 40 = 164
            // bytes.
            const size_t length = lengthAt < head ? std::stoul(request.substr(lengthAt + 16)) : 0;
            if (request.size() >= head + 4 + length) {
                return request;
            }
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            // A partly received request is dropped too, so callers can take an empty string as the
            // end of the connection.
            return {};
        }
        request.append(buffer, static_cast<size_t>(n));
    }
}

// The length must match the body, {"code":2000}, which is 13 bytes. With no "Connection: close"
// header the client may keep the connection for another request.
const std::string OkReply = "HTTP/1.1 200 OK\r\nContent-Length: 13\r\n\r\n{\"code\":2000}";

TEST(SocketTransportTest, SendsByteForByteTheRequestOfTheBlockingCall) {
    // Guards `seen`, which the server's handler fills while the test thread reads it.
    std::mutex mutex;
    std::vector<std::string> seen;
    test::RawServer node([&](int fd, const std::atomic<bool>&) {
        // Serves request after request on one connection, until the client closes it.
        for (std::string request = readRequest(fd); !request.empty(); request = readRequest(fd)) {
            {
                std::lock_guard lock(mutex);
                seen.push_back(request);
            }
            sendText(fd, OkReply);
        }
    });
    SocketTransport transport;
    // One pair is empty; the other has spaces, a colon and non-ASCII text, where two ways of
    // encoding credentials would most likely differ.
    for (const auto& [user, password] : {std::pair<std::string, std::string>{"", ""}, {"rpc 用户", " p:w "}}) {
        ASSERT_TRUE(Post(node.endpoint(), user, password, requests::ListAccounts()));
        ASSERT_TRUE(submitAndWait(transport, node.endpoint(), requests::ListAccounts(), user, password));
        // Both entries are in place by now, because the handler records a request before it
        // answers. The blocking call ran first, so seen[0] is its request and seen[1] the socket
        // transport's; the list is cleared for the next pair.
        std::lock_guard lock(mutex);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1], seen[0]);
        seen.clear();
    }
}

TEST(SocketTransportTest, KeptConnectionTheNodeDroppedIsTriedOnceOnANewOne) {
    // Each connection answers one request, then reads the next and hangs up without answering: the
    // moment a kept-alive server times a connection out just as the next request arrives.
    std::atomic<int> connections{0};
    test::RawServer node([&](int fd, const std::atomic<bool>&) {
        ++connections;
        if (!readRequest(fd).empty()) {
            sendText(fd, OkReply);
            readRequest(fd);
        }
        ::shutdown(fd, SHUT_RDWR);
    });
    SocketTransport transport;
    // The first call opens connection 1. The second is dropped on it and succeeds on connection 2,
    // and the third is dropped there and succeeds on connection 3. That makes three connections
    // for three calls, none of which sees an error.
    for (int i = 0; i < 3; ++i) {
        Result<PostResult> reply = submitAndWait(transport, node.endpoint(), requests::GetInfo());
        ASSERT_TRUE(reply) << i << ": " << reply.error().message;
    }
    EXPECT_EQ(connections.load(), 3);
}

TEST(SocketTransportTest, NodeThatHangsUpOnANewConnectionIsOfflineWithoutRetry) {
    std::atomic<int> connections{0};
    test::RawServer node([&](int fd, const std::atomic<bool>&) {
        ++connections;
        readRequest(fd);
        ::shutdown(fd, SHUT_RDWR);
    });
    SocketTransport transport;
    Result<PostResult> reply = submitAndWait(transport, node.endpoint(), requests::GetInfo());
    ASSERT_FALSE(reply);
    // The reason and the suffix are joined without a space. The single connection counted below
    // shows that the retry is kept for reused connections: a new one that fails is reported at
    // once.
    EXPECT_EQ(reply.error().message, "Empty reply from serverOffline");
    EXPECT_EQ(connections.load(), 1);
}

TEST(SocketTransportTest, HostNamesAndBadEndpointsGoThroughLibcurl) {
    test::FakeNode node;
    SocketTransport transport;
    Result<PostResult> reply =
        submitAndWait(transport, "localhost:" + std::to_string(node.port()), requests::GetInfo());
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(node.requests().size(), 1u);
    // libcurl's own text for a port that is not a number, as the blocking call gives it.
    EXPECT_EQ(submitAndWait(transport, "127.0.0.1:8x", requests::GetInfo()).error().message,
              Post("127.0.0.1:8x", "u", "p", requests::GetInfo()).error().message);
}

// When more fresh calls come than the loop can start at once, as when a whole fleet is switched on, the
// replies to calls begun before are read and their follow-ups sent between them, not after them all. Here
// the loop is held in a reply's callback while call A's reply arrives and 1,500 fresh calls are queued to a
// listener that never accepts (the kernel completes their connections, so the length of its accept queue
// tells how many were started); when A's follow-up reaches its node, most of the 1,500 must still wait.
TEST(SocketTransportTest, FollowUpOfAnEndedCallGoesBeforeMostOfAFreshBacklog) {
    constexpr size_t Backlog = 1'500;
    const OpenFileLimits limits = RaiseOpenFileLimit();
    std::ifstream maxQueue("/proc/sys/net/core/somaxconn");
    size_t somaxconn = 0;
    maxQueue >> somaxconn;
    if (limits.soft < Backlog + 200 || somaxconn < Backlog) {
        GTEST_SKIP() << "needs " << Backlog + 200 << " open files and a listen queue of " << Backlog;
    }
    const int quiet = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(quiet, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(quiet, static_cast<int>(Backlog) + 100), 0);
    socklen_t length = sizeof address;
    ::getsockname(quiet, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string quietEndpoint = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    auto startedToQuiet = [quiet] {
        tcp_info info{};
        socklen_t size = sizeof info;
        ::getsockopt(quiet, IPPROTO_TCP, TCP_INFO, &info, &size);
        return static_cast<size_t>(info.tcpi_unacked);  // a listener's accept queue
    };

    std::promise<void> replyToA;
    std::shared_future<void> mayReplyToA = replyToA.get_future().share();
    std::promise<void> repliedToA;
    std::promise<size_t> followUpArrived;  // how many fresh calls had been started by then
    test::RawServer node([&](int fd, const std::atomic<bool>&) {
        for (std::string request = readRequest(fd); !request.empty(); request = readRequest(fd)) {
            if (request.find("listaccounts") != std::string::npos) {
                mayReplyToA.wait();
                sendText(fd, OkReply);
                repliedToA.set_value();
            } else {
                followUpArrived.set_value(startedToQuiet());
                sendText(fd, OkReply);
            }
        }
    });
    test::RawServer holder([](int fd, const std::atomic<bool>&) {
        if (!readRequest(fd).empty()) {
            sendText(fd, OkReply);
        }
        readRequest(fd);
    });

    SocketTransport transport;
    transport.Submit(node.endpoint(), "u", "p", requests::ListAccounts(), [&](Result<PostResult>) {
        transport.Submit(node.endpoint(), "u", "p", requests::GetInfo(), [](Result<PostResult>) {});
    });
    std::promise<void> held;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    transport.Submit(holder.endpoint(), "u", "p", requests::GetInfo(), [&](Result<PostResult>) {
        held.set_value();
        released.wait();  // the loop's thread stops here
    });
    held.get_future().wait();
    replyToA.set_value();
    repliedToA.get_future().wait();
    for (size_t i = 0; i < Backlog; ++i) {
        transport.Submit(quietEndpoint, "u", "p", requests::GetInfo(), [](Result<PostResult>) {});
    }
    release.set_value();

    std::future<size_t> arrived = followUpArrived.get_future();
    ASSERT_EQ(arrived.wait_for(10s), std::future_status::ready);
    const size_t startedBefore = arrived.get();
    EXPECT_LT(startedBefore, Backlog / 2);
    // They are all started in the end.
    for (auto waited = 0ms; startedToQuiet() < Backlog && waited < 10s; waited += 10ms) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(startedToQuiet(), Backlog);
    ::close(quiet);
}

// A user or password that would end its header line is refused before anything leaves, by every path a
// call can take: the blocking call, both event-driven transports, and the socket transport's libcurl
// fallback (a host name). A well-formed call right after reaches the node, so the node was listening.
TEST(CredentialsTest, ControlCharactersInUserOrPasswordAreRefusedBeforeAnythingIsSent) {
    test::FakeNode node;
    MultiTransport multi;
    SocketTransport sockets;
    const std::string byName = "localhost:" + std::to_string(node.port());
    using Send = std::function<Result<PostResult>(const std::string&, const std::string&)>;
    // Gives the four paths one signature, so the same cases can run through each. The lambdas
    // capture by reference, which is why the node, the transports and byName are declared first.
    const std::vector<std::pair<std::string, Send>> paths = {
        {"blocking",
         [&](const std::string& u, const std::string& p) { return Post(node.endpoint(), u, p, requests::GetInfo()); }},
        {"multi",
         [&](const std::string& u, const std::string& p) {
             return submitAndWait(multi, node.endpoint(), requests::GetInfo(), u, p);
         }},
        {"socket",
         [&](const std::string& u, const std::string& p) {
             return submitAndWait(sockets, node.endpoint(), requests::GetInfo(), u, p);
         }},
        {"socket by name",
         [&](const std::string& u, const std::string& p) {
             return submitAndWait(sockets, byName, requests::GetInfo(), u, p);
         }},
    };
    const std::string userRefused = "RPC账号含有控制字符，请求未发送";
    const std::string passwordRefused = "RPC密码含有控制字符，请求未发送";
    struct Case {
        std::string user;
        std::string password;
        const std::string& error;
    };
    // Covers CR and LF together and alone, DEL, NUL, tab and ESC, spread over both fields. The NUL
    // row needs its explicit length of 3: built from the bare literal, the string would end at "u"
    // and be acceptable.
    const Case cases[] = {
        {"u\r\nX-Injected: 1", "p", userRefused},
        {"u", "p\r\nX-Injected: 1", passwordRefused},
        {"u\nX-Injected: 1", "p", userRefused},
        {"u", "p\rX-Injected: 1", passwordRefused},
        {"u\x7f", "p", userRefused},
        {"u", "p\x7f", passwordRefused},
        {std::string("u\0v", 3), "p", userRefused},
        {"u", "p\tq", passwordRefused},
        {"u\x1b[2J", "p", userRefused},
    };
    // Counts the well-formed calls so far. The four paths share one node, so before its own good
    // call each path must find 0, 1, 2 and 3 requests in turn.
    size_t received = 0;
    for (const auto& [name, send] : paths) {
        for (const Case& c : cases) {
            Result<PostResult> reply = send(c.user, c.password);
            ASSERT_FALSE(reply) << name;
            EXPECT_EQ(reply.error().message, c.error) << name;
            EXPECT_FALSE(reply.error().outcomeUnknown) << name;
        }
        EXPECT_EQ(node.requests().size(), received) << name << ": a refused call reached the node";
        // Spaces, a colon and bytes above 0x7f are allowed, so the check must not take the bytes
        // of UTF-8 text for control characters.
        ASSERT_TRUE(send("用户 u", "p:w ")) << name;
        const std::vector<test::RecordedRequest> seen = node.requests();
        ASSERT_EQ(seen.size(), ++received) << name;
        // Looks at the newest request only, the good one just sent, to show that nothing from the
        // refused calls before it slipped into its headers.
        for (const auto& [header, value] : seen.back().headers) {
            EXPECT_NE(header, "X-Injected") << name;
            EXPECT_EQ(value.find_first_of("\r\n\x7f"), std::string::npos) << name;
        }
    }
}

}  // namespace
}  // namespace stakeboard::rpc
