// The detail page of one peer among many: how long opening it takes (from the click on the peer's card to
// the page laid out and painted with its six sections built; node replies are not awaited) and how long
// choosing another address takes (the sections rebuilt for the new address's role, laid out and painted).
// The registry holds `--peers` active peers with four addresses each; the opened peer has `--accounts`.
//
//   detail_page_bench [--peers 1000] [--accounts 100] [--rounds 40]
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise. The table (Markdown) goes to
// standard error.
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/registry.h"
#include "ui/helpers/background.h"
#include "ui/models/fleet_model.h"
#include "ui/pages/peer_pages.h"
#include "ui/pages/page_container.h"
#include "ui/pages/peer_list_page.h"
#include "ui/ui.h"
#include "ui/widgets/accordion.h"
#include "ui/widgets/button.h"
#include "ui/widgets/select.h"

namespace {

using namespace stakeboard;

struct Options {
    int peers = 1000;
    int accounts = 100;
    int rounds = 40;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--peers") {
            options.peers = value;
        } else if (name == "--accounts") {
            options.accounts = value;
        } else if (name == "--rounds") {
            options.rounds = value;
        } else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            std::exit(2);
        }
    }
    return options;
}

// `count` active, online peers; the first holds `accounts` addresses of every role, the others four. Nothing
// listens at their endpoints: lookups a panel starts fail in the background, unawaited.
void fill(int count, int accounts) {
    std::lock_guard lock(registryLock);
    nodeManagement.PeerList.clear();
    nodeManagement.PeerMap.clear();
    for (int i = 0; i < count; ++i) {
        auto peer = std::make_shared<Peer>();
        peer->Endpoint = peer->Index = fmt::format("127.0.0.1:{}", 1 + i);
        peer->Name = fmt::format("节点{}", i);
        peer->Group = std::string(DefaultGroupName);
        peer->Actived = true;
        peer->PeerData->Online = true;
        peer->PeerData->BlockHeight = 1000000;
        peer->PeerData->HighestBlock = 1000002;
        peer->PeerData->BlockTime = 3000000000;
        const int addresses = i == 0 ? accounts : 4;
        for (int a = 0; a < addresses; ++a) {
            auto address = std::make_shared<AddressInfo>();
            address->Index = a;
            address->Name = a % 3 == 0 ? fmt::format("账户{}", a) : std::string();
            address->Address = fmt::format("VN{:040}", i * 1000 + a);
            address->PeerType = 1 + a % 4;
            address->Balance = 10.25 * a;
            peer->PeerData->Addresses.push_back(address);
            auto label = std::make_shared<AddressNameOut>();
            label->Address = address->Address;
            label->Label = address->Name.empty() ? address->Address : address->Name + "   " + address->Address;
            peer->PeerData->AddressNameListOut.push_back(label);
        }
        nodeManagement.PeerList.push_back(peer);
        nodeManagement.PeerMap[peer->Index] = peer;
    }
}

double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

double worst(const std::vector<double>& samples) {
    return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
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
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "detail_page_bench";
    std::filesystem::create_directories(dir);
    PeerRecordFile = (dir / "configure.yaml").string();
    if (!LoadNodeManagement()) {
        std::fprintf(stderr, "cannot load an empty registry\n");
        return 1;
    }
    fill(options.peers, options.accounts);

    QWidget window;
    window.resize(600, 800);
    auto* container = new ui::PageContainer(&window);
    container->resize(600, 800);
    window.show();
    QApplication::processEvents();

    std::vector<double> opens;
    std::vector<double> switches;
    QElapsedTimer timer;
    ui::FleetModel fleet;
    ui::PeerPages pages(fleet, &window, container);
    const std::string first = "127.0.0.1:1";
    for (int round = 0; round < options.rounds; ++round) {
        pages.showList();
        QApplication::processEvents();
        auto* table = container->page()->findChild<ui::peerui::PeerTable*>();
        const ui::peerui::PeerCard* card = table != nullptr ? table->find(first) : nullptr;
        if (card == nullptr) {
            std::fprintf(stderr, "no card for the first peer\n");
            return 1;
        }
        timer.start();
        card->name->click();
        QApplication::processEvents();
        opens.push_back(ms(timer));
        auto* accordion = container->page()->findChild<ui::Accordion*>(QStringLiteral("accordionItem"));
        auto* select = container->page()->findChild<ui::Select*>(QStringLiteral("addrSelectText"));
        if (accordion == nullptr || accordion->count() != 6 || select == nullptr) {
            std::fprintf(stderr, "the detail page did not open with six sections\n");
            return 1;
        }
        // Another address each time, through every role.
        timer.restart();
        select->setSelected(select->options().at((round * 7) % select->options().size()));
        QApplication::processEvents();
        switches.push_back(ms(timer));
    }
    std::fprintf(
        stderr,
        "| peers | accounts of the opened peer | open page median / max ms | switch address median / max ms |\n"
        "|---|---|---|---|\n| %d | %d | %.1f / %.1f | %.1f / %.1f |\n",
        options.peers, options.accounts, median(opens), worst(opens), median(switches), worst(switches));
    ui::StopBackgroundPool();
    std::filesystem::remove_all(dir);
    return 0;
}
