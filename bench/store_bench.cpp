// The lasting store (src/store) at fleet size, on a real file:
//   1. the writer's cost of one pass (append + commit with its flush to disk) at 1,000 and 10,000 peers;
//   2. the file after a simulated year at 1,000 peers: a fast-forwarded clock, every 10-second sample of every
//      peer written (an hour of them per append, as a console catching up would), aggregated and pruned as
//      the writer does it; its size, the bytes per peer per day of each tier, and the bound they give for
//      10,000 peers over 400 days;
//   3. the read time of a 7-day (minute) and a one-year (ten-minute) series of one peer in that file.
//
//   store_bench [--days 365] [--year-peers 1000] [--dir DIR]   (DIR: a folder on the disk to measure; a fresh
//                                                               one under /tmp by default, removed at the end)
// Prints Markdown rows to standard output.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <sqlite3.h>

#include "store/store.h"

namespace {

using namespace stakeboard::store;
using stakeboard::Result;
using Steady = std::chrono::steady_clock;

constexpr int64_t Start = 1'798'761'600;  // 2027-01-01 00:00:00 UTC

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// A cheap, repeatable stream of numbers per peer.
uint32_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<uint32_t>(x);
}

// A sample as a fleet gives them: latency 20–400 ms, one peer in 50 offline at any time (in streaks of
// minutes), a height gap now and then, a balance that changes every few hours.
SamplePoint sampleOf(int peer, int64_t at) {
    const uint32_t noise = mix(static_cast<uint64_t>(peer) * 1'000'003 + static_cast<uint64_t>(at));
    const bool offline = mix(static_cast<uint64_t>(peer) * 7919 + static_cast<uint64_t>(at / 300)) % 50 == 0;
    SamplePoint point;
    point.at = static_cast<uint32_t>(at);
    point.online = !offline;
    point.latencyMs = offline ? 0 : static_cast<uint16_t>(20 + (peer % 200) + noise % 180);
    point.heightGap = noise % 20 == 0 ? 1 + noise % 3 : 0;
    point.balance = static_cast<float>(1000 + peer + (at / (3 * 3600 + peer * 7)) % 40);
    return point;
}

std::string endpointOf(int peer) {
    return fmt::format("10.{}.{}.{}:9000", peer / 65536, (peer / 256) % 256, peer % 256);
}

struct Fleet {
    std::vector<std::string> endpoints;
    std::vector<std::string> names;
    explicit Fleet(int peers) {
        for (int i = 0; i < peers; ++i) {
            endpoints.push_back(endpointOf(i));
            names.push_back(fmt::format("节点{}", i));
        }
    }
};

StoreOptions optionsFor(const std::string& directory, std::atomic<int64_t>& now) {
    StoreOptions options;
    options.directory = directory;
    options.clock = [&now] { return WallClock::time_point(std::chrono::seconds(now.load())); };
    options.maintenanceEvery = std::chrono::hours(24 * 3650);  // only at the bench's flushes
    return options;
}

