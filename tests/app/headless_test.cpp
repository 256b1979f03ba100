// The headless exporter as an operator runs it: the console's binary with --headless, no display, against the
// simulated network, scraped by the real Prometheus server and checked with promtool.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/eventually.h"
#include "support/fake_node.h"
#include "support/port_range.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;

const std::string consoleBinary = STAKEBOARD_BINARY;
const std::string simBinary = STAKEBOARD_SIM_BINARY;
const std::string prometheusBinary = PROMETHEUS_BINARY;
const std::string promtoolBinary = PROMTOOL_BINARY;
const std::string monitoringDir = MONITORING_DIR;
const std::regex datedLine(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} [^\n]+\n)");
constexpr const char* Token = "k9-Token.for_this~test";

// Nothing of a display: no DISPLAY, no WAYLAND_DISPLAY, and the X11 platform asked for, so that a toolkit
// application, were one created, would end the process.
std::map<std::string, std::string> noDisplay(const std::string& home) {
    auto environment = test::IsolatedEnvironment(home);
    environment["QT_QPA_PLATFORM"] = "xcb";
    return environment;
}

httplib::Result get(int port, const std::string& path, httplib::Headers headers = {}) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2);
    client.set_read_timeout(5);
    if (headers.find("Host") == headers.end()) {
        headers.emplace("Host", "127.0.0.1:" + std::to_string(port));
    }
    return client.Get(path.c_str(), headers);
}

// The exporter's /metrics once it answers with `wanted` in it, or "" if it never does (or exits).
std::string waitForMetrics(test::ChildProcess& exporter, int port, const std::string& wanted,
                           httplib::Headers headers = {}) {
    std::string page;
    test::Eventually(
        [&] {
            if (exporter.waitFor(0ms)) {
                return true;
            }
            auto reply = get(port, "/metrics", headers);
            if (reply && reply->status == 200 && reply->body.find(wanted) != std::string::npos) {
                page = reply->body;
                return true;
            }
            return false;
        },
        30s);
    return page;
}

// Runs `command` through the shell; its exit status, with its output (both streams) in `output`.
int runShell(const std::string& command, const test::TempDir& dir, std::string& output) {
    const std::string log = dir.file("shell-output.txt");
    test::ChildProcess shell("/bin/sh", {"-c", command + " >" + log + " 2>&1"}, test::IsolatedEnvironment(dir.path()),
                             dir.file("shell-stderr.txt"));
    const std::optional<int> status = shell.waitFor(60s);
    output = test::ReadTextFile(log);
    return status.value_or(-1);
}

// A configuration file of three groups; peers at ports where nothing answers.
const std::string threeGroups =
    "peer_group:\n- {name: 默认分组, show: true}\n- {name: a, show: true}\n- {name: b, show: false}\n"
    "peer_list:\n"
    "- {group: a, name: a1, endpoint: \"127.0.0.1:1\", rpcuser: u, rpcpwd: rpc-pass-1}\n"
    "- {group: b, name: b1, endpoint: \"127.0.0.1:2\", rpcuser: u, rpcpwd: rpc-pass-2}\n"
    "- {group: a, name: a2, endpoint: \"127.0.0.1:3\", rpcuser: u, rpcpwd: rpc-pass-3}\n";

class HeadlessTest : public ::testing::Test {
protected:
    std::string config() const { return home.file("site/configure.yaml"); }
    std::string stderrPath() const { return home.file("stderr.txt"); }

    void SetUp() override {
        std::filesystem::create_directories(home.file("site"));
        test::WriteTextFile(config(), threeGroups);
        ::chmod(config().c_str(), 0400);  // read-only, as the service's file is
    }

    test::TempDir home;
};

