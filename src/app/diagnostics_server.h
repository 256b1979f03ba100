#pragma once

#include <chrono>
#include <functional>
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

// The console's runtime pages on loopback: an index, the process's figures as JSON ("/vars") and as
// Prometheus text ("/metrics", with each peer's figures under its group and name: app/fleet_metrics.h).
// The pages never show a peer's endpoint or credentials. Served by a PageListener (app/page_listener.h):
// GET only, a head of at most 8 KiB, a deadline per request and a cap on open connections, so no local
// process or web page can starve it or make it grow.
class DiagnosticsServer {
public:
    DiagnosticsServer();
    ~DiagnosticsServer();
    DiagnosticsServer(const DiagnosticsServer&) = delete;
    DiagnosticsServer& operator=(const DiagnosticsServer&) = delete;

    // Binds and listens on host:port; a taken port is an error ("listen tcp 127.0.0.1:6061: bind: ...").
    Status Listen(std::string_view host, int port);

    // Serves on a background thread, which also builds the pages. `onFailure` runs there if serving ends
    // with an error before `Stop`.
    void Start(std::function<void(const std::string&)> onFailure);

    void Stop();

private:
    PageReply page(const PageRequest& request) const;
    std::string metrics() const;

    std::unique_ptr<PageListener> listener_;
    std::chrono::steady_clock::time_point startedAt_;
    std::string address_;
    std::thread thread_;
};

}  // namespace stakeboard::app
