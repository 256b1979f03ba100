// The whole console in one process against the simulated network, as an operator with a large fleet uses it:
// the real main window on the node page, the status and statistics pollers on their threads, every peer
// loaded switched off from the simulator's profile. The bench presses 全部开启 (the bulk switch) and times
// that click on the GUI thread, then lets the console run and measures the CPU of the console (also per
// update seen) and of the simulator, the figures of fleet_sampler.h (share of peer-ticks with an update, p99
// age of a peer's data, card latency median / p99), the refresh tick (the work MainWindow::updateUI does,
// timed around the refresh timer's event), the summary line's refresh on its own, the resident memory of
// both processes at the end and how many peers are online by then.
//
//   console_bench [--peers 1000,5000] [--seconds 20] [--sim PATH] [--base-port 21000] [--nofile SOFT[:HARD]]
// --nofile starts the console with that open-file limit (a desktop login's 1024, say), set once the
// simulator runs, and the console raises it as src/app/main.cpp does; the limits and the summary line's
// tooltip are reported under the row.
// PATH defaults to the simulator of the same build (tools/sim/stakeboard-sim beside bench/). The simulator
// runs as a child process pinned to the last CPU, the console on the others (with two CPUs or more), so this
// process's CPU is the console's own. Each fleet size runs in a fresh process (the bench starts itself
// again), so the memory of one run does not count in the next. Runs on Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise. The table (Markdown) goes to standard error; the poller's lines on
// standard output are dropped.
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "int_list.h"
#include "app/history_wiring.h"
#include "app/process_figures.h"
#include "fleet_sampler.h"
#include "pin_cpus.h"
#include "core/open_files.h"
#include "core/registry.h"
#include "poll/stats_poller.h"
#include "poll/status_poller.h"
#include "ui/helpers/background.h"
#include "ui/models/history_store.h"
#include "ui/main_window.h"
#include "ui/pages/page_container.h"
#include "ui/pages/peer_list_page.h"
#include "ui/ui.h"
#include "ui/widgets/button.h"

namespace {

using namespace stakeboard;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Options {
    std::vector<int> peers{1000, 5000};
    int seconds = 20;
    std::string sim;
    int basePort = 21000;  // below the ephemeral range, where client connections take their ports
    bool row = false;      // one fleet size, its row only (how the bench runs itself per size)
    std::string nofile;    // "SOFT" or "SOFT:HARD": the open-file limit the console starts with
};

// The simulator of the same build: <build>/bench/console_bench → <build>/tools/sim/stakeboard-sim.
std::string defaultSimulator() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return (self.parent_path().parent_path() / "tools" / "sim" / "stakeboard-sim").string();
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--row") {
            options.row = true;
        } else if (i + 1 < argc && name == "--peers") {
            options.peers = stakeboard::bench::ParseIntList(argv[++i]);
        } else if (i + 1 < argc && name == "--seconds") {
            options.seconds = std::atoi(argv[++i]);
        } else if (i + 1 < argc && name == "--sim") {
            options.sim = argv[++i];
        } else if (i + 1 < argc && name == "--base-port") {
            options.basePort = std::atoi(argv[++i]);
        } else if (i + 1 < argc && name == "--nofile") {
            options.nofile = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: console_bench [--peers 1000,5000] [--seconds 20] [--sim PATH] [--base-port 21000] "
                         "[--nofile SOFT[:HARD]]\n");
            std::exit(2);
        }
    }
    if (options.sim.empty()) {
        options.sim = defaultSimulator();
    }
    return options;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0;
    ::close(fd);
    return ok;
}

