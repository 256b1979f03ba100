#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/port_range.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;

const std::string consoleBinary = STAKEBOARD_BINARY;
// Matched against all of standard error, so it also proves that there is exactly one line, with
// some text after the date and a newline at its end.
const std::regex datedLine(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} [^\n]+\n)");

// Plain TCP connect: true when something accepts on address:port.
bool accepts(int family, const char* address, int port) {
    // The socket has to be of the same family as the address, which is why the caller passes both.
    const int fd = ::socket(family, SOCK_STREAM, 0);
    if (fd < 0) {
        // A machine without IPv6 ends here for ::1, which rightly counts as nothing accepting
        // there.
        return false;
    }
    bool connected = false;
    if (family == AF_INET) {
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address, &sin.sin_addr);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0;
    } else {
        sockaddr_in6 sin6{};
        sin6.sin6_family = AF_INET6;
        sin6.sin6_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET6, address, &sin6.sin6_addr);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&sin6), sizeof sin6) == 0;
    }
    ::close(fd);
    return connected;
}

// The console's /vars page once it has loaded its registry (which always holds a group), or "" if it
// never gets there.
std::string waitForVars(test::ChildProcess& console) {
    // The steady clock is used so that a change of the system time cannot stretch or cut the wait.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (console.waitFor(0ms)) {
            return "";  // exited early
        }
        httplib::Client client("127.0.0.1", 6061);
        client.set_connection_timeout(1);
        auto res = client.Get("/vars", {{"Host", "127.0.0.1:6061"}});
        // An empty registry shows as "groups":0, and means that loading is not done yet. The colon
        // and the comma keep a count such as 10 from matching.
        if (res && res->status == 200 && res->body.find("\"groups\":0,") == std::string::npos) {
            return res->body;
        }
        std::this_thread::sleep_for(50ms);
    }
    return "";
}

// Each test has a new, empty home, so no configuration is found unless the test writes one.
class StartupTest : public ::testing::Test {
protected:
    std::string stderrPath() const { return home.file("stderr.txt"); }
    // The place used when XDG_CONFIG_HOME does not point elsewhere; it does not exist until a test
    // creates it.
    std::string storage() const { return home.file(".config/network.vorn.stakeboard"); }

    test::TempDir home;
};

// The whole life of a console without any configuration: it starts, shows its default group,
// listens on one address, stays up and ends on the signal. Both signals use the same home, so the
// second start must again find nothing saved.
TEST_F(StartupTest, EmptyHomeRunsListensOnLoopbackOnlyWritesNothingAndEndsOnEachSignal) {
    for (int signum : {SIGINT, SIGTERM}) {
        test::ChildProcess console(consoleBinary, {}, test::IsolatedEnvironment(home.path()), stderrPath());
        ASSERT_TRUE(console.started());
        const std::string vars = waitForVars(console);
        ASSERT_NE(vars, "") << test::ReadTextFile(stderrPath());
        EXPECT_NE(vars.find("\"groups\":1,\"peers\":0"), std::string::npos) << vars;

        EXPECT_FALSE(accepts(AF_INET, "127.0.0.2", 6061));
        EXPECT_FALSE(accepts(AF_INET6, "::1", 6061));
        // No status after half a second means that it is still running, which shows that it does
        // not quit by itself once it has started.
        EXPECT_FALSE(console.waitFor(500ms)) << "the console stays up";

        console.signal(signum);
        const std::optional<int> status = console.waitFor(2s);
        ASSERT_TRUE(status) << "still running 2 s after signal " << signum;
        EXPECT_EQ(*status, 0) << "signal " << signum;
        EXPECT_FALSE(std::filesystem::exists(storage() + "/configure.yaml"));
    }
}

