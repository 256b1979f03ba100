// The node page's table at fleet sizes: the refresh tick with the table on screen (a 1920 × 1080 window, the
// table sorted by status) while every peer's latency changes at every tick and a block arrives every other
// tick — the tick's work (fleet model, table model's dataChanged, the proxy's re-sort) and the same plus the
// repaint — beside the cards' tick at the same size; sorting the table by status and by name; switching 5,000
// selected peers; and an import's preview (read + judge with the add form's checks) and the import itself
// (judge + change + one save) of a 5,000-row CSV into a registry of 1,000 peers.
//
//   fleet_table_bench [--peers 1000,10000] [--ticks 100]
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. Tables (Markdown) go to standard error.
#include <QApplication>
#include <QElapsedTimer>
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
#include "core/peer_import.h"
#include "core/registry.h"
#include "ui/helpers/peer_form_check.h"
#include "ui/models/fleet_model.h"
#include "ui/models/fleet_table_model.h"
#include "ui/pages/fleet_table_pane.h"
#include "ui/pages/fleet_table_view.h"
#include "ui/pages/page_container.h"
#include "ui/pages/peer_list_page.h"
#include "ui/pages/peer_pages.h"
#include "ui/ui.h"

namespace {

using namespace stakeboard;

struct Options {
    std::vector<int> peers{1000, 10000};
    int ticks = 100;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--peers") {
            options.peers = stakeboard::bench::ParseIntList(argv[i + 1]);
        } else if (name == "--ticks") {
            options.ticks = std::atoi(argv[i + 1]);
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            std::exit(2);
        }
    }
    return options;
}

std::string endpointOf(int i) {
    return fmt::format("10.{}.{}.{}:28011", i / 62500, (i / 250) % 250, i % 250);
}

// `count` active peers in four groups: every 50th offline, every 40th stalled, every 30th behind.
void fill(int count) {
    std::lock_guard lock(registryLock);
    nodeManagement = NodeManagement{};
    for (const char* name : {"默认分组", "主网节点", "备用节点", "测试节点"}) {
        nodeManagement.PeerGroup.push_back(std::make_shared<Group>(Group{name, true}));
    }
    for (int i = 0; i < count; ++i) {
        auto peer = std::make_shared<Peer>();
        peer->Endpoint = peer->Index = endpointOf(i);
        peer->Name = fmt::format("节点{}", i);
        peer->Group = nodeManagement.PeerGroup[static_cast<size_t>(i % 4)]->Name;
        peer->RpcUser = "vorn";
        peer->RpcPwd = "vorn";
        peer->Actived = true;
        peer->POSTUsedTime = 1 + i % 300;
        peer->PeerData->Online = i % 50 != 0;
        peer->PeerData->Stalled = i % 40 == 0;
        peer->PeerData->BlockHeight = 1000000 - (i % 30 == 0 ? 50 : 0);
        peer->PeerData->HighestBlock = 1000002;
        peer->PeerData->TotalBalance = 1234.5 + i;
        nodeManagement.PeerList.push_back(peer);
        nodeManagement.PeerMap[peer->Index] = peer;
    }
}

void poll(int tick) {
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
};

Figures figures(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) {
        return {};
    }
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]};
}

