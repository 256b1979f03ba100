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

#include "app/headless_fixture.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/fake_node.h"
#include "support/port_range.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;
using namespace exporter_test;

// With no display at all, the exporter polls its groups' peers (switched on, though the file has no switch),
// serves them alone on /metrics, keeps the Host check on loopback, writes nothing and ends on each signal.
TEST_F(HeadlessTest, RunsWithoutDisplayServesItsGroupsAloneWritesNothingAndEndsOnEachSignal) {
    // Taken before the first start and compared after both runs. Rewriting the file with the same
    // text would leave its content equal but move this time.
    const auto written = std::filesystem::last_write_time(config());
    // Each signal gets a new process on a new port, so the second start cannot be troubled by what
    // the first left behind on its port.
    for (int signum : {SIGINT, SIGTERM}) {
        const int port = test::FreePortRange(1);
        ASSERT_NE(port, 0);
        test::ChildProcess exporter(
            consoleBinary,
            {"--headless", "--config", config(), "--groups", "a", "--listen", "127.0.0.1:" + std::to_string(port)},
            noDisplay(home.path()), stderrPath());
        // Waiting for a metric doubles as the start-up check: an empty page means that the
        // exporter never served it, and its standard error then explains why.
        const std::string page = waitForMetrics(exporter, port, "stakeboard_peers ");
        ASSERT_NE(page, "") << test::ReadTextFile(stderrPath());
        // The line ends pin the numbers, so 2 cannot pass as the beginning of 20. Both peers of
        // group a must be active, which they can be only because the exporter switched them on.
        for (const char* line : {"stakeboard_groups 1\n", "stakeboard_peers 2\n", "stakeboard_active_peers 2\n",
                                 "stakeboard_peer_switched_on{group=\"a\",peer=\"a1\",ordinal=\"0\"} 1\n",
                                 "stakeboard_peer_switched_on{group=\"a\",peer=\"a2\",ordinal=\"0\"} 1\n",
                                 "process_resident_memory_bytes "}) {
            EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
        }
        // The counts alone would not show a peer of another group slipping in as a label, so the
        // whole page is searched for what must not be there.
        for (const char* absent : {"peer=\"b1\"", "rpc-pass", "127.0.0.1:1"}) {
            EXPECT_EQ(page.find(absent), std::string::npos) << absent;
        }
        // Sent while the exporter is serving normally, so the 403 can only come from the foreign
        // Host name.
        auto rebound = get(port, "/metrics", {{"Host", "attacker.example"}});
        ASSERT_TRUE(rebound);
        EXPECT_EQ(rebound->status, 403);

        exporter.signal(signum);
        const std::optional<int> status = exporter.waitFor(2s);
        // Stops here when the wait ran out, because the next line reads the exit status, and there
        // is none while the process still runs.
        ASSERT_TRUE(status) << "still running 2 s after signal " << signum;
        EXPECT_EQ(*status, 0) << test::ReadTextFile(stderrPath());
    }
    // Both runs have ended by now, so anything written during shutdown would be noticed as well.
    EXPECT_EQ(test::ReadTextFile(config()), threeGroups);
    EXPECT_EQ(std::filesystem::last_write_time(config()), written);
    EXPECT_FALSE(std::filesystem::exists(home.file(".config")));
}

