// The detail page's chart over the lasting store, as the window opens it: a store filled with a fast-forwarded
// clock (every 10-second sample of every peer, an hour of them per append, aggregated and pruned as the writer
// does it), then the time from asking for a range to the chart drawn: the background read
// (ui/models/history_reads.h: ReadPeerPast, which folds the series to the chart's points) and the draw on the
// GUI thread (HistoryChart::showStored).
//
//   chart_bench [--peers 1000] [--days 365] [--dir DIR] [--keep]
//       fills DIR (a fresh folder under /tmp by default; removed at the end unless --keep, and reused when it
//       already holds a filled store), then prints Markdown rows for 7 days and one year.
//   chart_bench --fill-only --dir DIR --hours H --endpoints A,B,C [--names N1,N2,N3] [--file NAME]
//       fills only: the last H hours, ending now, for the peers at those endpoints (the screenshots' data).
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "store/store.h"
#include "ui/models/history_reads.h"
#include "ui/models/history_store.h"
#include "ui/widgets/history_chart.h"

namespace {

using namespace stakeboard;
using Steady = std::chrono::steady_clock;

uint32_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return static_cast<uint32_t>(x);
}

// A sample as a fleet gives them: latency with a daily swell, offline streaks now and then, a height gap
// that grows while a node lags, a balance that steps every few hours.
store::SamplePoint sampleOf(int peer, int64_t at) {
    const uint32_t noise = mix(static_cast<uint64_t>(peer) * 1'000'003 + static_cast<uint64_t>(at));
    const bool offline = mix(static_cast<uint64_t>(peer) * 7919 + static_cast<uint64_t>(at / 900)) % 40 == 0;
    const double day = static_cast<double>(at % 86400) / 86400.0;
    store::SamplePoint point;
    point.at = static_cast<uint32_t>(at);
    point.online = !offline;
    const double swell = 60.0 * (1.0 + std::sin(day * 6.2831853 - 1.2));
    point.latencyMs = offline ? 0 : static_cast<uint16_t>(30 + (peer % 40) + swell + noise % 25);
    const uint32_t lag = mix(static_cast<uint64_t>(peer) * 31 + static_cast<uint64_t>(at / 3600)) % 12;
    point.heightGap = lag == 0 ? 2 + static_cast<uint32_t>((at % 3600) / 600) : (noise % 30 == 0 ? 1 : 0);
    point.balance = static_cast<float>(1000 + peer + (at / (3 * 3600 + peer * 7)) % 40);
    return point;
}

struct Fleet {
    std::vector<std::string> endpoints;
    std::vector<std::string> names;
};

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return parts;
}

