/*
 * Answers requests for an index, a JSON page and a Prometheus page from one background thread. A
 * request passes the token check, then the Host check, and only then is its path looked at. The
 * two figure pages go through a store keyed by path, which may hand out a body that another
 * connection is still sending. That store has no lock and relies on being used by the serving
 * thread alone. The order of calls is Listen, Start, Stop, and the destructor calls Stop itself.
 */
#include "app/diagnostics_server.h"

#include <mutex>

#include <fmt/format.h>

#include "app/app_metadata.h"
#include "app/page_listener.h"
#include "app/fleet_metrics.h"
#include "app/process_figures.h"
#include "core/registry.h"
#include "core/utils/text.h"

namespace stakeboard::app {

namespace {

struct RegistryCounts {
    size_t groups = 0;
    size_t peers = 0;
    size_t activePeers = 0;
    size_t onlinePeers = 0;
};

// Takes all four counts under one hold of registryLock, so they describe the same moment and
// neither the active nor the online count can exceed the number of peers.
RegistryCounts countRegistry() {
    MutexLock lock(registryLock);
    RegistryCounts counts;
    counts.groups = nodeManagement.PeerGroup.size();
    counts.peers = nodeManagement.PeerList.size();
    for (const auto& peer : nodeManagement.PeerList) {
        counts.activePeers += peer->Actived ? 1 : 0;
        counts.onlinePeers += peer->PeerData->Online ? 1 : 0;
    }
    return counts;
}

}  // namespace

bool DiagnosticsHostAllowed(std::string_view host) {
    std::string_view name = host;
    // An IPv6 literal has colons of its own, so the port is looked for only after the closing
    // bracket: "[::1]:6061" splits into "[::1]" and ":6061".
    if (name.starts_with('[')) {
        const size_t close = name.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        std::string_view rest = name.substr(close + 1);
        name = name.substr(0, close + 1);
        // Only a port may follow the bracket. Without this test "[::1].example" would pass as
        // "[::1]", since the rest is dropped.
        if (!rest.empty() && !rest.starts_with(':')) {
            return false;
        }
    } else if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
        // "localhost:6061" becomes "localhost". An IPv6 address without brackets, such as "::1",
        // is cut at its first colon to an empty name and so refused below.
        name = name.substr(0, colon);
    }
    // Host names are case-insensitive; the header may carry "LocalHost".
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower == "localhost" || lower == "127.0.0.1" || lower == "[::1]";
}

bool BearerTokenMatches(std::string_view authorization, std::string_view token) {
    constexpr std::string_view scheme = "Bearer ";
    // An empty token matches nothing, so a caller that wants no check must skip the call, as
    // page() does. The size test also keeps the later substr from throwing on a header shorter
    // than the scheme.
    if (token.empty() || authorization.size() < scheme.size() ||
        !utils::EqualFoldAscii(authorization.substr(0, scheme.size()), scheme)) {
        return false;
    }
    std::string_view given = authorization.substr(scheme.size());
    while (!given.empty() && given.front() == ' ') {
        given.remove_prefix(1);
    }
    // A wrong length is noted, not returned at once. The loop then runs token.size() times
    // whatever was given, and since bits are only ever added, a text that starts with the token
    // but goes on is still refused.
    unsigned difference = given.size() == token.size() ? 0 : 1;
    for (size_t i = 0; i < token.size(); ++i) {
        const char other = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(token[i] ^ other);
    }
    return difference == 0;
}

DiagnosticsServer::DiagnosticsServer() : DiagnosticsServer(DiagnosticsAccess{}) {}

// The handler keeps `this`, so the server must stay at one address while the listener exists.
// Uptime counts from this construction, not from Start.
DiagnosticsServer::DiagnosticsServer(DiagnosticsAccess access)
    : access_(std::move(access)),
      listener_(std::make_unique<PageListener>([this](const PageRequest& request) { return page(request); })),
      startedAt_(std::chrono::steady_clock::now()) {}

// Destroying a std::thread that is still joinable ends the process, so the thread is joined before
// the members go.
DiagnosticsServer::~DiagnosticsServer() {
    Stop();
}

namespace {

// A body made once for the life of the process, shared by every answer that carries it.
PageBody fixedBody(std::string text) {
    return std::make_shared<const std::string>(std::move(text));
}

}  // namespace

PageBody DiagnosticsServer::rendered(const std::string& path, const std::function<std::string()>& render) const {
    const Clock::time_point now = Clock::now();
    // The first request for a path creates an entry with a null body, which fails the test below
    // and is rendered. page() passes only two fixed paths, so the map cannot grow with what
    // clients ask for.
    Rendering& last = renderings_[path];
    // Shared only while a connection still sends it: a scrape that comes after the last one ended gets
    // figures of its own moment.
    if (last.body && last.body.use_count() > 1 && now - last.at < PageReuse) {
        // The map holds one reference itself, so a count above one means someone else still has
        // the body. Age runs from the rendering and reuse does not renew it: a body made at 10.0 s
        // is shared at 10.9 s but not at 11.0 s.
        return last.body;
    }
    // This drops only the map's reference to the old text; a connection still sending it keeps it
    // alive.
    last.body = std::make_shared<const std::string>(render());
    last.at = now;
    return last.body;
}