pid_t spawn(const std::string& program, std::vector<std::string> args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// The simulator as a child process with `nodes` nodes, writing its profile into a temporary directory of its
// own; stopped, and the directory removed, when this goes.
class Simulator {
public:
    Simulator(const Options& options, int nodes) {
        char pattern[] = "/tmp/console_bench.XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        profile_ = pattern;
        bench::PinCpus(true);  // the child inherits this
        pid_ = spawn(options.sim, {"--nodes", std::to_string(nodes), "--base-port", std::to_string(options.basePort),
                                   "--stats-port", std::to_string(options.basePort - 1), "--control-port", "0",
                                   "--write-profile", profile_.string()});
        bench::PinCpus(false);
        // Ready once the profile is written and the last node answers.
        const auto deadline = Clock::now() + 60s;
        while (pid_ > 0 && !ready_ && Clock::now() < deadline) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;  // it stopped: a port taken, a bad option
                break;
            }
            ready_ = std::filesystem::exists(configuration()) && accepts(options.basePort + nodes - 1);
            std::this_thread::sleep_for(50ms);
        }
    }
    ~Simulator() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (!profile_.empty()) {
            std::filesystem::remove_all(profile_);
        }
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool ready() const { return ready_; }
    // The simulator's CPU so far (user and system) and its resident memory.
    double cpuSeconds() const { return bench::ProcessCpuSeconds(pid_); }
    int64_t residentBytes() const { return bench::ProcessResidentBytes(pid_); }
    std::filesystem::path configuration() const { return profile_ / "network.vorn.stakeboard" / "configure.yaml"; }

private:
    std::filesystem::path profile_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Times every refresh tick: the refresh loop is a QTimer of the main window, so a timer event during whose
// delivery the window's tick count grew is a tick, and its delivery is MainWindow::updateUI's work (what
// UIUsedTime averages, to the microsecond instead of the millisecond). Right after each tick the summary
// line is refreshed once more on its own and timed, with its text cleared first so that it is set again as
// on a tick where a figure changed (the dearer case).
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (window == nullptr || event->type() != QEvent::Timer || timing_ || QThread::currentThread() != thread()) {
            return QApplication::notify(receiver, event);
        }
        timing_ = true;
        const long before = window->refreshTicks();
        const QString summaryBefore = summary ? summary->text() : QString();
        QElapsedTimer timer;
        timer.start();
        const bool result = QApplication::notify(receiver, event);
        const double spent = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (window->refreshTicks() != before && recording) {
            ticks.push_back(spent);
            if (summary) {
                changedSummaries += summary->text() != summaryBefore ? 1 : 0;
                summary->setText(QString());
                timer.restart();
                if (auto* page = qobject_cast<ui::peerui::PeerListPage*>(summary->parentWidget())) {
                    page->updateSummary();
                }
                summaries.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e3);
            }
        }
        timing_ = false;
        return result;
    }

    QPointer<ui::MainWindow> window;
    QPointer<QLabel> summary;
    bool recording = false;
    std::vector<double> ticks;      // ms
    std::vector<double> summaries;  // µs
    int changedSummaries = 0;       // ticks that changed the summary line themselves

private:
    bool timing_ = false;
};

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

// Runs an event loop for `duration`. Not QApplication::exec with quit: quitting closes every window.
void runFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// The console as src/app/main.cpp starts it (without the diagnostics listener, which costs nothing until it
// is asked): its lasting store (in a fresh folder under /tmp, removed at the end), both pollers on their
// threads and the main window as ui::Run builds it, on the registry loaded before. The bench drives the window's steps
// itself instead of waiting for it to close. Closed as the console closes when this goes.
class Console {
public:
    explicit Console(std::atomic<uint64_t>& ticks)
        : folder_(makeFolder()),
          history_(storeOptions(folder_.path)),
          token_(context_.get_token()),
          statisticsPoller_([token = token_] { allnetwork::Run(token); }),
          statusPoller_([token = token_, &ticks] { peer::Run(token, &ticks); }) {
        ui::SetHistoryStore(&history_.store());
        ui::ApplyTheme();
        window_ = std::make_unique<ui::MainWindow>(token_);
        window_->show();
    }
    ~Console() {
        window_.reset();
        context_.request_stop();
        statusPoller_.join();
        statisticsPoller_.join();
        ui::StopBackgroundPool();
        ui::FinishSaves();
        ui::SetHistoryStore(nullptr);
    }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    ui::MainWindow& window() { return *window_; }

    // Samples the store dropped because its writer fell behind (none expected).
    uint64_t droppedSamples() { return history_.store().droppedSamples(); }

private:
    static std::string makeFolder() {
        char pattern[] = "/tmp/console_bench.XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return made != nullptr ? made : "/tmp/console_bench";
    }
    static store::StoreOptions storeOptions(const std::string& folder) {
        store::StoreOptions options;
        options.directory = folder;
        options.fileName = app::ConsoleStoreFile;
        return options;
    }
    struct Folder {
        std::string path;
        Folder(std::string made) : path(std::move(made)) {}  // NOLINT: implicit, from makeFolder
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };

    Folder folder_;
    app::HistoryWiring history_;
    std::stop_source context_;
    std::stop_token token_;
    std::thread statisticsPoller_;
    std::thread statusPoller_;
    std::unique_ptr<ui::MainWindow> window_;
};

// The node page's controls the bench uses, once the menu's 节点 entry has been pressed.
struct NodePage {
    ui::Button* allOn = nullptr;
    ui::peerui::PeerTable* table = nullptr;
    QLabel* summary = nullptr;
};

NodePage openNodePage(ui::MainWindow& window) {
    window.switchToMenuPage();
    auto* entry = window.pageContainer()->page()->findChild<ui::Button*>(QStringLiteral("menuPeers"));
    if (entry == nullptr) {
        return {};
    }
    entry->click();
    QWidget* page = window.pageContainer()->page();
    if (page == nullptr) {
        return {};
    }
    return NodePage{page->findChild<ui::Button*>(QStringLiteral("switchAllOn")),
                    page->findChild<ui::peerui::PeerTable*>(),
                    page->findChild<QLabel*>(QStringLiteral("fleetSummary"))};
}

struct FleetCount {
    int on = 0;
    int online = 0;
    int stalled = 0;
    int64_t medianLatencyMs = 0;  // of the switched-on peers' last update (their cards' 延迟)
};

FleetCount countFleet() {
    FleetCount count;
    std::vector<int64_t> latencies;
    std::lock_guard lock(registryLock);
    for (const auto& peer : nodeManagement.PeerList) {
        count.on += peer->Actived ? 1 : 0;
        count.online += peer->Actived && peer->PeerData->Online ? 1 : 0;
        count.stalled += peer->Actived && peer->PeerData->Stalled ? 1 : 0;
        if (peer->Actived) {
            latencies.push_back(peer->POSTUsedTime);
        }
    }
    if (!latencies.empty()) {
        std::nth_element(latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
        count.medianLatencyMs = latencies[latencies.size() / 2];
    }
    return count;
}

// Sets the open-file limit of "SOFT" or "SOFT:HARD" (the hard limit kept when not given); the limits
// before the console raises them.
OpenFileLimits startWithLimit(const std::string& nofile) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const size_t colon = nofile.find(':');
    limit.rlim_cur = std::strtoull(nofile.substr(0, colon).c_str(), nullptr, 10);
    if (colon != std::string::npos) {
        limit.rlim_max = std::strtoull(nofile.substr(colon + 1).c_str(), nullptr, 10);
    }
    limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
    return CurrentOpenFileLimits();
}