// A load that does not end (here a configuration file that is a pipe nobody writes, as a file on a hung
// network mount would be) is ended by either signal at once, in the console as in the headless exporter:
// the signal is watched from before the file is opened. Nothing is written.
TEST_F(StartupTest, SignalDuringALoadThatNeverEndsEndsTheProcessAtOnce) {
    std::filesystem::create_directories(storage());
    const std::string pipe = storage() + "/configure.yaml";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int exporterPort = test::FreePortRange(1);
    ASSERT_NE(exporterPort, 0);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int port;  // listening before the load starts
    };
    const Case cases[] = {
        {"console", {}, 6061},
        {"headless",
         {"--headless", "--config", pipe, "--listen", "127.0.0.1:" + std::to_string(exporterPort)},
         exporterPort},
    };
    for (const Case& c : cases) {
        for (int signum : {SIGINT, SIGTERM}) {
            test::ChildProcess process(consoleBinary, c.args, test::IsolatedEnvironment(home.path()), stderrPath());
            ASSERT_TRUE(process.started());
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (!accepts(AF_INET, "127.0.0.1", c.port) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(20ms);
            }
            ASSERT_TRUE(accepts(AF_INET, "127.0.0.1", c.port)) << c.what << test::ReadTextFile(stderrPath());
            EXPECT_FALSE(process.waitFor(300ms)) << c.what << ": the load goes on until a signal";
            process.signal(signum);
            const std::optional<int> status = process.waitFor(5s);
            ASSERT_TRUE(status) << c.what << " still loading 5 s after signal " << signum;
            EXPECT_EQ(*status, 0) << c.what << " signal " << signum;
        }
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

TEST_F(StartupTest, ReadsTheConfigurationFromTheXdgConfigHome) {
    // Outside .config, so the peer can show up only if the variable is followed.
    const std::string config = home.file("elsewhere/network.vorn.stakeboard");
    std::filesystem::create_directories(config);
    test::WriteTextFile(config + "/configure.yaml",
                        "peer_group:\n- {name: 主网, show: true}\n"
                        "peer_list:\n- {group: 主网, name: a, endpoint: \"127.0.0.1:1\", rpcuser: u, rpcpwd: p}\n");
    auto environment = test::IsolatedEnvironment(home.path());
    environment["XDG_CONFIG_HOME"] = home.file("elsewhere");
    test::ChildProcess console(consoleBinary, {}, environment, stderrPath());
    const std::string vars = waitForVars(console);
    // The file's one group and the default group make 2, with the single peer of the file.
    EXPECT_NE(vars.find("\"groups\":2,\"peers\":1"), std::string::npos) << vars;  // default group added
    console.signal(SIGTERM);
    EXPECT_EQ(console.waitFor(2s), 0);
}

TEST_F(StartupTest, BrokenConfigurationEndsWithOneDatedLineAndStatusOne) {
    std::filesystem::create_directories(storage());
    // The list is opened with a bracket and never closed, so the parser fails before any content
    // is judged.
    test::WriteTextFile(storage() + "/configure.yaml", "peer_group: [\n  - name: a\n");
    test::ChildProcess console(consoleBinary, {}, test::IsolatedEnvironment(home.path()), stderrPath());
    EXPECT_EQ(console.waitFor(20s), 1);
    const std::string err = test::ReadTextFile(stderrPath());
    EXPECT_TRUE(std::regex_match(err, datedLine)) << err;
    EXPECT_NE(err.find("yaml-cpp: error at line"), std::string::npos) << err;
}

// Two peers at one address, written differently: refused like any bad file, naming the line and the peers, and
// the operator's file is left exactly as it was.
TEST_F(StartupTest, TwinEndpointsEndWithOneDatedLineAndStatusOneAndTheFileUntouched) {
    std::filesystem::create_directories(storage());
    const std::string content =
        "peer_list:\n"
        "- {name: a, endpoint: \"127.0.0.1:1\", rpcuser: u, rpcpwd: p}\n"
        "- {name: b, endpoint: \"127.000.000.001:1\", rpcuser: u, rpcpwd: p}\n";
    test::WriteTextFile(storage() + "/configure.yaml", content);
    test::ChildProcess console(consoleBinary, {}, test::IsolatedEnvironment(home.path()), stderrPath());
    EXPECT_EQ(console.waitFor(20s), 1);
    const std::string err = test::ReadTextFile(stderrPath());
    EXPECT_TRUE(std::regex_match(err, datedLine)) << err;
    EXPECT_NE(err.find("（第3行第23列）：节点“b”的地址与第2行的节点“a”相同"), std::string::npos) << err;
    EXPECT_EQ(test::ReadTextFile(storage() + "/configure.yaml"), content);
}

// "Max open files            20000                20000                files" of /proc/<pid>/limits: soft, hard.
std::pair<std::string, std::string> openFileLimits(pid_t pid) {
    std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(limits, line)) {
        if (line.starts_with("Max open files")) {
            // The limit's name is itself three words, so it is cut off first; the two fields left
            // in front of "files" are then the soft and the hard limit. They stay strings because
            // either may read "unlimited".
            std::istringstream fields(line.substr(std::string("Max open files").size()));
            std::string soft;
            std::string hard;
            fields >> soft >> hard;
            return {soft, hard};
        }
    }
    // Two empty strings when the process is gone or the line is not found, which the comparison
    // with the real limit then reports.
    return {};
}