// Every refusal at start-up is one dated line on standard error and status 1, as the console's.
TEST_F(HeadlessTest, StartUpRefusalsAreOneDatedLineAndStatusOne) {
    const int port = test::FreePortRange(1);
    ASSERT_NE(port, 0);
    const std::string listen = "127.0.0.1:" + std::to_string(port);
    // The list opened by the bracket is never closed, which makes the YAML parser itself fail. Its
    // message must reach the operator inside the one dated line.
    test::WriteTextFile(home.file("broken.yaml"), "peer_group: [\n  - name: a\n");
    // Each token file has a single defect. The empty and the short one have mode 0600, so only
    // their content can be refused, while the open one holds an acceptable token and can be
    // refused only for its mode.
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
    // The same loopback address that the exporter is told to use, so that the two really collide.
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
    ASSERT_EQ(::listen(holder, 4), 0);

    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // A second port for the rows that are about something else: with the occupied one, they could
    // fail on the address in use instead.
    const int other = test::FreePortRange(1);
    const std::string otherListen = "127.0.0.1:" + std::to_string(other);
    // Each row is meant to fail for one reason, so its message can come from nowhere else. The row
    // with the unknown option names no configuration file, since the command line is refused
    // before any file matters.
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
        // waitFor yields no value when the time runs out, and that differs from 1 too, so an
        // exporter that starts after all fails the row.
        EXPECT_EQ(exporter.waitFor(20s), 1) << c.says;
        const std::string err = test::ReadTextFile(stderrPath());
        // regex_match must cover the whole of standard error, not just find a dated line in it, so
        // stray output before or after the refusal fails the row.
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
    // The wait has to send the token itself, or each attempt would be answered with 401 and the
    // page would never come. Without --groups, all three peers are served.
    const std::string page = waitForMetrics(exporter, port, "stakeboard_peers 3\n",
                                            {{"Host", "exporter.example:9100"}, {"Authorization", bearer}});
    ASSERT_NE(page, "") << test::ReadTextFile(stderrPath());
    EXPECT_EQ(page.find(Token), std::string::npos);
    // No header, a different token, and the right token with one byte more. The last catches a
    // comparison that stops at the end of the expected token.
    for (const std::string& authorization : {std::string(), std::string("Bearer not-the-token"), bearer + "x"}) {
        httplib::Headers headers{{"Host", "exporter.example:9100"}};
        if (!authorization.empty()) {
            headers.emplace("Authorization", authorization);
        }
        // The guard must stand before every page and not just the metrics: each path gets the same
        // 401, and its body holds no metric name.
        for (const char* path : {"/metrics", "/vars", "/"}) {
            auto refused = get(port, path, headers);
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->status, 401) << path << " with \"" << authorization << "\"";
            EXPECT_EQ(refused->body.find("stakeboard_"), std::string::npos);
        }
    }
    exporter.signal(SIGTERM);
    EXPECT_EQ(exporter.waitFor(2s), 0);
    // Read after the process has ended, so the log is complete and includes what was written
    // during shutdown.
    EXPECT_EQ(test::ReadTextFile(stderrPath()).find(Token), std::string::npos);
}

// Without Debian's prometheus package the monitoring tests fail here, saying so.
bool monitoringToolsPresent() {
    return std::filesystem::exists(prometheusBinary) && std::filesystem::exists(promtoolBinary);
}

// First the rules' syntax, then their behaviour on made-up series. In promtool's notation `1x10`
// is the value 1 and ten repeats, eleven samples for minutes 0 to 10, and `85+1x10` climbs from 85
// to 95. At minute 3 peer `behind` stands at 88 and the fleet's top at 103, a gap of 15. Peer
// `close` stands at 98 against its own highest block 108, a gap of 10.
TEST(HeadlessMonitoringTest, ShippedRulesPassPromtoolAndTheirUnitTests) {
    ASSERT_TRUE(monitoringToolsPresent()) << "install Debian's prometheus package (scripts/install-deps.sh)";
    test::TempDir dir;
    std::string output;
    // The test file written below names the rules by monitoringDir. promtool resolves a relative
    // entry against the test file's own folder, here a temporary one, so monitoringDir must be an
    // absolute path.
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
    // Each alert is tested one step before it is due and at that step, which pins its delay.
    // Exporter a is down from minute 2 and alerts at 3. Peer `down` is offline from minute 1 and
    // alerts at 3. Peer `behind` is stalled from minute 2 and alerts at once, and its gap, there
    // from minute 0, alerts at 5. The expected lists are complete, so an alert for `close`, with a
    // gap of exactly 10, would fail the test.
    test::WriteTextFile(dir.file("alerts_test.yml"), tests);
    EXPECT_EQ(runShell(promtoolBinary + " test rules " + dir.file("alerts_test.yml"), dir, output), 0) << output;
}

// The query API's value of an instant vector of one sample (a sum), or nothing.
std::optional<double> queryValue(int port, const std::string& query, std::string& status) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2);
    client.set_read_timeout(5);
    // Passed as parameters, the query is percent-encoded by the library. The expressions contain
    // braces, quotes and blanks that could not stand in a URL as they are.
    auto reply = client.Get("/api/v1/query", httplib::Params{{"query", query}}, httplib::Headers{});
    if (!reply) {
        status = "no reply";
        return std::nullopt;
    }
    // With exceptions turned off, a body that is not JSON comes back as a discarded value and is
    // reported as text instead of ending the test.
    const nlohmann::json body = nlohmann::json::parse(reply->body, nullptr, false);
    if (body.is_discarded() || !body.contains("status")) {
        status = reply->body;
        return std::nullopt;
    }
    status = body["status"].get<std::string>();
    // Prometheus describes a bad query in the JSON body, so the body is read whatever the HTTP
    // status, and its error text goes into `status` for the failure message.
    if (status != "success") {
        status += ": " + body.value("error", std::string());
        return std::nullopt;
    }
    const nlohmann::json& result = body["data"]["result"];
    // An empty vector means that no sample has arrived yet, and several samples have no single
    // value. A scalar result is an array of two, time and value, and so gives nothing here either.
    if (!result.is_array() || result.size() != 1) {
        return std::nullopt;
    }
    // A sample's value is a pair of time and number, and the API sends the number as a string,
    // hence the conversion.
    return std::stod(result[0]["value"][1].get<std::string>());
}