int runOne(TimedApplication& app, const Options& options, int nodes) {
    const Simulator sim(options, nodes);
    if (!sim.ready()) {
        std::fprintf(stderr, "cannot start %s with %d nodes at port %d\n", options.sim.c_str(), nodes,
                     options.basePort);
        return 1;
    }
    // The simulator has its own limits by now; the console starts with the one asked for and raises it.
    OpenFileLimits atStart = CurrentOpenFileLimits();
    if (!options.nofile.empty()) {
        atStart = startWithLimit(options.nofile);
    }
    const OpenFileLimits raised = RaiseOpenFileLimit();
    // As the console starts: the registry from the profile, every peer switched off as loaded.
    PeerRecordFile = sim.configuration().string();
    if (Status loaded = LoadNodeManagement(); !loaded) {
        std::fprintf(stderr, "%s\n", loaded.error().message.c_str());
        return 1;
    }

    std::atomic<uint64_t> pollerTicks{0};
    Console console(pollerTicks);
    app.window = &console.window();
    runFor(500ms);
    const NodePage page = openNodePage(console.window());
    if (page.allOn == nullptr || page.table == nullptr || page.summary == nullptr) {
        std::fprintf(stderr, "the node page is not shown\n");
        return 1;
    }
    app.summary = page.summary;
    runFor(1s);  // laid out, the cards near the view made, a tick or two
    if (page.table->cardCount() != nodes) {
        std::fprintf(stderr, "expected %d cards, found %d\n", nodes, page.table->cardCount());
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    page.allOn->click();
    const double switchMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    const auto started = Clock::now();
    const double cpuStart = cpuSeconds();
    const double simStart = sim.cpuSeconds();
    bench::FleetSampler sampler(pollerTicks);
    app.recording = true;
    runFor(std::chrono::seconds(options.seconds));
    app.recording = false;
    const bench::FleetSampler::Result updates = sampler.finish();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    const double cpu = cpuSeconds() - cpuStart - updates.cpuSeconds;
    const double simCpu = sim.cpuSeconds() - simStart;
    const app::ProcessFigures process = app::ReadProcessFigures(started);
    const FleetCount fleet = countFleet();
    const int built = page.table->builtCount();
    app.window = nullptr;

    const Figures tick = figures(app.ticks);
    const Figures summary = figures(app.summaries);
    std::fprintf(
        stderr,
        "| %d | %.1f | %.1f%% | %.1f | %.1f%% | %.2f | %.1f%% | %lld ms | %lld / %lld ms | %.2f / %.2f (max %.2f) | "
        "%.0f / %.0f | %lld | %lld | %d of %d |\n",
        nodes, switchMs, 100 * cpu / elapsed,
        updates.updates > 0 ? cpu * 1e6 / static_cast<double>(updates.updates) : 0.0, 100 * simCpu / elapsed,
        static_cast<double>(updates.updates) / elapsed / std::max(fleet.on, 1), 100 * updates.updateShare,
        static_cast<long long>(updates.ageP99Ms), static_cast<long long>(updates.latencyMedianMs),
        static_cast<long long>(updates.latencyP99Ms), tick.median, tick.p95, tick.max, summary.median, summary.p95,
        static_cast<long long>(process.residentBytes >> 20), static_cast<long long>(sim.residentBytes() >> 20),
        fleet.online, fleet.on);
    std::fprintf(stderr,
                 "<!-- %d ticks, %d changed the summary line; %d cards made; %d stalled; median latency %lld ms; "
                 "simulator %.0f%% of a core -->\n",
                 static_cast<int>(app.ticks.size()), app.changedSummaries, built, fleet.stalled,
                 static_cast<long long>(fleet.medianLatencyMs), 100 * simCpu / elapsed);
    std::fprintf(stderr, "<!-- lasting store: %llu samples dropped -->\n",
                 static_cast<unsigned long long>(console.droppedSamples()));
    std::fprintf(stderr,
                 "<!-- open files: soft %llu at start, %llu after raising (hard %llu); summary tooltip: \"%s\" -->\n",
                 static_cast<unsigned long long>(atStart.soft), static_cast<unsigned long long>(raised.soft),
                 static_cast<unsigned long long>(raised.hard), page.summary->toolTip().toStdString().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (!options.row) {
        std::fprintf(stderr,
                     "| peers | bulk switch ms | console CPU, %% of a core | console µs per update | simulator CPU | "
                     "updates per peer per s | "
                     "peer-ticks with an update | p99 data age | card latency median / p99 | tick median / p95 ms | "
                     "summary median / p95 µs | console RSS MB | simulator RSS MB | online at the end |\n"
                     "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
        // One fresh process per fleet size.
        for (const int nodes : options.peers) {
            std::vector<std::string> args{"--row",
                                          "--peers",
                                          std::to_string(nodes),
                                          "--seconds",
                                          std::to_string(options.seconds),
                                          "--sim",
                                          options.sim,
                                          "--base-port",
                                          std::to_string(options.basePort)};
            if (!options.nofile.empty()) {
                args.insert(args.end(), {"--nofile", options.nofile});
            }
            const pid_t child = spawn("/proc/self/exe", std::move(args));
            int status = 0;
            if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                return 1;
            }
        }
        return 0;
    }

    bench::PinCpus(false);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The poller's lines (failures, stalls) would bury the table, which goes to standard error.
    if (!freopen("/dev/null", "w", stdout)) {
        return 1;
    }
    int qtArgc = 1;
    TimedApplication app(qtArgc, argv);
    return runOne(app, options, options.peers.front());
}
