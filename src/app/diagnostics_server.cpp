#include "app/diagnostics_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>

#include <fmt/format.h>
#include <httplib.h>

#include "app/app_metadata.h"
#include "app/fleet_metrics.h"
#include "app/process_figures.h"
#include "core/registry.h"

namespace stakeboard::app {

namespace {

struct RegistryCounts {
    size_t groups = 0;
    size_t peers = 0;
    size_t activePeers = 0;
    size_t onlinePeers = 0;
};

RegistryCounts countRegistry() {
    std::lock_guard lock(registryLock);
    RegistryCounts counts;
    counts.groups = nodeManagement.PeerGroup.size();
    counts.peers = nodeManagement.PeerList.size();
    for (const auto& peer : nodeManagement.PeerList) {
        counts.activePeers += peer->Actived ? 1 : 0;
        counts.onlinePeers += peer->PeerData->Online ? 1 : 0;
    }
    return counts;
}

// Repeats the bind that failed on a plain socket, to learn the system's reason for it.
std::string bindFailureText(std::string_view host, int port) {
    const std::string address = fmt::format("{}:{}", host, port);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return fmt::format("listen tcp {}: socket: {}", address, std::generic_category().message(errno));
    }
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    std::string text;
    if (::inet_pton(AF_INET, std::string(host).c_str(), &sin.sin_addr) != 1) {
        text = fmt::format("listen tcp {}: invalid address", address);
    } else if (::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
        text = fmt::format("listen tcp {}: bind: {}", address, std::generic_category().message(errno));
    } else if (::listen(fd, 1) != 0) {
        text = fmt::format("listen tcp {}: listen: {}", address, std::generic_category().message(errno));
    } else {
        text = fmt::format("listen tcp {}: cannot listen", address);
    }
    ::close(fd);
    return text;
}

}  // namespace

bool DiagnosticsHostAllowed(std::string_view host) {
    std::string_view name = host;
    if (name.starts_with('[')) {
        const size_t close = name.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        std::string_view rest = name.substr(close + 1);
        name = name.substr(0, close + 1);
        if (!rest.empty() && !rest.starts_with(':')) {
            return false;
        }
    } else if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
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

DiagnosticsServer::DiagnosticsServer()
    : server_(std::make_unique<httplib::Server>()), startedAt_(std::chrono::steady_clock::now()) {
    // Two handlers are plenty for an operator's curl or a scraper.
    server_->new_task_queue = [] { return new httplib::ThreadPool(2); };
    // One request per connection and short waits, so that stopping never waits long on an idle client.
    server_->set_keep_alive_max_count(1);
    server_->set_read_timeout(1, 0);
    server_->set_write_timeout(1, 0);
    // cpp-httplib sets SO_REUSEPORT by default, which would let a second copy share the port.
    server_->set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    route();
}

DiagnosticsServer::~DiagnosticsServer() { Stop(); }

void DiagnosticsServer::route() {
    server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (DiagnosticsHostAllowed(req.get_header_value("Host"))) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        res.status = 403;
        res.set_content("forbidden: this page answers to localhost only\n", "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
    });

    server_->Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(fmt::format("<!doctype html><html><head><meta charset=\"utf-8\">"
                                    "<title>{0} diagnostics</title></head><body>"
                                    "<h1>{0} {1} (build {2})</h1><ul>"
                                    "<li><a href=\"/vars\">/vars</a>: process and registry figures, JSON</li>"
                                    "<li><a href=\"/metrics\">/metrics</a>: the same for Prometheus</li>"
                                    "</ul></body></html>\n",
                                    Name, Version, BuildNumber),
                        "text/html; charset=utf-8");
    });

    server_->Get("/vars", [this](const httplib::Request&, httplib::Response& res) {
        const ProcessFigures process = ReadProcessFigures(startedAt_);
        const RegistryCounts registry = countRegistry();
        res.set_content(fmt::format("{{\"name\":\"{}\",\"version\":\"{}\",\"build\":{},"
                                    "\"uptime_seconds\":{:.3f},\"threads\":{},\"resident_bytes\":{},"
                                    "\"groups\":{},\"peers\":{},\"active_peers\":{},\"online_peers\":{}}}\n",
                                    Name, Version, BuildNumber, process.uptimeSeconds, process.threads,
                                    process.residentBytes, registry.groups, registry.peers,
                                    registry.activePeers, registry.onlinePeers),
                        "application/json");
    });

    server_->Get("/metrics", [this](const httplib::Request&, httplib::Response& res) {
        const ProcessFigures process = ReadProcessFigures(startedAt_);
        const FleetFigures fleet = ReadFleetFigures();
        std::string body;
        auto gauge = [&body](std::string_view name, std::string_view help, auto value) {
            body += fmt::format("# HELP {0} {1}\n# TYPE {0} gauge\n{0} {2}\n", name, help, value);
        };
        body += fmt::format("# HELP stakeboard_build_info Version of the running console.\n"
                            "# TYPE stakeboard_build_info gauge\n"
                            "stakeboard_build_info{{version=\"{}\",build=\"{}\"}} 1\n",
                            Version, BuildNumber);
        gauge("process_uptime_seconds", "Seconds since the console started.", process.uptimeSeconds);
        gauge("process_threads", "Threads of the console process.", process.threads);
        gauge("process_resident_memory_bytes", "Resident memory of the console process.",
              process.residentBytes);
        AppendFleetMetrics(fleet, body);
        res.set_content(body, "text/plain; version=0.0.4; charset=utf-8");
    });
}

Status DiagnosticsServer::Listen(std::string_view host, int port) {
    address_ = fmt::format("{}:{}", host, port);
    if (!server_->bind_to_port(std::string(host), port)) {
        return Fail(bindFailureText(host, port));
    }
    return {};
}

void DiagnosticsServer::Start(std::function<void(const std::string&)> onFailure) {
    thread_ = std::thread([this, onFailure = std::move(onFailure)] {
        const bool ended = server_->listen_after_bind();
        // listen_after_bind returns true only after Stop(); anything else is a broken listener.
        if (!ended && onFailure) {
            onFailure(fmt::format("listen tcp {}: the diagnostics listener stopped", address_));
        }
    });
}

void DiagnosticsServer::Stop() {
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace stakeboard::app
