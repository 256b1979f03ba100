// The fleet's figures on /metrics: escaped names, one series per peer, and a page every line of which
// reads by the Prometheus text format's rules.
#include <gtest/gtest.h>

#include <httplib.h>

#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/diagnostics_server.h"
#include "app/fleet_metrics.h"
#include "core/notice_settings.h"
#include "core/registry.h"
#include "support/fake_node.h"

namespace stakeboard::app {
namespace {

// Checks label escaping directly, then fetches /metrics from a running DiagnosticsServer and reads
// it back with a small parser. readPage walks the page line by line and hands samples to
// readSample, which builds on readName and readValue; broken rules become test failures, and the
// samples go back to the caller for lookup. The parser has its own test against forbidden lines.
// The page tests share the global nodeManagement, which the fixture resets and fills under
// registryLock before each test, so a test must make its changes before it calls fetchMetrics.
TEST(EscapeLabelValueTest, EscapesWhatTheFormatNamesAndKeepsOtherText) {
    struct Case {
        std::string value;
        std::string escaped;
    };
    // Malformed UTF-8 becomes one U+FFFD for each byte, not one for each sequence: the two bytes
    // E4 B8 give two, the four bytes F4 90 80 80 give four. The literals around \xff are split
    // because a hex escape takes every hex digit after it and would swallow the b.
    const Case cases[] = {
        {"node-1", "node-1"},
        {"a\"b", "a\\\"b"},
        {"c\\d", "c\\\\d"},
        {"line\nbreak", "line\\nbreak"},
        {"\\\"\n", "\\\\\\\"\\n"},
        {"\\n", "\\\\n"},  // a backslash and an n, not a line feed
        {"主网节点 7\t{x}", "主网节点 7\t{x}"},
        {"😀", "😀"},
        {"a\xff"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                                                                     // not UTF-8 at all
        {"\xE4\xB8", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // cut off
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeLabelValue(c.value), c.escaped) << c.value;
    }
}

// ---- a reader of the Prometheus text format (0.0.4), strict where the format is ----

struct Sample {
    std::string name;
    std::map<std::string, std::string> labels;  // values unescaped
    double value = 0;
};

// `colon` is true for metric names and false for label names, which may not contain one.
bool isNameStart(char c, bool colon) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (colon && c == ':');
}
// Digits are allowed after the first character only, which is why the start has its own check.
bool isNameChar(char c, bool colon) {
    return isNameStart(c, colon) || (c >= '0' && c <= '9');
}

// A metric name ([a-zA-Z_:][a-zA-Z0-9_:]*) or a label name (no colon) at `at`; empty when there is none.
std::string readName(const std::string& line, size_t& at, bool colon) {
    // `at` ends just past the name, or stays where it was when no name starts there, so the caller
    // can go on from it.
    const size_t start = at;
    if (at < line.size() && isNameStart(line[at], colon)) {
        ++at;
        while (at < line.size() && isNameChar(line[at], colon)) {
            ++at;
        }
    }
    return line.substr(start, at - start);
}

// Reads the three special spellings by hand and leaves ordinary numbers to std::stod; empty when
// the text is not wholly a number.
std::optional<double> readValue(const std::string& text) {
    if (text == "NaN")
        return std::nan("");
    if (text == "+Inf")
        return HUGE_VAL;
    if (text == "-Inf")
        return -HUGE_VAL;
    // std::stod alone would also take leading blanks, hexadecimal and words such as "inf", so
    // other characters are refused first.
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) {
        return std::nullopt;
    }
    size_t used = 0;
    // std::stod throws on text such as "e" that passes the character check, and on a number out of
    // range such as 1e999.
    try {
        const double value = std::stod(text, &used);
        // std::stod stops at the first character it cannot use: "1-2" gives 1 with one of three
        // characters used, and is refused.
        return used == text.size() ? std::optional<double>(value) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// One sample line: name, optional {label="value",...}, one blank, a value, optionally a blank and a
// timestamp. Label values may hold \\, \" and \n escapes only.
std::optional<Sample> readSample(const std::string& line) {
    Sample sample;
    size_t at = 0;
    sample.name = readName(line, at, true);
    if (sample.name.empty()) {
        return std::nullopt;
    }
    if (at < line.size() && line[at] == '{') {
        ++at;
        while (at < line.size() && line[at] != '}') {
            const std::string label = readName(line, at, false);
            // When the line ends right after the label name, compare sees an empty rest and
            // reports a mismatch, so no separate length check is needed.
            if (label.empty() || line.compare(at, 2, "=\"") != 0) {
                return std::nullopt;
            }
            at += 2;
            std::string value;
            for (;;) {
                if (at >= line.size()) {
                    return std::nullopt;
                }
                const char c = line[at++];
                // This can only be a closing quote, since an escaped one is consumed below
                // together with its backslash.
                if (c == '"') {
                    break;
                }
                if (c == '\\') {
                    if (at >= line.size()) {
                        return std::nullopt;
                    }
                    const char e = line[at++];
                    if (e == 'n') {
                        value += '\n';
                    } else if (e == '\\' || e == '"') {
                        value += e;
                    } else {
                        return std::nullopt;
                    }
                } else {
                    value += c;
                }
            }
            if (!sample.labels.emplace(label, value).second) {
                return std::nullopt;  // a label twice in one sample
            }
            if (at < line.size() && line[at] == ',') {
                ++at;
            }
        }
        // The loop stops at the brace or at the end of the line; the second means the label set
        // was never closed.
        if (at >= line.size()) {
            return std::nullopt;
        }
        ++at;  // '}'
    }
    // The blank is required even after a brace, so a{x="1"}1 is refused here.
    if (at >= line.size() || line[at] != ' ') {
        return std::nullopt;
    }
    std::istringstream rest(line.substr(at + 1));
    std::string value;
    std::string timestamp;
    std::string extra;
    // Fields that are absent stay empty. For "a 1 2 3" the 3 lands in `extra`, which refuses the
    // line.
    rest >> value >> timestamp >> extra;
    const std::optional<double> parsed = readValue(value);
    if (!parsed || !extra.empty() ||
        (!timestamp.empty() && timestamp.find_first_not_of("-0123456789") != std::string::npos)) {
        return std::nullopt;
    }
    sample.value = *parsed;
    return sample;
}

// Reads a whole page, failing the test on every line or family that breaks the format's rules.
std::vector<Sample> readPage(const std::string& page) {
    std::vector<Sample> samples;
    // std::getline returns the last line alike with or without its line feed, so this has to be
    // checked on the whole page.
    EXPECT_TRUE(page.empty() || page.back() == '\n') << "the page ends with a line feed";
    std::map<std::string, std::string> types;
    std::set<std::string> helps;
    std::set<std::string> closed;  // families whose samples have ended
    // A series is its name and its label set. The map sorts the labels, so the same labels in
    // another order still count as the same series.
    std::set<std::pair<std::string, std::map<std::string, std::string>>> series;
    std::string current;
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("# HELP ") || line.starts_with("# TYPE ")) {
            // Both prefixes are seven characters long, and the character at index 2 tells them
            // apart.
            size_t at = 7;
            const std::string name = readName(line, at, true);
            EXPECT_FALSE(name.empty()) << line;
            EXPECT_TRUE(at < line.size() && line[at] == ' ') << line;
            if (line[2] == 'T') {
                const std::string type = line.substr(at + 1);
                EXPECT_TRUE(type == "counter" || type == "gauge" || type == "histogram" || type == "summary" ||
                            type == "untyped")
                    << line;
                EXPECT_TRUE(types.emplace(name, type).second) << "second TYPE: " << line;
                // The family being read enters `closed` only when another begins, so it is
                // compared separately.
                EXPECT_FALSE(closed.contains(name) || current == name) << "TYPE after samples: " << line;
            } else {
                EXPECT_TRUE(helps.insert(name).second) << "second HELP: " << line;
            }
            continue;
        }
        if (line.starts_with("#") || line.empty()) {
            continue;
        }
        const std::optional<Sample> sample = readSample(line);
        if (!sample) {
            ADD_FAILURE() << "not a sample line: " << line;
            continue;
        }
        EXPECT_TRUE(types.contains(sample->name)) << "no TYPE before: " << line;
        // Narrower than the format: this page is expected to hold gauges only. A name without a
        // TYPE line reads as an empty type and fails here as well.
        EXPECT_EQ(types[sample->name], "gauge") << line;
        // A change of name ends the family before it. With samples a, b, a, the b puts a into
        // `closed`, and the second a is reported as a split family.
        if (sample->name != current) {
            EXPECT_FALSE(closed.contains(sample->name)) << "family split: " << line;
            if (!current.empty()) {
                closed.insert(current);
            }
            current = sample->name;
        }
        EXPECT_TRUE(series.emplace(sample->name, sample->labels).second) << "same series twice: " << line;
        samples.push_back(*sample);
    }
    return samples;
}

TEST(PrometheusReaderTest, RefusesLinesTheFormatForbids) {
    // Each line breaks one rule, such as a leading digit, a missing blank, an unquoted value, an
    // unknown escape, an unclosed set or a repeated label.
    for (const char* line : {"9lives 1", "a-b 1", "a{x=\"1\"}1", "a{x=1} 1", "a{x=\"\\t\"} 1", "a{x=\"1\"",
                             "a{0x=\"1\"} 1", "a{x:y=\"1\"} 1", "a 1 2 3", "a one", "a{x=\"1\",x=\"2\"} 1"}) {
        EXPECT_FALSE(readSample(line).has_value()) << line;
    }
    // Accepts together what the lines above come close to: a colon in the metric name, all three
    // escapes, an empty label value, an exponent and a timestamp.
    const std::optional<Sample> good = readSample("a:b_c{x=\"q\\\"\\\\\\n\",y=\"\"} -1.5e3 1700000000000");
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(good->labels.at("x"), "q\"\\\n");
    EXPECT_EQ(good->value, -1500);
}

// ---- the page itself ----

struct PeerRow {
    const char* group;
    const char* name;
    const char* endpoint;
    bool on;
    bool online;
    bool stalled;
    uint64_t height;
    uint64_t highest;
    // In milliseconds; the page gives seconds, so 37 is expected as 0.037.
    int64_t latency;
    double balance;
    int64_t updatedAt;  // Unix milliseconds
};

class FleetMetricsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::lock_guard lock(registryLock);
        // The registry is global and outlives each test, so it starts afresh here.
        nodeManagement = NodeManagement{};
        for (const char* group : {"默认分组", "主网 \"A\""}) {
            nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{group, true}));
        }
        for (const PeerRow& row : rows) {
            auto peer = std::make_shared<Peer>();
            peer->Group = row.group;
            peer->Name = row.name;
            // The endpoint is also the key in PeerMap, so peers with the same group and name keep
            // separate entries.
            peer->Endpoint = peer->Index = row.endpoint;
            // Distinctive texts, so that a search of the page for either credential cannot match
            // by accident.
            peer->RpcUser = "operator-user";
            peer->RpcPwd = "s3cret-rpc-password";
            peer->Actived = row.on;
            peer->POSTUsedTime = row.latency;
            PeerData& data = *peer->PeerData;
            data.Online = row.online;
            data.Stalled = row.stalled;
            data.BlockHeight = row.height;
            data.HighestBlock = row.highest;
            data.TotalBalance = row.balance;
            data.UpdatedAt = row.updatedAt;
            nodeManagement.PeerList.push_back(peer);
            nodeManagement.PeerMap[peer->Index] = peer;
        }
    }

    // Serves the current registry from a server of its own on an unused port and returns the
    // page's body, or "" when no reply came.
    std::string fetchMetrics() {
        const int port = test::UnusedPort();
        DiagnosticsServer server;
        EXPECT_TRUE(server.Listen("127.0.0.1", port));
        server.Start(nullptr);
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(5);
        const auto reply = client.Get("/metrics");
        // Stopped before the reply is looked at, so the early return below leaves no server
        // running.
        server.Stop();
        EXPECT_TRUE(reply);
        // The ASSERT macros need a function returning void, so the failed case returns by hand.
        if (!reply) {
            return "";
        }
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
        return reply->body;
    }

    // The rows cover names that need escaping, two peers alike in group and name, the same name in
    // another group, a peer switched on but offline, and peers never updated.
    const std::vector<PeerRow> rows = {
        {"默认分组", "a\"b", "10.0.0.1:8000", true, true, false, 1200, 1203, 37, 12.5, 1765432100123},
        {"默认分组", "c\\d", "10.0.0.2:8000", true, true, true, 900, 1203, 41, 0.25, 1765432100007},
        {"主网 \"A\"", "twin", "10.0.0.3:8000", true, false, false, 5, 6, 6001, 1e-8, 1765431999000},
        {"主网 \"A\"", "twin", "10.0.0.4:8000", false, false, false, 0, 0, 0, 0, 0},  // same group and name
        {"默认分组", "twin", "10.0.0.5:8000", true, true, false, 1201, 1201, 3, 100, 1765432100999},
        {"默认分组", "line\nbreak", "10.0.0.6:8000", false, false, false, 0, 0, 0, 0, 0},
    };
};