double ms(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Ticks with the page as it is shown: the work, and the work plus the repaint.
std::pair<Figures, Figures> measureTicks(ui::FleetModel& fleet, QWidget& window, int ticks) {
    std::vector<double> work;
    std::vector<double> painted;
    QElapsedTimer timer;
    for (int tick = 0; tick < ticks; ++tick) {
        poll(tick);
        timer.start();
        fleet.tick();
        work.push_back(ms(timer));
        window.repaint();
        QApplication::processEvents();
        painted.push_back(ms(timer));
    }
    return {figures(work), figures(painted)};
}

void benchImport() {
    fill(1000);
    std::string csv = "name,group,endpoint,rpc_user,rpc_password\n";
    for (int i = 0; i < 5000; ++i) {
        // Every tenth row a duplicate of a peer there (written with padding), every 25th refused by the form.
        const std::string endpoint = i % 10 == 0
                                         ? fmt::format("010.000.{:03}.{:03}:28011", (i / 10) / 250, (i / 10) % 250)
                                         : endpointOf(20000 + i);
        csv += fmt::format("导入{},新机房,{},vorn,{}\n", i, i % 25 == 0 ? "10.0.0" : endpoint, "pw");
    }
    QElapsedTimer timer;
    timer.start();
    Result<std::vector<ImportRow>> rows = ReadCsvImport(csv);
    const double read = ms(timer);
    timer.restart();
    const std::vector<JudgedRow> judged = JudgeImport(*rows, {}, ui::PeerFormRefusal);
    const double judge = ms(timer);
    timer.restart();
    Result<ImportOutcome> outcome = ApplyImport(*rows, {}, ui::PeerFormRefusal);
    const double apply = ms(timer);
    std::fprintf(
        stderr,
        "\n| 5,000-row CSV (%zu KB) into 1,000 peers | read ms | preview (judge) ms | import (judge + change + "
        "save) ms | new / skipped / refused |\n|---|---|---|---|---|\n| | %.1f | %.1f | %.1f | %zu / %zu / %zu |\n",
        csv.size() / 1024, read, judge, apply, outcome ? outcome->added : 0, outcome ? outcome->skipped : 0,
        outcome ? outcome->refused : 0);
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ui::ApplyTheme();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "fleet_table_bench";
    std::filesystem::create_directories(dir);
    PeerRecordFile = (dir / "configure.yaml").string();
    std::filesystem::remove(PeerRecordFile);
    if (!LoadNodeManagement()) {
        std::fprintf(stderr, "cannot load an empty registry\n");
        return 1;
    }

    std::fprintf(stderr,
                 "| peers | cards tick work median / p95 ms | cards tick + paint median / p95 ms | table tick work "
                 "median / p95 ms | table tick + paint median / p95 ms | sort by status ms | sort by name ms | switch "
                 "5,000 selected off ms |\n|---|---|---|---|---|---|---|---|\n");
    for (const int count : options.peers) {
        fill(count);
        QWidget window;
        window.resize(1920, 1080);
        auto* container = new ui::PageContainer(&window);
        container->resize(1920, 1080);
        window.show();
        ui::FleetModel fleet;
        ui::PeerPages pages(fleet, &window, container);
        ui::peerui::PeerListPage* page = pages.showList();
        QApplication::processEvents();
        const auto [cardsWork, cardsPaint] = measureTicks(fleet, window, options.ticks);

        page->showTable(true);
        ui::peerui::FleetTableView* view = page->tablePane()->view();
        QElapsedTimer timer;
        timer.start();
        view->sortByColumn(ui::FleetTableModel::Name, Qt::AscendingOrder);
        const double sortName = ms(timer);
        timer.restart();
        view->sortByColumn(ui::FleetTableModel::Status, Qt::AscendingOrder);
        const double sortStatus = ms(timer);
        QApplication::processEvents();
        const auto [tableWork, tablePaint] = measureTicks(fleet, window, options.ticks);

        std::vector<std::string> selected;
        for (int i = 0; i < std::min(count, 5000); ++i) {
            selected.push_back(endpointOf(i));
        }
        view->selectIndexes(selected, std::string(), false);
        timer.restart();
        page->tablePane()->switchSelected(false);
        const double bulk = ms(timer);
        std::fprintf(
            stderr, "| %d | %.2f / %.2f | %.2f / %.2f | %.2f / %.2f | %.2f / %.2f | %.1f | %.1f | %.1f (%zu) |\n",
            count, cardsWork.median, cardsWork.p95, cardsPaint.median, cardsPaint.p95, tableWork.median, tableWork.p95,
            tablePaint.median, tablePaint.p95, sortStatus, sortName, bulk, view->selectedPeerIndexes().size());
    }
    benchImport();
    return 0;
}
