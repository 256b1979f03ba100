#include "app/headless.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <thread>

#include <fmt/format.h>

#include "app/diagnostics_server.h"
#include "app/headless_options.h"
#include "app/history_wiring.h"
#include "app/keyring_watch.h"
#include "app/signal_watcher.h"
#include "core/keyring_passwords.h"
#include "core/secret_service.h"
#include "core/log_line.h"
#include "core/registry.h"
#include "core/update_dur.h"
#include "poll/peer_changes.h"
#include "poll/stats_poller.h"
#include "poll/status_poller.h"
#include "ui/notifications/notice_events.h"
#include "ui/notifications/notice_policy.h"

namespace stakeboard::app {

namespace {

int startFailed(std::string_view text) {
    WriteLogLine(text);
    return 1;
}

// Sets up the shard with the registry lock held, as every change of the process-wide registry.
Status selectShard(const std::vector<std::string>& groups) {
    MutexLock lock(registryLock);
    return SelectShard(nodeManagement, groups);
}

// Until `token` is cancelled, once an UpdateDur: the poller's health changes through the notice policy, as
// the window's notifications take them, each announcement about a peer's health an event of `store` (queued:
// no disk here). The exporter has no silences: the registry's are the window's.
void recordNotices(const std::stop_token& token, store::Store& store) {
    ui::notifications::NoticePolicy policy;
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock lock(mutex);
    for (;;) {
        // Returns at the time-out or at once when the token is cancelled, with the predicate's false either way.
        stopped.wait_for(lock, token, UpdateDur, [] { return false; });
        if (token.stop_requested()) {
            return;
        }
        const ui::notifications::NoticeInput input{peer::TakePeerChanges(), peer::LatestFleetCounts(),
                                                   allnetwork::StatisticsDown()};
        const ui::notifications::NoticeTime now{ui::notifications::SteadyClock::now(),
                                                ui::notifications::WallClock::now()};
        for (const auto& notice : policy.Filter(input, now)) {
            if (const std::optional<store::EventKind> kind = ui::notifications::StoreEventKind(notice)) {
                store.recordNotice(notice.index, notice.name, *kind, notice.height);
            }
        }
    }
}

}  // namespace

Status SelectShard(NodeManagement& registry, const std::vector<std::string>& groups) {
    auto chosen = [&groups](const std::string& group) {
        return groups.empty() || std::find(groups.begin(), groups.end(), group) != groups.end();
    };
    for (const std::string& name : groups) {
        const bool known = std::any_of(registry.PeerGroup.begin(), registry.PeerGroup.end(),
                                       [&name](const auto& group) { return group->Name == name; });
        if (!known) {
            return Fail(fmt::format("配置文件中没有分组“{}”", name));
        }
    }
    std::erase_if(registry.PeerGroup, [&](const auto& group) { return !chosen(group->Name); });
    std::erase_if(registry.PeerList, [&](const auto& peer) { return !chosen(peer->Group); });
    registry.PeerMap.clear();
    for (const auto& peer : registry.PeerList) {
        peer->Actived = true;
        registry.PeerMap[peer->Index] = peer;
    }
    return {};
}

int RunHeadless(const std::vector<std::string_view>& args, const std::string& defaultConfig) {
    // Watching from the start: a signal during start-up (a large file, or one on a hung file system) ends
    // the process at once; once running, it stops the exporter in order.
    std::stop_source context;
    SignalWatcher watcher(context, SignalWatcher::EarlySignal::EndProcessUntilRunning);
    Result<HeadlessOptions> parsed = ParseHeadlessOptions(args);
    if (!parsed) {
        return startFailed(parsed.error().message);
    }
    const HeadlessOptions& options = *parsed;
    if (options.help) {
        const std::string usage = HeadlessUsage();
        std::fwrite(usage.data(), 1, usage.size(), stdout);
        return 0;
    }
    DiagnosticsAccess access;
    access.loopbackHostsOnly = IsLoopbackAddress(options.listenHost);
    if (!options.bearerTokenFile.empty()) {
        Result<std::string> token = ReadBearerToken(options.bearerTokenFile);
        if (!token) {
            return startFailed(token.error().message);
        }
        access.bearerToken = std::move(*token);
    }

    // The port first, as the console takes it, so a second copy on the same port stops before it reads.
    DiagnosticsServer diagnostics(std::move(access));
    if (Status listening = diagnostics.Listen(options.listenHost, options.listenPort); !listening) {
        return startFailed(listening.error().message);
    }

    // Written once, before any task that reads it starts. Nothing in this mode saves.
    PeerRecordFile = options.configFile.empty() ? defaultConfig : options.configFile;
    if (Status loaded = LoadNodeManagement(); !loaded) {
        return startFailed(loaded.error().message);
    }
    if (Status selected = selectShard(options.groups); !selected) {
        return startFailed(selected.error().message);
    }
    // Passwords the file keeps in the desktop's keyring: read now, or no start (a blank password is never sent).
    if (!PeersAwaitingKeyring().empty()) {
        SecretServiceStore keyring;
        const KeyringResolution found = ResolveKeyringPasswords(keyring);
        if (!found.waiting.empty()) {
            return startFailed(KeyringStartError(found.waiting, found.refusal.value_or(SecretStore::Refusal{})));
        }
    }

    // Served only once the shard is in place: a scrape waiting in the backlog meanwhile gets the whole fleet,
    // never an empty registry that would dip the fleet's sums at every restart.
    diagnostics.Start([](const std::string& text) {
        WriteLogLine(text);
        std::_Exit(1);
    });

    // A store of its own (never the console's file): a fault is one line, and the exporter runs on.
    store::StoreOptions storeOptions;
    if (!options.dataDir.empty()) {
        storeOptions.directory = options.dataDir;
    }
    storeOptions.fileName = HeadlessStoreFile(options.listenPort);
    HistoryWiring history(std::move(storeOptions));

    watcher.Running();
    const std::stop_token token = context.get_token();
    std::thread statisticsPoller([token] { allnetwork::Run(token); });
    std::thread statusPoller([token] { peer::Run(token); });
    recordNotices(token, history.store());
    diagnostics.Stop();
    statusPoller.join();
    statisticsPoller.join();
    return 0;
}

}  // namespace stakeboard::app