TEST_F(FleetMetricsTest, EveryPeerHasOneEscapedSeriesPerFigureAndTheTotalsAddUp) {
    const std::string page = fetchMetrics();
    // The names as the format writes them, straight from the page.
    EXPECT_NE(page.find("stakeboard_peer_height{group=\"默认分组\",peer=\"a\\\"b\",ordinal=\"0\"} 1200\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("stakeboard_peer_height{group=\"默认分组\",peer=\"c\\\\d\",ordinal=\"0\"} 900\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("peer=\"line\\nbreak\""), std::string::npos);
    // The last update to the millisecond, never rounded through a float nor written with an exponent.
    EXPECT_NE(page.find("stakeboard_peer_last_update_timestamp_seconds{group=\"默认分组\",peer=\"c\\\\d\","
                        "ordinal=\"0\"} 1765432100.007\n"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("stakeboard_peer_last_update_timestamp_seconds{group=\"默认分组\",peer=\"line\\nbreak\","
                        "ordinal=\"0\"} 0.000\n"),
              std::string::npos);
    EXPECT_NE(page.find("group=\"主网 \\\"A\\\"\""), std::string::npos);
    // The endpoints' port as a label value or after an address; a figure of the process may hold the digits.
    for (const char* secret : {"10.0.0.", ":8000", "\"8000", "operator-user", "s3cret-rpc-password"}) {
        EXPECT_EQ(page.find(secret), std::string::npos) << secret;
    }

    const std::vector<Sample> samples = readPage(page);
    // Each peer's series, found by its unescaped labels; the twins of one group told apart by ordinal.
    std::map<std::pair<std::string, std::string>, int> ordinals;
    for (const PeerRow& row : rows) {
        // Counts the earlier rows with the same group and name: the twins of 主网 "A" get 0 and 1,
        // while the twin in 默认分组 starts again at 0. The page has to number them in list order for
        // this to match.
        const int ordinal = ordinals[{row.group, row.name}]++;
        auto value = [&](const std::string& name) -> std::optional<double> {
            std::optional<double> found;
            for (const Sample& s : samples) {
                // The whole label set is compared, so a missing or additional label finds nothing.
                // The empty result is unequal to any number and fails the check that asked for it.
                if (s.name == name &&
                    s.labels == std::map<std::string, std::string>{
                                    {"group", row.group}, {"peer", row.name}, {"ordinal", std::to_string(ordinal)}}) {
                    EXPECT_FALSE(found.has_value()) << name << " " << row.name;
                    found = s.value;
                }
            }
            return found;
        };
        const std::string who = std::string(row.group) + "/" + row.name + "/" + std::to_string(ordinal);
        EXPECT_EQ(value("stakeboard_peer_switched_on"), row.on ? 1 : 0) << who;
        EXPECT_EQ(value("stakeboard_peer_online"), row.online ? 1 : 0) << who;
        EXPECT_EQ(value("stakeboard_peer_stalled"), row.stalled ? 1 : 0) << who;
        EXPECT_EQ(value("stakeboard_peer_height"), static_cast<double>(row.height)) << who;
        EXPECT_EQ(value("stakeboard_peer_highest_block"), static_cast<double>(row.highest)) << who;
        EXPECT_EQ(value("stakeboard_peer_latency_seconds"), static_cast<double>(row.latency) / 1000) << who;
        // The row with 1e-8 needs a balance written with enough digits; six decimals would turn it
        // into 0.
        EXPECT_EQ(value("stakeboard_peer_balance_coins"), row.balance) << who;
        // Exact comparison works because both sides are the double nearest to the same decimal:
        // 1765432100123 / 1000 and the text 1765432100.123.
        EXPECT_EQ(value("stakeboard_peer_last_update_timestamp_seconds"), static_cast<double>(row.updatedAt) / 1000)
            << who;
    }

    std::map<std::string, double> totals;
    for (const Sample& s : samples) {
        // Only samples without labels are totals; the peers' series carry three labels.
        if (s.labels.empty()) {
            totals[s.name] = s.value;
        }
    }
    EXPECT_EQ(totals["stakeboard_groups"], 2);
    EXPECT_EQ(totals["stakeboard_peers"], 6);
    // Four rows are switched on, but the first twin of 主网 "A" is offline, which leaves three
    // online.
    EXPECT_EQ(totals["stakeboard_active_peers"], 4);
    EXPECT_EQ(totals["stakeboard_online_peers"], 3);
    EXPECT_EQ(totals["stakeboard_stalled_peers"], 1);
    // The terms stand in row order, because the order of additions can change the last bits of a
    // double and the comparison is exact. The offline peer's 1e-8 is included.
    EXPECT_EQ(totals["stakeboard_balance_coins"], 12.5 + 0.25 + 1e-8 + 100);
    EXPECT_TRUE(totals.contains("process_threads"));
}

TEST_F(FleetMetricsTest, EmptyRegistryGivesTotalsAndNoPeerSeries) {
    {
        // The block releases the lock before the page is fetched.
        std::lock_guard lock(registryLock);
        // The list and the map both refer to the peers, so both are emptied; the two groups stay.
        nodeManagement.PeerList.clear();
        nodeManagement.PeerMap.clear();
    }
    const std::vector<Sample> samples = readPage(fetchMetrics());
    for (const Sample& s : samples) {
        // The closing underscore keeps totals such as stakeboard_peers out of this check.
        EXPECT_FALSE(s.name.starts_with("stakeboard_peer_")) << s.name;
        if (s.name == "stakeboard_peers" || s.name == "stakeboard_balance_coins") {
            EXPECT_EQ(s.value, 0) << s.name;
        }
    }
}

// Silences and floors: a peer is silenced by its own silence or its group's while it holds; the floor series is
// written for the peers of a group with a floor, and only for them.
TEST_F(FleetMetricsTest, SilencedPeersAndGroupFloorsHaveTheirSeries) {
    {
        std::lock_guard lock(registryLock);
        // A silence without an end time holds until it is lifted, so both peers of this group
        // count as silenced.
        nodeManagement.PeerGroup[1]->Silenced = Silence{std::nullopt, "机房"};
        // Floors are kept in units of 1e-8 coin: 50,000,000 / 100,000,000 = 0.5.
        nodeManagement.PeerGroup[0]->BalanceFloor = 50'000'000;  // 0.5 coins
        // Its end is second 1 of Unix time, so this peer must read 0 although a silence is still
        // set on it.
        nodeManagement.PeerList[0]->Silenced = Silence{1, "ended long ago"};
        // Ends ten minutes ahead, far beyond the length of the test.
        nodeManagement.PeerList[4]->Silenced = Silence{NowUnixSeconds() + 600, ""};
    }
    const std::vector<Sample> samples = readPage(fetchMetrics());
    std::map<std::string, double> silenced;
    std::map<std::string, double> floors;
    // Starts at a value no count can have, so an absent total fails the check.
    double total = -1;
    for (const Sample& s : samples) {
        // Unescaped labels joined as group/peer/ordinal, for example 默认分组/twin/0; samples without
        // a peer label get an empty key.
        const std::string who = s.labels.contains("peer")
                                    ? s.labels.at("group") + "/" + s.labels.at("peer") + "/" + s.labels.at("ordinal")
                                    : "";
        if (s.name == "stakeboard_peer_silenced") {
            silenced[who] = s.value;
        } else if (s.name == "stakeboard_peer_balance_floor_coins") {
            floors[who] = s.value;
        } else if (s.name == "stakeboard_silenced_peers") {
            total = s.value;
        }
    }
    // Comparing whole maps also catches a peer that is missing or listed in excess. Peers that are
    // not silenced still have a series, with value 0.
    EXPECT_EQ(silenced, (std::map<std::string, double>{{"默认分组/a\"b/0", 0},
                                                       {"默认分组/c\\d/0", 0},
                                                       {"主网 \"A\"/twin/0", 1},
                                                       {"主网 \"A\"/twin/1", 1},
                                                       {"默认分组/twin/0", 1},
                                                       {"默认分组/line\nbreak/0", 0}}));
    // Two peers through their group and one through its own silence.
    EXPECT_EQ(total, 3);
    // The peers of 主网 "A" are absent rather than 0, since their group has no floor.
    EXPECT_EQ(floors, (std::map<std::string, double>{{"默认分组/a\"b/0", 0.5},
                                                     {"默认分组/c\\d/0", 0.5},
                                                     {"默认分组/twin/0", 0.5},
                                                     {"默认分组/line\nbreak/0", 0.5}}));
}

}  // namespace
}  // namespace stakeboard::app