// With no display at all, the exporter polls its groups' peers (switched on, though the file has no switch),
// serves them alone on /metrics, keeps the Host check on loopback, writes nothing and ends on each signal.
TEST_F(HeadlessTest, RunsWithoutDisplayServesItsGroupsAloneWritesNothingAndEndsOnEachSignal) {
    const auto written = std::filesystem::last_write_time(config());
    for (int signum : {SIGINT, SIGTERM}) {
        const int port = test::FreePortRange(1);
        ASSERT_NE(port, 0);
        test::ChildProcess exporter(
            consoleBinary,
            {"--headless", "--config", config(), "--groups", "a", "--listen", "127.0.0.1:" + std::to_string(port)},
            noDisplay(home.path()), stderrPath());
        const std::string page = waitForMetrics(exporter, port, "stakeboard_peers ");
        ASSERT_NE(page, "") << test::ReadTextFile(stderrPath());
        for (const char* line : {"stakeboard_groups 1\n", "stakeboard_peers 2\n", "stakeboard_active_peers 2\n",
                                 "stakeboard_peer_switched_on{group=\"a\",peer=\"a1\",ordinal=\"0\"} 1\n",
                                 "stakeboard_peer_switched_on{group=\"a\",peer=\"a2\",ordinal=\"0\"} 1\n",
                                 "process_resident_memory_bytes "}) {
            EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
        }
        for (const char* absent : {"peer=\"b1\"", "rpc-pass", "127.0.0.1:1"}) {
            EXPECT_EQ(page.find(absent), std::string::npos) << absent;
        }
        auto rebound = get(port, "/metrics", {{"Host", "attacker.example"}});
        ASSERT_TRUE(rebound);
        EXPECT_EQ(rebound->status, 403);

        exporter.signal(signum);
        const std::optional<int> status = exporter.waitFor(2s);
        ASSERT_TRUE(status) << "still running 2 s after signal " << signum;
        EXPECT_EQ(*status, 0) << test::ReadTextFile(stderrPath());
    }
    EXPECT_EQ(test::ReadTextFile(config()), threeGroups);
    EXPECT_EQ(std::filesystem::last_write_time(config()), written);
    EXPECT_FALSE(std::filesystem::exists(home.file(".config")));
}

