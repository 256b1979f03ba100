/*
 * Tests the diagnostics HTTP server over real loopback sockets, along with its Host check and the
 * process figures read from /proc. The fixture fills the global node registry with one peer; a
 * server test then takes an unused port, calls Listen, then Start, talks to the pages and ends
 * with Stop. Ordinary requests go through an httplib client, malformed or slow ones through raw
 * sockets and the helpers between the tests. The server runs inside the test process, so its
 * memory use shows in the process's own resident size.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <string>

#include "app/diagnostics_server.h"
#include "app/page_listener.h"
#include "app/process_figures.h"
#include "core/registry.h"
#include "support/fake_node.h"
#include "support/port_range.h"

namespace stakeboard::app {
namespace {

TEST(DiagnosticsHostTest, OnlyLoopbackNamesPass) {
    struct Case {
        const char* host;
        bool allowed;
    };
    const Case cases[] = {
        {"localhost", true},
        {"localhost:6061", true},
        {"LocalHost:6061", true},
        {"127.0.0.1", true},
        {"127.0.0.1:6061", true},
        {"[::1]", true},
        {"[::1]:6061", true},
        {"", false},
        {"evil.example:6061", false},
        {"localhost.evil.example", false},
        {"127.0.0.2:6061", false},
        {"[::1]evil", false},
        {"[::1", false},
        {"0.0.0.0:6061", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiagnosticsHostAllowed(c.host), c.allowed) << c.host;
    }
}

TEST(ProcessFiguresTest, ReadsThreadsAndResidentMemory) {
    // The kernel pads its values with tabs and spaces and counts memory in kB of 1024 bytes, so
    // 2048 kB has to come out as 2,097,152 bytes. The lines around the two wanted ones have to be
    // passed over.
    const ProcessFigures parsed =
        ParseProcStatus("Name:\tstakeboard\nVmRSS:\t   2048 kB\nThreads:\t7\nVmSwap:\t0 kB\n");
    EXPECT_EQ(parsed.threads, 7);
    EXPECT_EQ(parsed.residentBytes, 2048 * 1024);
    // The live figures differ from run to run, so only lower bounds hold: a running process has at
    // least one thread and some resident memory.
    const ProcessFigures live = ReadProcessFigures(std::chrono::steady_clock::now());
    EXPECT_GE(live.threads, 1);
    EXPECT_GT(live.residentBytes, 0);
}

class DiagnosticsServerTest : public ::testing::Test {
protected:
    // The registry is global and outlives each test, so it is emptied before it is filled;
    // otherwise the peer count would grow from test to test. The lock is let go when SetUp
    // returns, before a test starts its server.
    void SetUp() override {
        std::lock_guard lock(registryLock);
        nodeManagement = NodeManagement{};
        nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{"默认分组", true}));
        auto peer = std::make_shared<Peer>();
        peer->Name = "node-a";
        // The index doubles as the key in PeerMap below, so the list and the map have to be given
        // the same peer under the same string.
        peer->Endpoint = peer->Index = "10.9.8.7:5555";
        peer->RpcUser = "operator";
        // The address, user and password are distinctive strings, so a plain search of a page's
        // text finds any of them that leaks into it.
        peer->RpcPwd = "s3cret-rpc-password";
        peer->Actived = true;
        nodeManagement.PeerList.push_back(peer);
        nodeManagement.PeerMap[peer->Index] = peer;
    }

    httplib::Result get(int port, const std::string& path, const std::string& host) {
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(2);
        client.set_read_timeout(2);
        return client.Get(path.c_str(), {{"Host", host}});
    }
};

TEST_F(DiagnosticsServerTest, ServesItsPagesToLoopbackNamesOnlyAndShowsNoSecret) {
    const int port = test::UnusedPort();
    DiagnosticsServer server;
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    server.Start(nullptr);
    const std::string host = "127.0.0.1:" + std::to_string(port);

    auto index = get(port, "/", host);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->status, 200);
    EXPECT_NE(index->body.find("/metrics"), std::string::npos);

    auto vars = get(port, "/vars", "localhost:" + std::to_string(port));
    ASSERT_TRUE(vars);
    EXPECT_EQ(vars->status, 200);
    // Both counts are 1 because the fixture's single peer is also marked active.
    EXPECT_NE(vars->body.find("\"peers\":1,\"active_peers\":1"), std::string::npos) << vars->body;
    EXPECT_NE(vars->body.find("\"threads\":"), std::string::npos) << vars->body;

    auto metrics = get(port, "/metrics", host);
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 200);
    // The space after a name keeps a longer metric name from matching, and the newline after
    // "stakeboard_peers 1" keeps 10 or 11 from passing for 1.
    for (const char* name : {"process_uptime_seconds ", "process_threads ", "process_resident_memory_bytes ",
                             "stakeboard_peers 1\n", "# TYPE process_threads gauge\n"}) {
        EXPECT_NE(metrics->body.find(name), std::string::npos) << name;
    }

    for (const auto& page : {index->body, vars->body, metrics->body}) {
        EXPECT_EQ(page.find("s3cret-rpc-password"), std::string::npos);
        EXPECT_EQ(page.find("10.9.8.7"), std::string::npos);
        EXPECT_EQ(page.find("operator"), std::string::npos);
    }

    // A page of another site, reached through a name rebound to 127.0.0.1, learns nothing.
    auto rebound = get(port, "/vars", "attacker.example:" + std::to_string(port));
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->status, 403);
    // "threads" is a figure that /vars shows to an allowed host, so its absence tells that the
    // refusal carries no part of the page.
    EXPECT_EQ(rebound->body.find("threads"), std::string::npos);
    server.Stop();
}

// Sends the whole of `data`, or gives false as soon as the connection fails. Callers use the false
// to stop sending once the server has closed on them.
bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE
        // would end the whole test process.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        // send may take only part of the data: if it takes 1,000 of 4,096 bytes, the next round
        // starts at byte 1,000.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// What the server sends back until it closes (or `limit` passes), as far as it can be read.
std::string readAnswer(int fd, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    // The timeout holds for each recv, so `limit` bounds a silence and not the whole read.
    // Microseconds must stay below a million, hence the split: 3000 ms is 3 s and 0 us, 100 ms is
    // 0 s and 100,000 us. A limit of 0 would mean waiting without end.
    timeval timeout{};
    timeout.tv_sec = limit.count() / 1000;
    timeout.tv_usec = (limit.count() % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // End of file, a reset and the timeout all end the read, and what came before is kept.
        if (n <= 0) {
            return answer;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
}

int64_t residentBytes() {
    return ReadProcessFigures(std::chrono::steady_clock::now()).residentBytes;
}

TEST_F(DiagnosticsServerTest, AnythingButGetIsRefusedWithoutReadingItsBody) {
    const int port = test::UnusedPort();
    DiagnosticsServer server;
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    server.Start(nullptr);
    // Method names are case-sensitive in HTTP, so "get" is as foreign as POST; HEAD is refused as
    // well.
    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS", "HEAD", "PATCH", "CONNECT", "get"}) {
        const int fd = test::ConnectLoopback(port);
        ASSERT_GE(fd, 0);
        // A body is announced and never sent: the answer comes anyway.
        ASSERT_TRUE(
            sendAll(fd, std::string(method) + " /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n"));
        // A server that waited for the 100 announced bytes would leave this read empty after 3 s,
        // and the status check would fail.
        const std::string answer = readAnswer(fd);
        ::close(fd);
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 405 Method Not Allowed\r\n")) << method << ": " << answer;
        EXPECT_NE(answer.find("Allow: GET\r\n"), std::string::npos) << method;
    }
    server.Stop();
}

// Each attack runs while /metrics is asked for: the page still answers, the process grows by no more than
// a few megabytes, and the attacker's connection ends as the table says.
TEST_F(DiagnosticsServerTest, AttacksNeitherStarveNorGrowTheListener) {
    const int port = test::UnusedPort();
    DiagnosticsServer server;
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    server.Start(nullptr);
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // Each call opens a new connection, and the 2 s timeouts of get() turn a server too busy to
    // answer into false.
    auto metricsAnswer = [&] {
        auto metrics = get(port, "/metrics", host);
        return metrics && metrics->status == 200 && metrics->body.find("process_threads ") != std::string::npos;
    };
    // Shows that the server answers without load, and has a first request behind it before any
    // memory is measured.
    ASSERT_TRUE(metricsAnswer());

    struct Attack {
        // The thread or sockets it starts outlive the call, so they are held by shared_ptr in the
        // function it returns. That function has to run before `answer` is read or goes out of
        // scope, as a worker writes to it.
        const char* name;
        // Starts the attack and gives back what ends it; `answer` receives what the server said to it.
        std::function<std::function<void()>(std::string& answer)> start;
        const char* expected;  // the start of the answer the attacker gets; "" when it gets none
    };
    const Attack attacks[] = {
        {"64 MiB POST",
         [&](std::string& answer) {
             auto worker = std::make_shared<std::thread>([&answer, port] {
                 const int fd = test::ConnectLoopback(port);
                 sendAll(fd, "POST /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 67108864\r\n\r\n");
                 const std::string chunk(64 * 1024, 'x');
                 // 1,024 chunks of 64 KiB make up the 67,108,864 bytes announced. The loop ends
                 // early once the server closes, and the 405 is read after that.
                 for (int i = 0; i < 1024 && sendAll(fd, chunk); ++i) {
                 }
                 answer = readAnswer(fd);
                 ::close(fd);
             });
             return [worker] { worker->join(); };
         },
         "HTTP/1.1 405"},
        {"10,000 headers",
         [&](std::string& answer) {
             auto worker = std::make_shared<std::thread>([&answer, port] {
                 const int fd = test::ConnectLoopback(port);
                 std::string head = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n";
                 // Each line has 39 bytes plus its digits, so the headers come to about 429 KB,
                 // sent in one go with the blank line that ends a complete request.
                 for (int i = 0; i < 10000; ++i) {
                     head += "X-Filler-" + std::to_string(i) + ": abcdefghijklmnopqrstuvwxyz\r\n";
                 }
                 sendAll(fd, head + "\r\n");
                 answer = readAnswer(fd);
                 ::close(fd);
             });
             return [worker] { worker->join(); };
         },
         "HTTP/1.1 431"},
        {"300 MiB of headers",
         [&](std::string& answer) {
             auto worker = std::make_shared<std::thread>([&answer, port] {
                 const int fd = test::ConnectLoopback(port);
                 sendAll(fd, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n");
                 const std::string chunk(1024 * 1024, 'h');
                 // A single header line that never ends: 300 chunks of 1 MiB without a line break.
                 // The server has to give up on size alone, since no end of line comes to make it
                 // look at what it holds.
                 for (int i = 0; i < 300 && sendAll(fd, chunk); ++i) {
                 }
                 answer = readAnswer(fd);
                 ::close(fd);
             });
             return [worker] { worker->join(); };
         },
         "HTTP/1.1 431"},
        {"2,000 idle connections",
         [&](std::string& answer) {
             auto fds = std::make_shared<std::vector<int>>();
             for (int i = 0; i < 2000; ++i) {
                 const int fd = test::ConnectLoopback(port);
                 if (fd >= 0) {
                     fds->push_back(fd);
                 }
             }
             answer = fds->size() == 2000 ? "" : "could not open them all";
             // The sockets stay open and silent until this runs, so the page is asked for while
             // they are still held by the client.
             return [fds] {
                 for (const int fd : *fds) {
                     ::close(fd);
                 }
             };
         },
         ""},
        {"trickling client",
         [&](std::string& answer) {
             auto stop = std::make_shared<std::atomic<bool>>(false);
             auto worker = std::make_shared<std::thread>([&answer, port, stop] {
                 const int fd = test::ConnectLoopback(port);
                 const std::string request =
                     "GET /vars HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + std::string(4000, 's');
                 const auto started = std::chrono::steady_clock::now();
                 // One byte every 10 ms: the 4,045 bytes would take over 40 s, and the blank line
                 // that ends a request is never sent. Since bytes keep coming, a timeout on
                 // silence would not catch this client; a deadline for the whole request does, and
                 // the next send then fails.
                 for (const char c : request) {
                     if (*stop || !sendAll(fd, std::string_view(&c, 1))) {
                         break;
                     }
                     std::this_thread::sleep_for(std::chrono::milliseconds(10));
                 }
                 // The deadline has closed the connection: reading ends at once, with nothing.
                 answer = readAnswer(fd, std::chrono::milliseconds(100));
                 const auto held = std::chrono::steady_clock::now() - started;
                 if (held > PageListener::RequestDeadline + std::chrono::seconds(2)) {
                     answer = "held too long";
                 }
                 ::close(fd);
             });
             return [worker, stop] { worker->join(); };
         },
         ""},
    };
    for (const Attack& attack : attacks) {
        // Taken anew for each case, so memory kept from an earlier one is not charged to this one.
        // The figure covers the whole process, the client's buffers of up to 1 MiB included, which
        // the 8 MiB bound leaves room for.
        const int64_t before = residentBytes();
        std::string answer;
        std::function<void()> end = attack.start(answer);
        // Gives the client time to get going, so that the page is asked for under load and not
        // before it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(metricsAnswer()) << attack.name;
        const int64_t during = residentBytes();
        // Joins the worker or closes the sockets. From here on `answer` is no longer written to,
        // and the second memory figure is taken with the client gone.
        end();
        EXPECT_TRUE(metricsAnswer()) << attack.name;
        // A server that kept the 64 MiB body or the 300 MiB header in memory would go far past
        // this bound.
        EXPECT_LT(during - before, 8 * 1024 * 1024) << attack.name;
        EXPECT_LT(residentBytes() - before, 8 * 1024 * 1024) << attack.name;
        EXPECT_TRUE(answer.starts_with(attack.expected)) << attack.name << ": " << answer.substr(0, 200);
        std::printf("%s: resident %+.1f MiB during, %+.1f MiB after\n", attack.name,
                    static_cast<double>(during - before) / (1024 * 1024),
                    static_cast<double>(residentBytes() - before) / (1024 * 1024));
    }
    server.Stop();
}

// Whether the server has closed `fd` (its end of file or a reset has come), waiting up to `limit`.
bool closedByServer(int fd, std::chrono::milliseconds limit) {
    // The deadline is looked at after the first recv, so a limit of 0 still takes one look at the
    // socket.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        char byte = 0;
        const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        // EAGAIN means open with nothing to read. Zero is the server's end of file and other
        // errors count as closed; a byte that does arrive is dropped and the wait goes on.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// One address holds a quarter of the places: its next connection takes the place of its own oldest, while
// the other addresses' connections stay; a whole valid request is served however many idle ones there are.
TEST_F(DiagnosticsServerTest, OneAddressHoldsAQuarterOfThePlacesAndGivesWayToItself) {
    const int port = test::UnusedPort();
    DiagnosticsServer server;
    ASSERT_TRUE(server.Listen("127.0.0.1", port));
    server.Start(nullptr);
    const int other = test::ConnectFrom("127.0.0.4", port);
    ASSERT_GE(other, 0);
    std::vector<int> own;
    for (size_t i = 0; i < PageListener::MaxConnectionsPerSource; ++i) {
        own.push_back(test::ConnectFrom("127.0.0.3", port));
        ASSERT_GE(own.back(), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // all accepted, in order
    EXPECT_FALSE(closedByServer(own.front(), std::chrono::milliseconds(100))) << "room for 16 of one address";
    // One more than the address may hold. The connection is accepted and not refused; the place it
    // takes comes from own.front().
    const int next = test::ConnectFrom("127.0.0.3", port);
    ASSERT_GE(next, 0);
    EXPECT_TRUE(closedByServer(own.front(), std::chrono::seconds(2))) << "the address's oldest gives way";
    // The close of the first has been seen by now, so a single look at each of the rest is enough
    // to show that just one gave way.
    for (size_t i = 1; i < own.size(); ++i) {
        EXPECT_FALSE(closedByServer(own[i], std::chrono::milliseconds(0))) << i;
    }
    EXPECT_FALSE(closedByServer(other, std::chrono::milliseconds(0))) << "another address keeps its place";
    auto metrics = get(port, "/metrics", "127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 200);
    for (const int fd : own) {
        ::close(fd);
    }
    ::close(next);
    ::close(other);
    server.Stop();
}

TEST_F(DiagnosticsServerTest, TakenPortIsRefusedWithTheSystemsReason) {
    const int port = test::UnusedPort();
    DiagnosticsServer first;
    // `first` is never started: Listen alone takes the port, so a taken port is known before any
    // page is served.
    ASSERT_TRUE(first.Listen("127.0.0.1", port));
    DiagnosticsServer second;
    Status status = second.Listen("127.0.0.1", port);
    ASSERT_FALSE(status);
    // The whole text is compared, so the address, the failed step and the system's own wording for
    // the error are all part of what Listen promises its callers.
    EXPECT_EQ(status.error().message,
              "listen tcp 127.0.0.1:" + std::to_string(port) + ": bind: Address already in use");
}

}  // namespace
}  // namespace stakeboard::app
