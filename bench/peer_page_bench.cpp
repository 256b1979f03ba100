// The node page with many shown peers: how long opening the page and rebuilding its cards take, how long
// making every card takes (an operator scrolling through all of them), and what one refresh tick costs (the
// work UIUsedTime measures, and the same plus the repaint it causes) while every active peer's latency
// changes at every tick, first with the cards near the view made, then with every card made. Peers are
// filled in directly, each active and online with four addresses.
//
// With --history 1 every peer has a full 30-minute history and the history takes a new sample before each
// tick (the poller does that every 10 s; here every tick, the worst case), so every sparkline on screen is
// repainted at each tick; with --history 0 the history stays empty and the sparklines are never asked again.
//
//   peer_page_bench [--peers 100,1000] [--ticks 200] [--rebuilds 5] [--history 1]
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. The table (Markdown) goes to
// standard error.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "int_list.h"
#include "core/registry.h"
#include "poll/peer_history.h"
#include "ui/models/fleet_model.h"
#include "ui/pages/page_container.h"
#include "ui/pages/peer_list_page.h"
#include "ui/pages/peer_pages.h"
#include "ui/ui.h"

namespace {

using namespace stakeboard;

struct Options {
    std::vector<int> peers{100, 1000};
    int ticks = 200;
    int rebuilds = 5;
    bool history = true;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--peers") {
            options.peers = stakeboard::bench::ParseIntList(argv[i + 1]);
        } else if (name == "--ticks") {
            options.ticks = std::atoi(argv[i + 1]);
        } else if (name == "--history") {
            options.history = std::atoi(argv[i + 1]) != 0;
        } else if (name == "--rebuilds") {
            options.rebuilds = std::atoi(argv[i + 1]);
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            std::exit(2);
        }
    }
    return options;
}

// A registry of `count` active, online peers in the default group, polled once already.
void fill(int count) {
    std::lock_guard lock(registryLock);
    nodeManagement.PeerList.clear();
    nodeManagement.PeerMap.clear();
    for (int i = 0; i < count; ++i) {
        auto peer = std::make_shared<Peer>();
        peer->Endpoint = peer->Index = fmt::format("127.0.0.1:{}", 21000 + i);
        peer->Name = fmt::format("节点{}", i);
        peer->Group = std::string(DefaultGroupName);
        peer->Actived = true;
        peer->POSTUsedTime = 1 + i % 300;
        peer->PeerData->Online = true;
        peer->PeerData->BlockHeight = 1000000 + static_cast<uint64_t>(i % 3);
        peer->PeerData->HighestBlock = 1000002;
        peer->PeerData->TotalBalance = 1234.5 + i;
        for (int a = 0; a < 4; ++a) {
            auto address = std::make_shared<AddressInfo>();
            address->Address = fmt::format("VA{}x{}", i, a);
            address->PeerType = 1 + (i + a) % 4;
            address->Balance = 10.25 * a;
            peer->PeerData->Addresses.push_back(address);
        }
        nodeManagement.PeerList.push_back(peer);
        nodeManagement.PeerMap[peer->Index] = peer;
    }
}

// The history's clock: one period further at each sample.
peer::SteadyClock::time_point historySteady = peer::SteadyClock::now();
peer::WallClock::time_point historyWall = peer::WallClock::now() - peer::HistorySpan;

void sampleHistory() {
    historySteady += peer::HistoryPeriod;
    historyWall += peer::HistoryPeriod;
    peer::FleetHistory().Tick(historySteady, historyWall);
}

// What the poller does between two ticks: every peer's round trip changes; now and then a block arrives.
void poll(int tick, bool history) {
    if (history) {
        sampleHistory();  // on the poller's thread in the console: not part of the tick's work
    }
    std::lock_guard lock(registryLock);
    for (size_t i = 0; i < nodeManagement.PeerList.size(); ++i) {
        Peer& peer = *nodeManagement.PeerList[i];
        peer.POSTUsedTime = 1 + static_cast<int64_t>((i * 7 + static_cast<size_t>(tick) * 13) % 1200);
        if (tick % 2 == 0) {
            peer.PeerData->BlockHeight += 1;
            peer.PeerData->HighestBlock += 1;
        }
    }
}

struct Figures {
    double median = 0;
    double p95 = 0;
    double max = 0;
};

Figures figures(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    Figures f;
    if (samples.empty()) {
        return f;
    }
    f.median = samples[samples.size() / 2];
    f.p95 = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
    f.max = samples.back();
    return f;
}

double ms(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ui::ApplyTheme();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "peer_page_bench";
    std::filesystem::create_directories(dir);
    PeerRecordFile = (dir / "configure.yaml").string();
    if (!LoadNodeManagement()) {
        std::fprintf(stderr, "cannot load an empty registry\n");
        return 1;
    }

    std::fprintf(stderr,
                 "| peers | open page ms | rebuild median / max ms | make every card ms | tick, cards near the view: "
                 "work median / p95 / max ms | tick, every card made: work median / p95 / max ms | same + repaint "
                 "median / p95 / max ms |\n|---|---|---|---|---|---|---|\n");
    for (const int count : options.peers) {
        fill(count);
        peer::FleetHistory().Clear();
        for (size_t i = 0; options.history && i < peer::HistoryCapacity; ++i) {
            sampleHistory();
        }
        QWidget window;
        ui::FleetModel fleet;
        window.resize(600, 800);
        auto* container = new ui::PageContainer(&window);
        container->resize(600, 800);
        window.show();
        QApplication::processEvents();

        QElapsedTimer timer;
        timer.start();
        ui::PeerPages pages(fleet, &window, container);
        ui::peerui::PeerListPage* page = pages.showList();
        QApplication::processEvents();
        const double open = ms(timer);
        ui::peerui::PeerTable* table = page->table();

        // One tick: what UIUsedTime measures (the refresh's own work), and the same plus the repaint it causes.
        auto ticks = [&](std::vector<double>& work, std::vector<double>& withPaint) {
            for (int tick = 0; tick < options.ticks; ++tick) {
                poll(tick, options.history);
                timer.restart();
                fleet.tick();
                container->update();
                work.push_back(ms(timer));
                QApplication::processEvents();
                withPaint.push_back(ms(timer));
            }
        };
        std::vector<double> nearWork;
        std::vector<double> nearPaint;
        ticks(nearWork, nearPaint);

        std::vector<double> rebuilds;
        for (int i = 0; i < options.rebuilds; ++i) {
            timer.restart();
            page->rebuild();
            // Includes laying the cards out and painting what is visible.
            QApplication::processEvents();
            rebuilds.push_back(ms(timer));
        }

        // The operator scrolls through everything: every card gets made.
        timer.restart();
        table->buildAll();
        QApplication::processEvents();
        const double makeAll = ms(timer);
        if (table->cardCount() != count || table->builtCount() != count) {
            std::fprintf(stderr, "expected %d cards, found %d (%d made)\n", count, table->cardCount(),
                         table->builtCount());
            return 1;
        }
        std::vector<double> allWork;
        std::vector<double> allPaint;
        ticks(allWork, allPaint);

        const Figures n = figures(nearWork);
        const Figures w = figures(allWork);
        const Figures p = figures(allPaint);
        const Figures r = figures(rebuilds);
        std::fprintf(
            stderr,
            "| %d | %.0f | %.0f / %.0f | %.0f | %.2f / %.2f / %.2f | %.2f / %.2f / %.2f | %.2f / %.2f / %.2f |\n",
            count, open, r.median, r.max, makeAll, n.median, n.p95, n.max, w.median, w.p95, w.max, p.median, p.p95,
            p.max);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