// Two exporters over the two halves of a simulated fleet, scraped by the real Prometheus every second with the
// shipped rules loaded: the sums over the job are the whole fleet, every query of the shipped dashboard runs,
// and each exporter's page passes promtool's own check.
TEST(HeadlessMonitoringTest, PrometheusAddsTwoShardsUpToTheWholeFleet) {
    ASSERT_TRUE(monitoringToolsPresent()) << "install Debian's prometheus package (scripts/install-deps.sh)";
    constexpr int Nodes = 40;
    test::TempDir dir;
    // 45 ports in a row: Prometheus at base, the exporters at +1 and +2, the simulator's
    // statistics and control at +3 and +4, and the forty nodes at +5 to +44.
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
    // Both are started before either is waited for, so they come up side by side. The vector keeps
    // them running until the end, as Prometheus scrapes them throughout.
    for (int i = 0; i < 2; ++i) {
        exporters.push_back(std::make_unique<test::ChildProcess>(
            consoleBinary,
            std::vector<std::string>{"--headless", "--config", profile, "--groups", halves[i], "--listen",
                                     "127.0.0.1:" + std::to_string(exporterPorts[i])},
            noDisplay(dir.path()), dir.file("exporter" + std::to_string(i) + ".txt")));
    }
    for (int i = 0; i < 2; ++i) {
        // Waiting until all 20 peers are online means that the page checked next carries the
        // metrics of answering peers, not those of a fleet still being polled for the first time.
        const std::string page =
            waitForMetrics(*exporters[i], exporterPorts[i], "stakeboard_online_peers " + std::to_string(Nodes / 2));
        ASSERT_NE(page, "") << test::ReadTextFile(dir.file("exporter" + std::to_string(i) + ".txt"));
        test::WriteTextFile(dir.file("page.txt"), page);
        std::string output;
        EXPECT_EQ(runShell(promtoolBinary + " check metrics < " + dir.file("page.txt"), dir, output), 0) << output;
        // Exit status and output are both checked: promtool prints its remarks on names and help
        // texts, and the page must earn none.
        EXPECT_EQ(output, "") << "promtool's remarks on the page";
    }

    // Copied beside prometheus.yml, because Prometheus resolves the relative name under rule_files
    // against the folder of its configuration file.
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
    // The sums prove that no peer is missing or counted twice: 20 + 20 = 40. The last query counts
    // a series made by the shipped rules, so it reaches 40 only when the rules are loaded and
    // evaluated and every peer has a gap.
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
        // A query gives nothing until the first scrapes, and for the last one a rule evaluation,
        // have happened, so it is repeated for up to 40 seconds. The outcome of the wait is not
        // used: the comparison below judges the last value and can show it.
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
            // Grafana would fill in its group variable before asking; here `.*` takes its place
            // and matches every group. Only this variable is replaced, so a query using another
            // would reach Prometheus with the name still in it.
            query = std::regex_replace(query, std::regex(R"(\$group)"), ".*");
            std::string status;
            // The value is ignored, since a panel may well return many series or none. What counts
            // is that Prometheus accepts and runs the expression.
            queryValue(prometheusPort, query, status);
            EXPECT_EQ(status, "success") << panel["title"] << ": " << query;
            ++queries;
        }
    }
    // Keeps the loop from passing by finding nothing to check, as it would if the dashboard's
    // panels were empty.
    EXPECT_GE(queries, 10);

    for (auto& exporter : exporters) {
        exporter->signal(SIGTERM);
        // A clean end within two seconds is required here as well, with Prometheus still scraping
        // the exporter.
        EXPECT_EQ(exporter->waitFor(2s), 0);
    }
}

}  // namespace
}  // namespace stakeboard