PageReply DiagnosticsServer::page(const PageRequest& request) const {
    static const PageBody unauthorized = fixedBody("unauthorized: a bearer token is required\n");
    static const PageBody forbidden = fixedBody("forbidden: this page answers to localhost only\n");
    static const PageBody notFound = fixedBody("not found\n");
    // The token comes before everything else, so a caller without it gets 401 for known and
    // unknown paths alike.
    if (!access_.bearerToken.empty() && !BearerTokenMatches(request.authorization, access_.bearerToken)) {
        return {401, "text/plain; charset=utf-8", unauthorized};
    }
    if (access_.loopbackHostsOnly && !DiagnosticsHostAllowed(request.host)) {
        return {403, "text/plain; charset=utf-8", forbidden};
    }
    if (request.path == "/") {
        static const PageBody index =
            fixedBody(fmt::format("<!doctype html><html><head><meta charset=\"utf-8\">"
                                  "<title>{0} diagnostics</title></head><body>"
                                  "<h1>{0} {1} (build {2})</h1><ul>"
                                  "<li><a href=\"/vars\">/vars</a>: process and registry figures, JSON</li>"
                                  "<li><a href=\"/metrics\">/metrics</a>: the same for Prometheus</li>"
                                  "</ul></body></html>\n",
                                  Name, Version, BuildNumber));
        return {200, "text/html; charset=utf-8", index};
    }
    if (request.path == "/vars") {
        return {200, "application/json", rendered(request.path, [this] { return vars(); })};
    }
    if (request.path == "/metrics") {
        return {200, "text/plain; version=0.0.4; charset=utf-8", rendered(request.path, [this] { return metrics(); })};
    }
    return {404, "text/plain; charset=utf-8", notFound};
}

std::string DiagnosticsServer::vars() const {
    const ProcessFigures process = ReadProcessFigures(startedAt_);
    const RegistryCounts registry = countRegistry();
    // Doubled braces are fmt's way to write a literal brace. The registry counts are read after
    // the process figures, so the two sets are a moment apart.
    return fmt::format(
        "{{\"name\":\"{}\",\"version\":\"{}\",\"build\":{},"
        "\"uptime_seconds\":{:.3f},\"threads\":{},\"resident_bytes\":{},"
        "\"groups\":{},\"peers\":{},\"active_peers\":{},\"online_peers\":{}}}\n",
        Name, Version, BuildNumber, process.uptimeSeconds, process.threads, process.residentBytes, registry.groups,
        registry.peers, registry.activePeers, registry.onlinePeers);
}

std::string DiagnosticsServer::metrics() const {
    const ProcessFigures process = ReadProcessFigures(startedAt_);
    const FleetFigures fleet = ReadFleetFigures();
    std::string body;
    // Appends a whole family with one sample: a value of 12 for "process_threads" ends in the line
    // "process_threads 12".
    auto gauge = [&body](std::string_view name, std::string_view help, auto value) {
        body += fmt::format("# HELP {0} {1}\n# TYPE {0} gauge\n{0} {2}\n", name, help, value);
    };
    // The value is a constant 1 because the information is in the labels.
    body += fmt::format(
        "# HELP stakeboard_build_info Version of the running console.\n"
        "# TYPE stakeboard_build_info gauge\n"
        "stakeboard_build_info{{version=\"{}\",build=\"{}\"}} 1\n",
        Version, BuildNumber);
    gauge("process_uptime_seconds", "Seconds since the console started.", process.uptimeSeconds);
    gauge("process_threads", "Threads of the console process.", process.threads);
    gauge("process_resident_memory_bytes", "Resident memory of the console process.", process.residentBytes);
    AppendFleetMetrics(fleet, body);
    return body;
}

Status DiagnosticsServer::Listen(std::string_view host, int port) {
    address_ = fmt::format("{}:{}", host, port);
    return listener_->Listen(host, port);
}

// Call it once per run, since assigning over a thread that is still joinable ends the process.
// `onFailure` may be empty. It must not call Stop() or destroy the server, because the serving
// thread would then try to join itself.
void DiagnosticsServer::Start(std::function<void(const std::string&)> onFailure) {
    thread_ = std::thread([this, onFailure = std::move(onFailure)] {
        const Status served = listener_->Serve();
        // Serve returns without an error only after Stop(); anything else is a broken listener.
        if (!served && onFailure) {
            onFailure(served.error().message);
        }
    });
}

void DiagnosticsServer::Stop() {
    // The listener is stopped first so that Serve returns; otherwise the join would wait for it.
    // The joinable test lets Stop run twice or without Start.
    listener_->Stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace stakeboard::app