// Started as a desktop login starts it, with a soft limit of 1,024 open files, the console raises the soft
// limit to the hard one at once: each peer it polls keeps a connection open.
TEST_F(StartupTest, SoftOpenFileLimitIsRaisedToTheHardOne) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // With a hard limit of 1,024 or less the soft one could not be seen to rise, so the test would
    // prove nothing.
    if (saved.rlim_max <= 1024) {
        GTEST_SKIP() << "the hard limit is " << saved.rlim_max << ": nothing to raise";
    }
    rlimit login = saved;
    // Only the soft limit is lowered: an ordinary process could not raise its hard limit again
    // afterwards. A child inherits the limits at its start, so this has to come before it.
    login.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &login), 0);
    test::ChildProcess console(consoleBinary, {}, test::IsolatedEnvironment(home.path()), stderrPath());
    ::setrlimit(RLIMIT_NOFILE, &saved);  // the child has its own copy
    ASSERT_NE(waitForVars(console), "") << test::ReadTextFile(stderrPath());
    const auto [soft, hard] = openFileLimits(console.pid());
    // The hard limit must be unchanged; /proc writes an infinite one as a word, not as a number.
    EXPECT_EQ(hard, saved.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(saved.rlim_max));
    // Equal limits show the raise, since the child began with 1,024 and the hard limit is known to
    // be higher.
    EXPECT_EQ(soft, hard);
    console.signal(SIGTERM);
    EXPECT_EQ(console.waitFor(2s), 0);
    // Nothing to say with no peer switched on.
    const std::string err = test::ReadTextFile(stderrPath());
    EXPECT_EQ(err.find("打开文件数上限"), std::string::npos) << err;
}

TEST_F(StartupTest, TakenDiagnosticsPortEndsWithOneDatedLineAndStatusOne) {
    // Another program holds 127.0.0.1:6061, as a first running copy would.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Lets the test take the port even while closed connections of an earlier console still linger
    // on it.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(6061);
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If the port cannot be taken, the console's failure would prove nothing, so the test stops
    // here.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    ASSERT_EQ(::listen(fd, 4), 0);

    test::ChildProcess console(consoleBinary, {}, test::IsolatedEnvironment(home.path()), stderrPath());
    EXPECT_EQ(console.waitFor(20s), 1);
    const std::string err = test::ReadTextFile(stderrPath());
    EXPECT_TRUE(std::regex_match(err, datedLine)) << err;
    EXPECT_NE(err.find("listen tcp 127.0.0.1:6061: bind: Address already in use"), std::string::npos) << err;
    ::close(fd);
}

}  // namespace
}  // namespace stakeboard