uint64_t fileBytes(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// Blob bytes and rows of each tier, and the bytes of the pages in use, read from the file.
struct TierBytes {
    double bytes[3] = {0, 0, 0};
    double rows[3] = {0, 0, 0};
    double usedPages = 0;
};
TierBytes tierBytes(const std::string& path) {
    TierBytes out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT tier, sum(length(CAST(data AS BLOB))), count(*) FROM chunks GROUP BY tier", -1,
                       &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int tier = sqlite3_column_int(stmt, 0);
        if (tier >= 0 && tier < 3) {
            out.bytes[tier] = static_cast<double>(sqlite3_column_int64(stmt, 1));
            out.rows[tier] = static_cast<double>(sqlite3_column_int64(stmt, 2));
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(db,
                       "SELECT (SELECT page_count FROM pragma_page_count) - "
                       "(SELECT freelist_count FROM pragma_freelist_count)",
                       -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        out.usedPages = static_cast<double>(sqlite3_column_int64(stmt, 0)) * 4096;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

void passCost(const std::string& root, int peers) {
    const std::string directory = fmt::format("{}/pass-{}", root, peers);
    std::atomic<int64_t> now{Start};
    Store store(optionsFor(directory, now));
    const Fleet fleet(peers);
    std::vector<double> walls;
    constexpr int Passes = 31;
    for (int n = 0; n < Passes; ++n) {
        now = Start + n * 10;
        std::vector<PeerSample> pass;
        pass.reserve(peers);
        for (int i = 0; i < peers; ++i) {
            pass.push_back({fleet.endpoints[i], fleet.names[i], sampleOf(i, now)});
        }
        const auto started = Steady::now();
        store.appendSamples(std::move(pass));
        if (!store.flush()) {
            std::fprintf(stderr, "%s\n", store.state().reason.original().c_str());
            std::exit(1);
        }
        if (n > 0) {  // the first pass also makes every peer's key
            walls.push_back(msSince(started));
        }
    }
    const double ms = median(walls);
    std::printf("| write one pass | %d peers | %.1f ms (%.2f µs per peer), median of %d |\n", peers, ms,
                ms * 1000.0 / peers, Passes - 1);
}

void year(const std::string& root, int peers, int days) {
    const std::string directory = fmt::format("{}/year-{}", root, peers);
    std::atomic<int64_t> now{Start};
    auto owned = std::make_unique<Store>(optionsFor(directory, now));
    Store& store = *owned;
    const Fleet fleet(peers);
    const auto started = Steady::now();
    for (int64_t hour = 0; hour < int64_t{days} * 24; ++hour) {
        const int64_t from = Start + hour * 3600;
        std::vector<PeerSample> batch;
        batch.reserve(static_cast<size_t>(peers) * 360);
        for (int i = 0; i < peers; ++i) {
            for (int64_t at = from; at < from + 3600; at += 10) {
                batch.push_back({fleet.endpoints[i], fleet.names[i], sampleOf(i, at)});
            }
        }
        now = from + 3600;
        store.appendSamples(std::move(batch));
        now = from + 3600 + 20;  // past the hour's grace: the flush aggregates it and prunes
        if (!store.flush()) {
            std::fprintf(stderr, "%s\n", store.state().reason.original().c_str());
            std::exit(1);
        }
        if (hour % (24 * 30) == 0) {
            std::fprintf(stderr, "day %lld of %d, %.0f s\n", static_cast<long long>(hour / 24), days,
                         msSince(started) / 1000);
        }
    }
    const double writeSeconds = msSince(started) / 1000;
    // The file after a clean close (the journal checkpointed into it).
    std::vector<std::pair<int64_t, int64_t>> keys;
    for (int i = 0; i < peers; i += std::max(1, peers / 20)) {
        keys.emplace_back(i, **store.currentKey(fleet.endpoints[i]));
    }
    std::vector<double> week, whole;
    size_t weekPoints = 0, wholePoints = 0;
    const int64_t end = now.load();
    for (const auto& [peer, key] : keys) {
        auto at = Steady::now();
        Result<Series> w = store.readSeries(key, end - 7 * 86400, end);
        week.push_back(msSince(at));
        at = Steady::now();
        Result<Series> y = store.readSeries(key, end - 365 * 86400, end);
        whole.push_back(msSince(at));
        weekPoints = w ? w->points.size() : 0;
        wholePoints = y ? y->points.size() : 0;
    }
    const std::string path = store.path();
    const TierBytes tiers = tierBytes(path);
    owned.reset();  // a clean close: the journal is checkpointed into the file and removed
    const uint64_t bytes = fileBytes(path) + fileBytes(path + "-wal");
    const double rawDays = std::min(days, 2), minuteDays = std::min(days, 30), tenDays = std::min(days, 400);
    const double perPeerDay[3] = {tiers.bytes[0] / peers / rawDays, tiers.bytes[1] / peers / minuteDays,
                                  tiers.bytes[2] / peers / tenDays};
    const double blobs = tiers.bytes[0] + tiers.bytes[1] + tiers.bytes[2];
    const double overhead = tiers.usedPages / blobs;  // rows, indexes, pages' free space
    // 10,000 peers for 400 days: 2 days raw, 30 days of minutes, 400 of ten minutes, with this file's overhead.
    const double bound = 10000.0 * (2 * perPeerDay[0] + 30 * perPeerDay[1] + 400 * perPeerDay[2]) * overhead;
    std::printf("| simulated year | %d peers, %d days | written in %.0f s; file %.0f MB (%.2f MB per peer) |\n", peers,
                days, writeSeconds, bytes / 1e6, bytes / 1e6 / peers);
    std::printf("| bytes per peer per day | raw / 1-min / 10-min | %.0f / %.0f / %.0f (blobs; pages/blobs = %.2f) |\n",
                perPeerDay[0], perPeerDay[1], perPeerDay[2], overhead);
    std::printf(
        "| 10,000 peers, 400 days | steady state | %.1f GB (%.0f bytes per peer per day; the default cap %.1f GB) |\n",
        bound / 1e9, bound / 10000 / 400, static_cast<double>(DefaultSizeCapBytes) / 1e9);
    std::printf("| read a 7-day series | 1-min, %zu points | %.2f ms, median of %zu peers |\n", weekPoints,
                median(week), keys.size());
    std::printf("| read a one-year series | 10-min, %zu points | %.2f ms, median of %zu peers |\n", wholePoints,
                median(whole), keys.size());
}

}  // namespace

int main(int argc, char** argv) {
    int days = 365;
    int yearPeers = 1000;
    std::string root;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--days") {
            days = std::atoi(argv[i + 1]);
        } else if (option == "--year-peers") {
            yearPeers = std::atoi(argv[i + 1]);
        } else if (option == "--dir") {
            root = argv[i + 1];
        }
    }
    const bool own = root.empty();
    if (own) {
        char pattern[] = "/tmp/store-bench-XXXXXX";
        root = ::mkdtemp(pattern);
    }
    std::printf("| store | case | figure |\n|---|---|---|\n");
    passCost(root, 1000);
    passCost(root, 10000);
    year(root, yearPeers, days);
    if (own) {
        std::filesystem::remove_all(root);
    }
    return 0;
}