// Every refusal at start-up is one dated line on standard error and status 1, as the console's.
TEST_F(HeadlessTest, StartUpRefusalsAreOneDatedLineAndStatusOne) {
    const int port = test::FreePortRange(1);
    ASSERT_NE(port, 0);
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    test::WriteTextFile(home.file("broken.yaml"), "peer_group: [\n  - name: a\n");
    test::WriteTextFile(home.file("empty-token"), "\n");
    ::chmod(home.file("empty-token").c_str(), 0600);
    test::WriteTextFile(home.file("open-token"), std::string(Token) + "\n");
    ::chmod(home.file("open-token").c_str(), 0644);
    test::WriteTextFile(home.file("short-token"), "k9-Token\n");
    ::chmod(home.file("short-token").c_str(), 0600);
    // Another program holds the port, as a second exporter on it would find.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    ASSERT_EQ(::listen(holder, 4), 0);

    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const int other = test::FreePortRange(1);
    const std::string otherListen = "127.0.0.1:" + std::to_string(other);
    const Case cases[] = {
        {{"--headless", "--config", config(), "--listen", listen},
         "listen tcp " + listen + ": bind: Address already in use"},
        {{"--headless", "--config", config(), "--listen", "0.0.0.0:" + std::to_string(other)},
         "监听 0.0.0.0 不是本机回环地址，须用 --bearer-token-file 指定令牌文件"},
        {{"--headless", "--config", config(), "--listen", otherListen, "--bearer-token-file", home.file("none")},
         "令牌文件无法读取：open " + home.file("none")},
        {{"--headless", "--config", config(), "--listen", otherListen, "--bearer-token-file", home.file("empty-token")},
         "为空"},
        {{"--headless", "--config", config(), "--listen", otherListen, "--bearer-token-file", home.file("open-token")},
         "令牌文件 " + home.file("open-token") + " 的权限 0644 过宽：组和其他用户不得访问，请改为 0600"},
        {{"--headless", "--config", config(), "--listen", otherListen, "--bearer-token-file", home.file("short-token")},
         "令牌文件 " + home.file("short-token") + " 中的令牌不足 16 字节"},
        {{"--headless", "--config", config(), "--listen", otherListen, "--groups", "a,c"}, "配置文件中没有分组“c”"},
        {{"--headless", "--config", home.file("broken.yaml"), "--listen", otherListen}, "yaml-cpp: error at line"},
        {{"--headless", "--listen", otherListen, "--verbose"}, "未知选项：--verbose"},
    };
    for (const Case& c : cases) {
        test::ChildProcess exporter(consoleBinary, c.args, noDisplay(home.path()), stderrPath());
        EXPECT_EQ(exporter.waitFor(20s), 1) << c.says;
        const std::string err = test::ReadTextFile(stderrPath());
        EXPECT_TRUE(std::regex_match(err, datedLine)) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    ::close(holder);
    EXPECT_EQ(test::ReadTextFile(config()), threeGroups);
}

// Beyond loopback the token is the only guard: refused without it or with another, served with it, under
// any Host name; it never shows on a page or in the log.
TEST_F(HeadlessTest, BeyondLoopbackOnlyTheTokenIsServed) {
    const int port = test::FreePortRange(1);
    ASSERT_NE(port, 0);
    test::WriteTextFile(home.file("token"), std::string(Token) + "\n");
    ::chmod(home.file("token").c_str(), 0600);  // as a secret must be
    test::ChildProcess exporter(consoleBinary,
                                {"--headless", "--config", config(), "--listen", "0.0.0.0:" + std::to_string(port),
                                 "--bearer-token-file", home.file("token")},
                                noDisplay(home.path()), stderrPath());
    const std::string bearer = std::string("Bearer ") + Token;
    const std::string page = waitForMetrics(exporter, port, "stakeboard_peers 3\n",
                                            {{"Host", "exporter.example:9100"}, {"Authorization", bearer}});
    ASSERT_NE(page, "") << test::ReadTextFile(stderrPath());
    EXPECT_EQ(page.find(Token), std::string::npos);
    for (const std::string& authorization : {std::string(), std::string("Bearer not-the-token"), bearer + "x"}) {
        httplib::Headers headers{{"Host", "exporter.example:9100"}};
        if (!authorization.empty()) {
            headers.emplace("Authorization", authorization);
        }
        for (const char* path : {"/metrics", "/vars", "/"}) {
            auto refused = get(port, path, headers);
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->status, 401) << path << " with \"" << authorization << "\"";
            EXPECT_EQ(refused->body.find("stakeboard_"), std::string::npos);
        }
    }
    exporter.signal(SIGTERM);
    EXPECT_EQ(exporter.waitFor(2s), 0);
    EXPECT_EQ(test::ReadTextFile(stderrPath()).find(Token), std::string::npos);
}

