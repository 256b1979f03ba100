// The headless exporter's listener under load, against the binary: a churn of connects without the token,
// slow readers of a big page, and a process out of descriptors.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/headless_fixture.h"
#include "support/port_range.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;
using namespace exporter_test;

void sendText(int fd, const std::string& text) {
    [[maybe_unused]] const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

// A line of /proc/PID/status, in bytes ("VmRSS").
int64_t residentBytesOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    return 0;
}

// Processor time the process has used so far, user and system, in seconds.
double cpuSecondsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long user = 0;
    long long system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            user = std::stoll(field);
        } else if (i == 15) {
            system = std::stoll(field);
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// One scrape on a connection of its own from 127.0.0.1, its request sent once `ready()` (the page's text
// and status line), or "" when the connection is cut.
std::string scrape(int port, const std::string& authorization, const std::function<bool()>& ready) {
    const int fd = test::ConnectFrom("127.0.0.1", port);
    if (fd < 0) {
        return "";
    }
    if (!ready()) {
        ::close(fd);
        return "not ready";
    }
    sendText(fd, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                     "\r\nAuthorization: " + authorization + "\r\n\r\n");
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return answer;
}

// Connects without the token, as fast as they can, from one address: some close at once, some send a
// request without the token and leave without reading, some hold their connection open until a hundred later
// ones have come. Meanwhile a scraper holding the token, from 127.0.0.1, fails none of its 48 scrapes:
// refused and incomplete connections give way before a whole valid request, a request already sent is read
// before its connection could give way, and a source holds a quarter of the places at most, so a flood from
// another address cannot reach a scraper that sends its request only after 70 more of the flood's connects
// (a remote Prometheus a round trip away).
TEST_F(HeadlessTest, ChurnOfConnectsWithoutTheTokenFailsNoScrapeWithIt) {
    test::WriteTextFile(home.file("token"), std::string(Token) + "\n");
    ::chmod(home.file("token").c_str(), 0600);
    const std::string bearer = std::string("Bearer ") + Token;
    struct Case {
        const char* flooder;
        int connectsBeforeRequest;
    };
    for (const Case& c : {Case{"127.0.0.1", 0}, Case{"127.0.0.2", 70}}) {
        const int port = test::FreePortRange(1);
        ASSERT_NE(port, 0);
        test::ChildProcess exporter(consoleBinary,
                                    {"--headless", "--config", config(), "--listen",
                                     "127.0.0.1:" + std::to_string(port), "--bearer-token-file", home.file("token")},
                                    noDisplay(home.path()), stderrPath());
        ASSERT_NE(waitForMetrics(exporter, port, "stakeboard_peers 3\n", {{"Authorization", bearer}}), "")
            << test::ReadTextFile(stderrPath());

        std::atomic<bool> stop = false;
        std::atomic<int> connects = 0;
        std::vector<std::thread> flood;
        for (int kind = 0; kind < 3; ++kind) {
            flood.emplace_back([&, kind] {
                std::deque<int> held;
                while (!stop) {
                    const int fd = test::ConnectFrom(c.flooder, port);
                    if (fd < 0) {
                        continue;
                    }
                    ++connects;
                    if (kind == 1) {
                        sendText(fd, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
                    }
                    if (kind == 2) {
                        held.push_back(fd);
                        if (held.size() > 100) {
                            ::close(held.front());
                            held.pop_front();
                        }
                    } else {
                        ::close(fd);
                    }
                }
                for (const int fd : held) {
                    ::close(fd);
                }
            });
        }
        int failed = 0;
        std::string firstFailure;
        for (int i = 0; i < 48; ++i) {
            const std::string answer = scrape(port, bearer, [&] {
                const int until = connects + c.connectsBeforeRequest;
                return test::Eventually([&] { return connects >= until; }, 20s);
            });
            if (!answer.starts_with("HTTP/1.1 200 ") || answer.find("\nstakeboard_peers 3\n") == std::string::npos) {
                ++failed;
                firstFailure = firstFailure.empty() ? answer.substr(0, 100) + "|" : firstFailure;
            }
        }
        stop = true;
        for (auto& thread : flood) {
            thread.join();
        }
        EXPECT_EQ(failed, 0) << "flood from " << c.flooder << ": " << firstFailure;
        std::printf("flood from %s: %d connects, %d of 48 scrapes failed\n", c.flooder, connects.load(), failed);
        exporter.signal(SIGTERM);
        EXPECT_EQ(exporter.waitFor(5s), 0);
    }
}

// A configuration of `peers` peers with long names in one group, at addresses nothing answers on.
std::string bigFleet(int peers) {
    std::string text = "peer_group:\n- {name: g, show: true}\npeer_list:\n";
    for (int i = 0; i < peers; ++i) {
        text += "- {group: g, name: \"" + std::string(200, 'n') + std::to_string(i) + "\", endpoint: \"192.0.2." +
                std::to_string(i % 250 + 1) + ":" + std::to_string(1000 + i) + "\", rpcuser: u, rpcpwd: p}\n";
    }
    return text;
}

// 64 clients (eight addresses, eight each) ask for /metrics of a fleet whose page is megabytes and never read:
// the exporter holds the page once, not once for each of them.
TEST_F(HeadlessTest, SlowReadersOfABigPageShareOneCopy) {
    test::WriteTextFile(home.file("big.yaml"), bigFleet(2000));
    const int port = test::FreePortRange(1);
    ASSERT_NE(port, 0);
    test::ChildProcess exporter(
        consoleBinary,
        {"--headless", "--config", home.file("big.yaml"), "--listen", "127.0.0.1:" + std::to_string(port)},
        noDisplay(home.path()), stderrPath());
    const std::string page = waitForMetrics(exporter, port, "stakeboard_peers 2000\n");
    ASSERT_NE(page, "") << test::ReadTextFile(stderrPath());
    ASSERT_GT(page.size(), 2'000'000u);
    std::this_thread::sleep_for(1s);  // the polls of every peer have begun
    const int64_t before = residentBytesOf(exporter.pid());

    std::vector<int> clients;
    for (int i = 0; i < 64; ++i) {
        const std::string source = "127.0.0." + std::to_string(2 + i % 8);
        const int fd = test::ConnectFrom(source.c_str(), port);
        ASSERT_GE(fd, 0);
        const int small = 4096;  // the kernel holds little of the page on the client's side
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sendText(fd, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        clients.push_back(fd);
    }
    // Every client has its answer begun: the page is rendered and held for each of them.
    for (const int fd : clients) {
        char byte = 0;
        EXPECT_TRUE(test::Eventually([&] { return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1; }, 5s));
    }
    const int64_t during = residentBytesOf(exporter.pid());
    for (const int fd : clients) {
        ::close(fd);
    }
    const double growth = static_cast<double>(during - before);
    std::printf("page %.1f MiB, 64 slow readers: resident %+.1f MiB\n", static_cast<double>(page.size()) / (1 << 20),
                growth / (1 << 20));
    // One copy for each would be 64 pages; a few for the renderings and the allocator's slack are fine.
    EXPECT_LT(growth, 8.0 * static_cast<double>(page.size()));
    EXPECT_TRUE(get(port, "/metrics"));
    exporter.signal(SIGTERM);
    EXPECT_EQ(exporter.waitFor(5s), 0);
}

// Out of descriptors with connections waiting, the listener rests instead of asking accept again as fast as
// its loop turns (level-triggered, the waiting connections keep it ready), and serves again once some close.
TEST_F(HeadlessTest, OutOfDescriptorsTheListenerRestsAndServesAgainAfter) {
    const int port = test::FreePortRange(1);
    ASSERT_NE(port, 0);
    // A hard limit of 48: the exporter cannot raise it.
    test::ChildProcess exporter("/bin/sh",
                                {"-c", "ulimit -n 48 && exec \"$0\" \"$@\"", consoleBinary, "--headless", "--config",
                                 config(), "--listen", "127.0.0.1:" + std::to_string(port)},
                                noDisplay(home.path()), stderrPath());
    ASSERT_NE(waitForMetrics(exporter, port, "stakeboard_peers 3\n"), "") << test::ReadTextFile(stderrPath());

    // More idle connections than descriptors are left, from eight addresses (a source holds 16 at most).
    std::vector<int> idle;
    for (int i = 0; i < 60; ++i) {
        const std::string source = "127.0.0." + std::to_string(2 + i % 8);
        const int fd = test::ConnectFrom(source.c_str(), port);
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    std::this_thread::sleep_for(300ms);
    const double start = cpuSecondsOf(exporter.pid());
    std::this_thread::sleep_for(2s);
    const double used = cpuSecondsOf(exporter.pid()) - start;
    std::printf("out of descriptors: %.2f s of processor time in 2 s\n", used);
    EXPECT_LT(used, 0.4) << "the listener spins on accept";
    for (const int fd : idle) {
        ::close(fd);
    }
    auto reply = get(port, "/metrics");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    exporter.signal(SIGTERM);
    EXPECT_EQ(exporter.waitFor(5s), 0);
}

}  // namespace
}  // namespace stakeboard
