// What the tests of the headless exporter share: the binaries, a token, the exporter started without a
// display on a configuration of three groups, and its /metrics page.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include "support/child_process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace stakeboard::exporter_test {

using namespace std::chrono_literals;

inline const std::string consoleBinary = STAKEBOARD_BINARY;
inline const std::string simBinary = STAKEBOARD_SIM_BINARY;
inline const std::string prometheusBinary = PROMETHEUS_BINARY;
inline const std::string promtoolBinary = PROMTOOL_BINARY;
inline const std::string amtoolBinary = AMTOOL_BINARY;
inline const std::string monitoringDir = MONITORING_DIR;
const std::regex datedLine(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} [^\n]+\n)");
inline constexpr const char* Token = "k9-Token.for_this~test";

// Runs `command` through the shell; its exit status, with its output (both streams) in `output`.
inline int runShell(const std::string& command, const test::TempDir& dir, std::string& output) {
    const std::string log = dir.file("shell-output.txt");
    test::ChildProcess shell("/bin/sh", {"-c", command + " >" + log + " 2>&1"}, test::IsolatedEnvironment(dir.path()),
                             dir.file("shell-stderr.txt"));
    const std::optional<int> status = shell.waitFor(60s);
    output = test::ReadTextFile(log);
    return status.value_or(-1);
}

// Nothing of a display: no DISPLAY, no WAYLAND_DISPLAY, and the X11 platform asked for, so that a toolkit
// application, were one created, would end the process.
inline std::map<std::string, std::string> noDisplay(const std::string& home) {
    auto environment = test::IsolatedEnvironment(home);
    environment["QT_QPA_PLATFORM"] = "xcb";
    return environment;
}

inline httplib::Result get(int port, const std::string& path, httplib::Headers headers = {}) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2);
    client.set_read_timeout(5);
    if (headers.find("Host") == headers.end()) {
        headers.emplace("Host", "127.0.0.1:" + std::to_string(port));
    }
    return client.Get(path.c_str(), headers);
}

// The exporter's /metrics once it answers with `wanted` in it, or "" if it never does (or exits).
inline std::string waitForMetrics(test::ChildProcess& exporter, int port, const std::string& wanted,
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

// A configuration file of three groups; peers at ports where nothing answers.
inline const std::string threeGroups =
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

}  // namespace stakeboard::exporter_test
