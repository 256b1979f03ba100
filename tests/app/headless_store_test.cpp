// The headless exporter's lasting record, against the simulated network: samples and events in a file of
// its own (never the console's), in --data-dir or the data folder, kept across a restart.
#include "headless_fixture.h"

#include <algorithm>

#include "store/store.h"
#include "support/port_range.h"

namespace stakeboard::exporter_test {
namespace {

// The record of `file` in `folder`, read once the exporter has gone.
struct Record {
    std::vector<store::EventRow> events;    // oldest first
    std::map<std::string, size_t> samples;  // endpoint → samples of its current key over the last day
};

// Opens the record with the store's own code, which may happen only after the exporter has exited.
// Anything the store reports through `say`, such as trouble opening the file, fails the test.
Record readRecord(const std::string& folder, const std::string& file, const std::vector<std::string>& endpoints) {
    Record record;
    store::StoreOptions options;
    options.directory = folder;
    options.fileName = file;
    options.say = [](const std::string& line) { ADD_FAILURE() << line; };
    store::Store store(std::move(options));
    EXPECT_TRUE(store.flush());
    store::EventQuery query;
    query.limit = 1000;
    Result<std::vector<store::EventRow>> events = store.queryEvents(query);
    EXPECT_TRUE(events);
    if (events) {
        // The query hands out the newest event first, so the rows are copied backwards to give the
        // order that Record promises.
        record.events.assign(events->rbegin(), events->rend());
    }
    const int64_t now = store::NowSeconds(store::SystemClock());
    for (const std::string& endpoint : endpoints) {
        Result<std::optional<int64_t>> key = store.currentKey(endpoint);
        // An endpoint without a key gets no entry and one whose series cannot be read gets 0; the
        // test counts both as no samples.
        if (key && *key) {
            Result<store::Series> series = store.readSeries(**key, now - 86400, now);
            record.samples[endpoint] = series ? series->points.size() : 0;
        }
    }
    return record;
}

// The cast makes the count unsigned, like the literals it is compared with.
size_t countKind(const Record& record, store::EventKind kind) {
    return static_cast<size_t>(std::count_if(record.events.begin(), record.events.end(),
                                             [kind](const store::EventRow& row) { return row.kind == kind; }));
}

TEST(HeadlessStoreTest, SamplesAndEventsGoToAFileOfItsOwnAndSurviveARestart) {
    constexpr int Nodes = 3;
    test::TempDir dir;
    // Seven ports in a row: the exporter at base, the simulator's statistics at +1 and its control
    // at +2, and the three nodes at +4 to +6. A result of 0 means that no such range was found.
    const int base = test::FreePortRange(Nodes + 4);
    ASSERT_NE(base, 0);
    const int exporterPort = base;
    const int controlPort = base + 2;
    test::ChildProcess sim(
        simBinary,
        {"--nodes", std::to_string(Nodes), "--base-port", std::to_string(base + 4), "--stats-port",
         std::to_string(base + 1), "--control-port", std::to_string(controlPort), "--write-profile", dir.path()},
        test::IsolatedEnvironment(dir.path()), dir.file("sim-stderr.txt"));
    const std::string profile = dir.file("network.vorn.stakeboard/configure.yaml");
    // The profile alone is not enough: the last node's port must answer too, or the exporter could
    // start polling before the network is up.
    ASSERT_TRUE(test::Eventually(
        [&] { return std::filesystem::exists(profile) && get(base + 4 + Nodes - 1, "/").operator bool(); }, 20s))
        << test::ReadTextFile(dir.file("sim-stderr.txt"));
    std::vector<std::string> endpoints;
    for (int i = 0; i < Nodes; ++i) {
        endpoints.push_back("127.0.0.1:" + std::to_string(base + 4 + i));
    }
    const std::string data = dir.file("records");
    // The port is part of the name, so exporters listening on different ports keep separate
    // records in one folder.
    const std::string file = "headless-" + std::to_string(exporterPort) + ".sqlite3";
    // --data-dir and its value must stay last: the final part of the test drops the last two
    // arguments to get a command line without them.
    const std::vector<std::string> args = {
        "--headless", "--config", profile, "--listen", "127.0.0.1:" + std::to_string(exporterPort), "--data-dir", data};

    // The first run sees a node go down and come back, the second only starts and stops. What the
    // second adds to the file shows whether a restart continues the record.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        test::ChildProcess exporter(consoleBinary, args, noDisplay(dir.path()), dir.file("exporter.txt"));
        ASSERT_NE(waitForMetrics(exporter, exporterPort, "stakeboard_online_peers " + std::to_string(Nodes)), "")
            << test::ReadTextFile(dir.file("exporter.txt"));
        const auto started = std::chrono::steady_clock::now();
        if (run == 0) {
            // A node goes down: the notice policy's offline notice becomes an event.
            httplib::Client control("127.0.0.1", controlPort);
            auto set = control.Post("/faults?nodes=1&mode=down", "", "text/plain");
            ASSERT_TRUE(set && set->status == 200);
            // The drop must be seen on the page before the fault is cleared. Cleared sooner, the
            // outage could fall between two polls and leave no event.
            ASSERT_NE(waitForMetrics(exporter, exporterPort, "stakeboard_online_peers " + std::to_string(Nodes - 1)),
                      "");
            auto clear = control.Post("/faults?nodes=1&mode=none", "", "text/plain");
            ASSERT_TRUE(clear && clear->status == 200);
            ASSERT_NE(waitForMetrics(exporter, exporterPort, "stakeboard_online_peers " + std::to_string(Nodes)), "");
        }
        // Two history passes at least (ten seconds apart), and a notice pass after the last change.
        std::this_thread::sleep_until(started + 11s);
        exporter.signal(SIGTERM);
        // The process must be gone before the next run takes the same port and file, and before
        // readRecord opens it.
        ASSERT_EQ(exporter.waitFor(10s), std::optional<int>(0)) << test::ReadTextFile(dir.file("exporter.txt"));
        EXPECT_EQ(test::ReadTextFile(dir.file("exporter.txt")).find("历史记录不可用"), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::exists(data + "/" + file));
    EXPECT_FALSE(std::filesystem::exists(data + "/history.sqlite3")) << "never the console's file";

    const Record record = readRecord(data, file, endpoints);
    // Two runs give two starts and two stops. The single outage gives one offline and one
    // recovered event, so the second run must not announce either again.
    EXPECT_EQ(countKind(record, store::EventKind::ConsoleStarted), 2u);
    EXPECT_EQ(countKind(record, store::EventKind::ConsoleStopped), 2u);
    EXPECT_EQ(countKind(record, store::EventKind::Offline), 1u);
    EXPECT_EQ(countKind(record, store::EventKind::Recovered), 1u);
    for (const std::string& endpoint : endpoints) {
        // Both runs' samples under one key: at least two passes each.
        const auto found = record.samples.find(endpoint);
        // Two runs of two passes make 4. An endpoint that was never stored counts as 0 and fails
        // here with its name.
        EXPECT_GE(found == record.samples.end() ? 0u : found->second, 4u) << endpoint;
    }

    // Without --data-dir: the data folder of the exporter's home, under the exporter's own name.
    std::vector<std::string> defaults(args.begin(), args.end() - 2);
    test::ChildProcess exporter(consoleBinary, defaults, noDisplay(dir.path()), dir.file("exporter.txt"));
    ASSERT_NE(waitForMetrics(exporter, exporterPort, "stakeboard_peers "), "");
    exporter.signal(SIGTERM);
    ASSERT_EQ(exporter.waitFor(10s), std::optional<int>(0));
    // The home folder given to the exporter is the test's own, so the default data folder lies
    // inside it and the user's real one is not touched.
    const std::string folder = dir.file(".local/share/network.vorn.stakeboard");
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + file));
    EXPECT_FALSE(std::filesystem::exists(folder + "/history.sqlite3"));
}

}  // namespace
}  // namespace stakeboard::exporter_test