// A TCP connection to 127.0.0.1:port from `source` (any address of 127.0.0.0/8), or -1.
int connectFrom(const char* source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
                    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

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
    const int fd = connectFrom("127.0.0.1", port);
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
                    const int fd = connectFrom(c.flooder, port);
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
        const int fd = connectFrom(source.c_str(), port);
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
        const int fd = connectFrom(source.c_str(), port);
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

// Without Debian's prometheus package the monitoring tests fail here, saying so.
bool monitoringToolsPresent() {
    return std::filesystem::exists(prometheusBinary) && std::filesystem::exists(promtoolBinary);
}

TEST(HeadlessMonitoringTest, ShippedRulesPassPromtoolAndTheirUnitTests) {
    ASSERT_TRUE(monitoringToolsPresent()) << "install Debian's prometheus package (scripts/install-deps.sh)";
    test::TempDir dir;
    std::string output;
    ASSERT_EQ(runShell(promtoolBinary + " check rules " + monitoringDir + "/stakeboard-alerts.yml", dir, output), 0)
        << output;
    // Series as two exporters would serve them; one step is a minute.
    const std::string tests = R"(rule_files:
  - )" + monitoringDir + R"(/stakeboard-alerts.yml
evaluation_interval: 1m
tests:
  - interval: 1m
    input_series:
      - series: 'up{job="stakeboard",instance="a:6061"}'
        values: '1 1 0 0 0'
      - series: 'up{job="stakeboard",instance="b:6061"}'
        values: '1 1 1 1 1'
      # healthy, at the fleet's top height
      - series: 'stakeboard_peer_switched_on{job="stakeboard",instance="b:6061",group="g",peer="ok",ordinal="0"}'
        values: '1x10'
      - series: 'stakeboard_peer_online{job="stakeboard",instance="b:6061",group="g",peer="ok",ordinal="0"}'
        values: '1x10'
      - series: 'stakeboard_peer_stalled{job="stakeboard",instance="b:6061",group="g",peer="ok",ordinal="0"}'
        values: '0x10'
      - series: 'stakeboard_peer_height{job="stakeboard",instance="b:6061",group="g",peer="ok",ordinal="0"}'
        values: '100+1x10'
      - series: 'stakeboard_peer_highest_block{job="stakeboard",instance="b:6061",group="g",peer="ok",ordinal="0"}'
        values: '100+1x10'
      # goes offline at minute 1
      - series: 'stakeboard_peer_switched_on{job="stakeboard",instance="b:6061",group="g",peer="down",ordinal="0"}'
        values: '1x10'
      - series: 'stakeboard_peer_online{job="stakeboard",instance="b:6061",group="g",peer="down",ordinal="0"}'
        values: '1 0x9'
      - series: 'stakeboard_peer_stalled{job="stakeboard",instance="b:6061",group="g",peer="down",ordinal="0"}'
        values: '0x10'
      - series: 'stakeboard_peer_height{job="stakeboard",instance="b:6061",group="g",peer="down",ordinal="0"}'
        values: '100x10'
      - series: 'stakeboard_peer_highest_block{job="stakeboard",instance="b:6061",group="g",peer="down",ordinal="0"}'
        values: '100x10'
      # 15 blocks behind the fleet from the start, though it knows of no higher block: cut off
      - series: 'stakeboard_peer_switched_on{job="stakeboard",instance="b:6061",group="h",peer="behind",ordinal="0"}'
        values: '1x10'
      - series: 'stakeboard_peer_online{job="stakeboard",instance="b:6061",group="h",peer="behind",ordinal="0"}'
        values: '1x10'
      - series: 'stakeboard_peer_stalled{job="stakeboard",instance="b:6061",group="h",peer="behind",ordinal="0"}'
        values: '0 0 1 1 1 1 1 1 1 1 1'
      - series: 'stakeboard_peer_height{job="stakeboard",instance="b:6061",group="h",peer="behind",ordinal="0"}'
        values: '85+1x10'
      - series: 'stakeboard_peer_highest_block{job="stakeboard",instance="b:6061",group="h",peer="behind",ordinal="0"}'
        values: '85+1x10'
      # 10 blocks behind its own highest block: not more than 10, never an alert
      - series: 'stakeboard_peer_switched_on{job="stakeboard",instance="b:6061",group="h",peer="close",ordinal="0"}'
        values: '1x10'
      - series: 'stakeboard_peer_online{job="stakeboard",instance="b:6061",group="h",peer="close",ordinal="0"}'
        values: '1x10'
      - series: 'stakeboard_peer_stalled{job="stakeboard",instance="b:6061",group="h",peer="close",ordinal="0"}'
        values: '0x10'
      - series: 'stakeboard_peer_height{job="stakeboard",instance="b:6061",group="h",peer="close",ordinal="0"}'
        values: '95+1x10'
      - series: 'stakeboard_peer_highest_block{job="stakeboard",instance="b:6061",group="h",peer="close",ordinal="0"}'
        values: '105+1x10'
    promql_expr_test:
      - expr: stakeboard_peer:height_gap_blocks{peer=~"behind|close"}
        eval_time: 3m
        exp_samples:
          - labels: 'stakeboard_peer:height_gap_blocks{job="stakeboard",instance="b:6061",group="h",peer="behind",ordinal="0"}'
            value: 15
          - labels: 'stakeboard_peer:height_gap_blocks{job="stakeboard",instance="b:6061",group="h",peer="close",ordinal="0"}'
            value: 10
      # an offline peer's height is stale: it has no gap
      - expr: count(stakeboard_peer:height_gap_blocks)
        eval_time: 3m
        exp_samples:
          - value: 3
    alert_rule_test:
      - alertname: StakeboardExporterDown
        eval_time: 2m
        exp_alerts: []
      - alertname: StakeboardExporterDown
        eval_time: 3m
        exp_alerts:
          - exp_labels: {severity: critical, job: stakeboard, instance: "a:6061"}
            exp_annotations:
              summary: "Stakeboard exporter a:6061 is down"
              description: "Prometheus has not scraped a:6061 for a minute: none of its peers is watched."
      - alertname: StakeboardNodeOffline
        eval_time: 2m
        exp_alerts: []
      - alertname: StakeboardNodeOffline
        eval_time: 3m
        exp_alerts:
          - exp_labels: {severity: critical, job: stakeboard, instance: "b:6061", group: g, peer: down, ordinal: "0"}
            exp_annotations:
              summary: "Node g/down is offline"
              description: "down (group g, exporter b:6061) has not answered for 2 minutes."
      - alertname: StakeboardNodeStalled
        eval_time: 1m
        exp_alerts: []
      - alertname: StakeboardNodeStalled
        eval_time: 2m
        exp_alerts:
          - exp_labels: {severity: warning, job: stakeboard, instance: "b:6061", group: h, peer: behind, ordinal: "0"}
            exp_annotations:
              summary: "Node h/behind has stalled"
              description: "The height of behind (group h) has not grown for 20 block times."
      - alertname: StakeboardNodeBehind
        eval_time: 4m
        exp_alerts: []
      - alertname: StakeboardNodeBehind
        eval_time: 5m
        exp_alerts:
          - exp_labels: {severity: warning, job: stakeboard, instance: "b:6061", group: h, peer: behind, ordinal: "0"}
            exp_annotations:
              summary: "Node h/behind is 15 blocks behind"
              description: "behind (group h) has been more than 10 blocks behind for 5 minutes."
)";
    test::WriteTextFile(dir.file("alerts_test.yml"), tests);
    EXPECT_EQ(runShell(promtoolBinary + " test rules " + dir.file("alerts_test.yml"), dir, output), 0) << output;
}

