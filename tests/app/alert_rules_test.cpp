// The shipped alert rules' handling of nodes silenced in the console and of groups' balance floors, unit-tested
// with promtool over series as an exporter serves them; and the shipped Alertmanager inhibition, checked with
// amtool.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/headless_fixture.h"
#include "support/temp_dir.h"

namespace stakeboard {
namespace {

using namespace exporter_test;

// One peer's series under `peer`, each given its values ('1x9' and the like).
std::string peerSeries(const std::string& peer, const std::string& switchedOn, const std::string& online,
                       const std::string& silenced, const std::string& stalled = "0x9") {
    // alertOf expects these same labels plus a severity, so a label changed here has to change
    // there and in the balance alert written out in the test. The raw string breaks off at the
    // peer name, the one label that differs between nodes.
    const std::string labels = R"({job="stakeboard",instance="b:6061",group="g",peer=")" + peer + R"(",ordinal="0"})";
    std::string out;
    // In promtool's notation '1x9' is 1 followed by nine repeats, so ten samples for minutes 0 to
    // 9 at the 1m interval; '1 0x9' is 1 at minute 0 and 0 from minute 1 to 10.
    for (const auto& [name, values] : {std::pair<std::string, std::string>{"stakeboard_peer_switched_on", switchedOn},
                                       {"stakeboard_peer_online", online},
                                       {"stakeboard_peer_silenced", silenced},
                                       {"stakeboard_peer_stalled", stalled}}) {
        out += "      - series: '" + name + labels + "'\n        values: '" + values + "'\n";
    }
    return out;
}

// One peer's wallet balance under the labels peerSeries uses, with its floor beside it. An empty
// `floor` leaves the floor series out altogether, which tells a group without a floor from one
// whose floor is 0.
std::string balanceSeries(const std::string& peer, const std::string& balance, const std::string& floor) {
    const std::string labels = R"({job="stakeboard",instance="b:6061",group="g",peer=")" + peer + R"(",ordinal="0"})";
    std::string out =
        "      - series: 'stakeboard_peer_balance_coins" + labels + "'\n        values: '" + balance + "'\n";
    if (!floor.empty()) {
        out += "      - series: 'stakeboard_peer_balance_floor_coins" + labels + "'\n        values: '" + floor + "'\n";
    }
    return out;
}

// The alert's labels as promtool expects them, with the annotations of StakeboardNodeOffline (severity
// critical) or StakeboardNodeSilenced (severity info).
std::string alertOf(const std::string& peer, const std::string& severity) {
    // The quotes make YAML read the ordinal as a string and not as a number.
    std::string alert = "          - exp_labels: {severity: " + severity +
                        ", job: stakeboard, instance: \"b:6061\", group: g, peer: " + peer + ", ordinal: \"0\"}\n";
    // promtool compares annotations as well as labels, so these texts must equal what the rules'
    // templates produce, character for character.
    if (severity == "critical") {
        alert += "            exp_annotations:\n              summary: \"Node g/" + peer +
                 " is offline\"\n              description: \"" + peer +
                 " (group g, exporter b:6061) has not answered for 2 minutes.\"\n";
    }
    if (severity == "info") {
        alert += "            exp_annotations:\n              summary: \"Node g/" + peer +
                 " is silenced in the console\"\n              description: \"Alerts on " + peer +
                 " (group g) are inhibited while it is silenced.\"\n";
    }
    return alert;
}

// The peers share one set of input series, so a peer that fires when it should not shows up as an
// extra entry in another peer's expected list and fails the run.
TEST(AlertRulesTest, SilencedNodesRaiseNoNodeAlertAndLowBalancesAlertOncePerFloor) {
    ASSERT_TRUE(std::filesystem::exists(promtoolBinary)) << "install Debian's prometheus package";
    test::TempDir dir;
    std::string series;
    // Offline from minute 1: silenced throughout, silenced until minute 4, never silenced.
    series += peerSeries("maint", "1x9", "1 0x9", "0 1x9");
    // Silenced for minutes 0 to 3 and offline since minute 1. Its offline alert is expected at 6m,
    // two minutes after the silence ends at 4, and not yet at 5m; for `down` the two minutes count
    // from 1, so it is expected from 3m.
    series += peerSeries("later", "1x9", "1 0x9", "1 1 1 1 0x6");
    series += peerSeries("down", "1x9", "1 0x9", "0x9");
    // Stalled and silenced.
    series += peerSeries("stuck", "1x9", "1x9", "1x9", "1x9");
    // Below the floor from minute 2 to 5; below it but silenced; below it but switched off; no floor at all.
    series += peerSeries("poor", "1x9", "1x9", "0x9") + balanceSeries("poor", "20 20 5 5 5 5 30x4", "10x9");
    // The same 5 under a floor of 10 that makes `poor` alert, so the silence is what keeps this
    // one out of the list.
    series += peerSeries("quiet", "1x9", "1x9", "1x9") + balanceSeries("quiet", "5x9", "10x9");
    series += peerSeries("off", "0x9", "0x9", "0x9") + balanceSeries("off", "5x9", "10x9");
    // The balance is 0 throughout, but with no floor series there is nothing for it to be below.
    series += peerSeries("free", "1x9", "1x9", "0x9") + balanceSeries("free", "0x9", "");
    const auto offlineAt = [](const std::string& at, const std::string& alerts) {
        return "      - alertname: StakeboardNodeOffline\n        eval_time: " + at +
               "\n        exp_alerts:" + (alerts.empty() ? std::string(" []\n") : "\n" + alerts);
    };
    // promtool resolves a relative rule path against the test file's folder, here the temporary
    // one, so monitoringDir has to be absolute. The balance of `poor` is 5 from minute 2 and 30
    // from minute 6: no alert at the first low sample (2m), one at 3m, none at 7m. `later` is in
    // the silenced list at 2m and gone at 5m, its silence having ended at 4.
    const std::string tests = "rule_files:\n  - " + monitoringDir +
                              "/stakeboard-alerts.yml\nevaluation_interval: 1m\ntests:\n  - interval: 1m\n"
                              "    input_series:\n" +
                              series + "    alert_rule_test:\n" + offlineAt("3m", alertOf("down", "critical")) +
                              offlineAt("5m", alertOf("down", "critical")) +
                              offlineAt("6m", alertOf("later", "critical") + alertOf("down", "critical")) +
                              R"(      - alertname: StakeboardNodeStalled
        eval_time: 5m
        exp_alerts: []
      - alertname: StakeboardNodeBalanceLow
        eval_time: 2m
        exp_alerts: []
      - alertname: StakeboardNodeBalanceLow
        eval_time: 3m
        exp_alerts:
          - exp_labels: {severity: warning, job: stakeboard, instance: "b:6061", group: g, peer: poor, ordinal: "0"}
            exp_annotations:
              summary: "Node g/poor balance 5 is below its group's floor"
              description: "The wallet of poor (group g) holds less than the floor set for its group."
      - alertname: StakeboardNodeBalanceLow
        eval_time: 7m
        exp_alerts: []
      - alertname: StakeboardNodeSilenced
        eval_time: 2m
        exp_alerts:
)" + alertOf("maint", "info") +
                              alertOf("later", "info") + alertOf("stuck", "info") + alertOf("quiet", "info") +
                              R"(      - alertname: StakeboardNodeSilenced
        eval_time: 5m
        exp_alerts:
)" + alertOf("maint", "info") +
                              alertOf("stuck", "info") + alertOf("quiet", "info");
    test::WriteTextFile(dir.file("silence_test.yml"), tests);
    std::string output;
    // promtool exits with a non-zero status when a list differs from what the rules raise, so this
    // one status covers each expectation above; a failure prints the generated YAML too.
    EXPECT_EQ(runShell(promtoolBinary + " test rules " + dir.file("silence_test.yml"), dir, output), 0)
        << output << "\n"
        << tests;
}

TEST(AlertRulesTest, ShippedInhibitionPassesAmtool) {
    ASSERT_TRUE(std::filesystem::exists(amtoolBinary)) << "install Debian's prometheus-alertmanager package";
    test::TempDir dir;
    std::string output;
    EXPECT_EQ(runShell(amtoolBinary + " check-config " + monitoringDir + "/alertmanager-inhibit.yml", dir, output), 0)
        << output;
    // The zero exit shows that the file is a valid configuration; the count shows that an
    // inhibition was read from it, which a file without one would not give.
    EXPECT_NE(output.find("1 inhibit rules"), std::string::npos) << output;
}

}  // namespace
}  // namespace stakeboard
