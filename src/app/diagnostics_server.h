#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/error.h"

namespace stakeboard::app {

class PageListener;
struct PageReply;
struct PageRequest;

inline constexpr std::string_view DiagnosticsHost = "127.0.0.1";
inline constexpr int DiagnosticsPort = 6061;

// Whether a request's Host header names this machine's loopback: localhost, 127.0.0.1 or [::1], with or
// without a port. Anything else may be a page of another site that a rebound DNS name points here.
bool DiagnosticsHostAllowed(std::string_view host);

// Whether an Authorization header carries `token` as a bearer token ("Bearer <token>", the scheme in any
// case). Compares in time that does not depend on where the texts differ.
bool BearerTokenMatches(std::string_view authorization, std::string_view token);

// Who may read the pages.
struct DiagnosticsAccess {
    // The Host check of DiagnosticsHostAllowed (403 otherwise): on for a listener on loopback; off for one
    // on another address (the headless exporter), which scrapers reach by any name and the token guards.
    bool loopbackHostsOnly = true;
    // When not empty, a request without "Authorization: Bearer <token>" is answered 401 and nothing more.
    // The token is never written to a page or a log.
    std::string bearerToken;
};

// The console's runtime pages on loopback: an index, the process's figures as JSON ("/vars") and as
// Prometheus text ("/metrics", with each peer's figures under its group and name: app/fleet_metrics.h).
// The pages never show a peer's endpoint or credentials. Served by a PageListener (app/page_listener.h):
// GET only, a head of at most 8 KiB, a deadline per request and a cap on open connections, so no local
// process or web page can starve it or make it grow.
class DiagnosticsServer {
public:
    DiagnosticsServer();
    explicit DiagnosticsServer(DiagnosticsAccess access);
    ~DiagnosticsServer();
    DiagnosticsServer(const DiagnosticsServer&) = delete;
    DiagnosticsServer& operator=(const DiagnosticsServer&) = delete;

    // Binds and listens on host:port; a taken port is an error ("listen tcp 127.0.0.1:6061: bind: ...").
    Status Listen(std::string_view host, int port);

    // Serves on a background thread, which also builds the pages. `onFailure` runs there if serving ends
    // with an error before `Stop`.
    void Start(std::function<void(const std::string&)> onFailure);

    void Stop();

    // How long a rendered page may be given to a new request while earlier ones still send it.
    static constexpr std::chrono::seconds PageReuse{1};

private:
    using Clock = std::chrono::steady_clock;
    struct Rendering {
        Clock::time_point at;
        std::shared_ptr<const std::string> body;
    };

    // On the serving thread only (the listener's handler), as everything below.
    PageReply page(const PageRequest& request) const;
    // The page at `path`: the one still being sent to another connection when it is recent, so that a
    // crowd of slow readers holds one copy, not one each; otherwise `render()` anew.
    std::shared_ptr<const std::string> rendered(const std::string& path,
                                                const std::function<std::string()>& render) const;
    std::string vars() const;
    std::string metrics() const;

    DiagnosticsAccess access_;
    std::unique_ptr<PageListener> listener_;
    std::chrono::steady_clock::time_point startedAt_;
    std::string address_;
    std::thread thread_;
    mutable std::map<std::string, Rendering> renderings_;  // by path
};

}  // namespace stakeboard::app