// Fills `directory` from `from` to `to` (seconds since the epoch), an hour per append, on a clock that the
// writer sees move with the data; aggregation and pruning run at each day's flush.
void fill(const std::string& directory, const std::string& file, const Fleet& fleet, int64_t from, int64_t to) {
    std::atomic<int64_t> now{from};
    store::StoreOptions options;
    options.directory = directory;
    options.fileName = file;
    options.clock = [&now] { return store::WallClock::time_point(std::chrono::seconds(now.load())); };
    options.maintenanceEvery = std::chrono::hours(24 * 3650);
    store::Store store(std::move(options));
    const auto started = Steady::now();
    for (int64_t hour = from; hour < to; hour += 3600) {
        std::vector<store::PeerSample> pass;
        pass.reserve(fleet.endpoints.size() * 360);
        for (int64_t at = hour; at < std::min(hour + 3600, to); at += 10) {
            for (size_t i = 0; i < fleet.endpoints.size(); ++i) {
                pass.push_back({fleet.endpoints[i], fleet.names[i], sampleOf(static_cast<int>(i), at)});
            }
        }
        now = std::min(hour + 3600, to);
        store.appendSamples(std::move(pass));
        if ((hour - from) % 86400 == 86400 - 3600 || hour + 3600 >= to) {
            if (Status flushed = store.flush(); !flushed) {
                std::fprintf(stderr, "%s\n", flushed.error().message.c_str());
                std::exit(1);
            }
        }
    }
    std::fprintf(stderr, "filled %zu peers over %.1f days in %.0f s\n", fleet.endpoints.size(),
                 static_cast<double>(to - from) / 86400,
                 std::chrono::duration<double>(Steady::now() - started).count());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int peers = 1000;
    int days = 365;
    int hours = 0;
    bool keep = false;
    bool fillOnly = false;
    std::string dir;
    std::string file = "history.sqlite3";
    Fleet fleet;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool more = i + 1 < argc;
        if (option == "--peers" && more) {
            peers = std::atoi(argv[++i]);
        } else if (option == "--days" && more) {
            days = std::atoi(argv[++i]);
        } else if (option == "--hours" && more) {
            hours = std::atoi(argv[++i]);
        } else if (option == "--dir" && more) {
            dir = argv[++i];
        } else if (option == "--file" && more) {
            file = argv[++i];
        } else if (option == "--endpoints" && more) {
            fleet.endpoints = split(argv[++i]);
        } else if (option == "--names" && more) {
            names = split(argv[++i]);
        } else if (option == "--keep") {
            keep = true;
        } else if (option == "--fill-only") {
            fillOnly = true;
        } else {
            std::fprintf(stderr, "usage: see the comment at the top of bench/chart_bench.cpp\n");
            return 2;
        }
    }
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(store::WallClock::now().time_since_epoch()).count() / 10 * 10;
    if (fillOnly) {
        if (dir.empty() || hours <= 0 || fleet.endpoints.empty()) {
            std::fprintf(stderr, "--fill-only needs --dir, --hours and --endpoints\n");
            return 2;
        }
        for (size_t i = 0; i < fleet.endpoints.size(); ++i) {
            fleet.names.push_back(i < names.size() ? names[i] : fmt::format("节点{}", i));
        }
        fill(dir, file, fleet, now - int64_t{hours} * 3600, now);
        return 0;
    }

    const bool fresh = dir.empty();
    if (fresh) {
        char pattern[] = "/tmp/chart_bench.XXXXXX";
        dir = ::mkdtemp(pattern);
    }
    for (int i = 0; i < peers; ++i) {
        fleet.endpoints.push_back(fmt::format("10.{}.{}.{}:9000", i / 65536, (i / 256) % 256, i % 256));
        fleet.names.push_back(fmt::format("节点{}", i));
    }
    const bool filled = std::filesystem::exists(dir + "/" + file);
    if (!filled) {
        fill(dir, file, fleet, now - int64_t{days} * 86400, now);
    }

    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    store::StoreOptions options;
    options.directory = dir;
    options.fileName = file;
    store::Store store(std::move(options));
    if (Status opened = store.flush(); !opened) {
        std::fprintf(stderr, "%s\n", opened.error().message.c_str());
        return 1;
    }
    ui::SetHistoryStore(&store);
    ui::HistoryChart chart({});
    chart.resize(560, 300);
    chart.show();
    std::printf(
        "| range | peers in the file | points drawn | read median / max ms | draw median / max ms |\n"
        "|---|---|---|---|---|\n");
    struct Range {
        const char* name;
        std::chrono::seconds span;
    };
    for (const Range& range :
         {Range{"7 days", std::chrono::hours(24 * 7)}, Range{"one year", std::chrono::hours(24 * 365)}}) {
        std::vector<double> reads;
        std::vector<double> draws;
        size_t points = 0;
        for (int round = 0; round < 21; ++round) {
            const std::string& endpoint = fleet.endpoints[static_cast<size_t>(mix(round) % fleet.endpoints.size())];
            QElapsedTimer timer;
            timer.start();
            Result<ui::PeerPast> past = ui::ReadPeerPast(endpoint, range.span, now);
            reads.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            if (!past) {
                std::fprintf(stderr, "%s\n", past.error().message.c_str());
                return 1;
            }
            timer.restart();
            chart.showStored(past->samples, range.span, now, QString::fromUtf8(range.name));
            chart.repaint();
            draws.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            points = past->samples.size();
        }
        std::printf("| %s | %zu | %zu | %.1f / %.1f | %.1f / %.1f |\n", range.name, fleet.endpoints.size(), points,
                    median(reads), *std::max_element(reads.begin(), reads.end()), median(draws),
                    *std::max_element(draws.begin(), draws.end()));
    }
    ui::SetHistoryStore(nullptr);
    std::error_code ignored;
    if (fresh && !keep) {
        std::filesystem::remove_all(dir, ignored);
    }
    return 0;
}