// The query API's value of an instant vector of one sample (a sum), or nothing.
std::optional<double> queryValue(int port, const std::string& query, std::string& status) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2);
    client.set_read_timeout(5);
    auto reply = client.Get("/api/v1/query", httplib::Params{{"query", query}}, httplib::Headers{});
    if (!reply) {
        status = "no reply";
        return std::nullopt;
    }
    const nlohmann::json body = nlohmann::json::parse(reply->body, nullptr, false);
    if (body.is_discarded() || !body.contains("status")) {
        status = reply->body;
        return std::nullopt;
    }
    status = body["status"].get<std::string>();
    if (status != "success") {
        status += ": " + body.value("error", std::string());
        return std::nullopt;
    }
    const nlohmann::json& result = body["data"]["result"];
    if (!result.is_array() || result.size() != 1) {
        return std::nullopt;
    }
    return std::stod(result[0]["value"][1].get<std::string>());
}

// Two exporters over the two halves of a simulated fleet, scraped by the real Prometheus every second with the
// shipped rules loaded: the sums over the job are the whole fleet, every query of the shipped dashboard runs,
// and each exporter's page passes promtool's own check.
TEST(HeadlessMonitoringTest, PrometheusAddsTwoShardsUpToTheWholeFleet) {
    ASSERT_TRUE(monitoringToolsPresent()) << "install Debian's prometheus package (scripts/install-deps.sh)";
    constexpr int Nodes = 40;
    test::TempDir dir;
    const int base = test::FreePortRange(Nodes + 5);
    ASSERT_NE(base, 0);
    const int prometheusPort = base;
    const int exporterPorts[2] = {base + 1, base + 2};
    test::ChildProcess sim(
        simBinary,
        {"--nodes", std::to_string(Nodes), "--base-port", std::to_string(base + 5), "--stats-port",
         std::to_string(base + 3), "--control-port", std::to_string(base + 4), "--write-profile", dir.path()},
        test::IsolatedEnvironment(dir.path()), dir.file("sim-stderr.txt"));
    const std::string profile = dir.file("network.vorn.stakeboard/configure.yaml");
    ASSERT_TRUE(test::Eventually(
        [&] { return std::filesystem::exists(profile) && get(base + 5 + Nodes - 1, "/").operator bool(); }, 20s))
        << test::ReadTextFile(dir.file("sim-stderr.txt"));

    // The simulator fills its four groups in equal runs: two groups make half the fleet.
    const std::string halves[2] = {"默认分组,主网节点", "备用节点,测试节点"};
    std::vector<std::unique_ptr<test::ChildProcess>> exporters;
    for (int i = 0; i < 2; ++i) {
        exporters.push_back(std::make_unique<test::ChildProcess>(
            consoleBinary,
            std::vector<std::string>{"--headless", "--config", profile, "--groups", halves[i], "--listen",
                                     "127.0.0.1:" + std::to_string(exporterPorts[i])},
            noDisplay(dir.path()), dir.file("exporter" + std::to_string(i) + ".txt")));
    }
    for (int i = 0; i < 2; ++i) {
        const std::string page =
            waitForMetrics(*exporters[i], exporterPorts[i], "stakeboard_online_peers " + std::to_string(Nodes / 2));
        ASSERT_NE(page, "") << test::ReadTextFile(dir.file("exporter" + std::to_string(i) + ".txt"));
        test::WriteTextFile(dir.file("page.txt"), page);
        std::string output;
        EXPECT_EQ(runShell(promtoolBinary + " check metrics < " + dir.file("page.txt"), dir, output), 0) << output;
        EXPECT_EQ(output, "") << "promtool's remarks on the page";
    }

    std::filesystem::copy_file(monitoringDir + "/stakeboard-alerts.yml", dir.file("stakeboard-alerts.yml"));
    test::WriteTextFile(dir.file("prometheus.yml"),
                        "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                        "rule_files:\n  - stakeboard-alerts.yml\n"
                        "scrape_configs:\n  - job_name: stakeboard\n    static_configs:\n"
                        "      - targets: ['127.0.0.1:" +
                            std::to_string(exporterPorts[0]) + "', '127.0.0.1:" + std::to_string(exporterPorts[1]) +
                            "']\n");
    test::ChildProcess prometheus(
        prometheusBinary,
        {"--config.file=" + dir.file("prometheus.yml"), "--storage.tsdb.path=" + dir.file("data"),
         "--web.listen-address=127.0.0.1:" + std::to_string(prometheusPort)},
        test::IsolatedEnvironment(dir.path()), dir.file("prometheus.txt"));
    struct Expectation {
        const char* query;
        double value;
    };
    const Expectation expectations[] = {
        {"sum(stakeboard_online_peers)", Nodes},
        {"sum(stakeboard_peers)", Nodes},
        {"sum(stakeboard_peer_online)", Nodes},
        {"count(up{job=\"stakeboard\"} == 1)", 2},
        {"count(stakeboard_peer:height_gap_blocks)", Nodes},
    };
    for (const Expectation& e : expectations) {
        std::string status;
        std::optional<double> value;
        test::Eventually(
            [&] {
                value = queryValue(prometheusPort, e.query, status);
                return value == e.value;
            },
            40s);
        EXPECT_EQ(value, e.value) << e.query << " (" << status << ")\n"
                                  << test::ReadTextFile(dir.file("prometheus.txt"));
    }

    // Every query of the shipped dashboard, with all groups chosen.
    std::ifstream file(monitoringDir + "/stakeboard-dashboard.json");
    const nlohmann::json dashboard = nlohmann::json::parse(file);
    int queries = 0;
    for (const nlohmann::json& panel : dashboard["panels"]) {
        for (const nlohmann::json& target : panel["targets"]) {
            std::string query = target["expr"].get<std::string>();
            query = std::regex_replace(query, std::regex(R"(\$group)"), ".*");
            std::string status;
            queryValue(prometheusPort, query, status);
            EXPECT_EQ(status, "success") << panel["title"] << ": " << query;
            ++queries;
        }
    }
    EXPECT_GE(queries, 10);

    for (auto& exporter : exporters) {
        exporter->signal(SIGTERM);
        EXPECT_EQ(exporter->waitFor(2s), 0);
    }
}

}  // namespace
}  // namespace stakeboard
