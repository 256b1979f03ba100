#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace stakeboard::test {

// What a fake node saw of one request.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;  // names as sent, in no particular order
    std::string body;
    int remotePort = 0;
};

// An HTTP server on 127.0.0.1 standing in for a node. It records every request and answers with `reply`
// (by default {"code":2000}).
class FakeNode {
public:
    using Reply = std::function<void(const httplib::Request&, httplib::Response&)>;

    FakeNode();
    ~FakeNode();
    FakeNode(const FakeNode&) = delete;
    FakeNode& operator=(const FakeNode&) = delete;

    int port() const { return port_; }
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(port_); }

    void setReply(Reply reply);
    // Answers 200 with this body.
    void setBody(std::string body);

    std::vector<RecordedRequest> requests() const;
    // Distinct client ports seen: how many connections the client opened.
    size_t connectionCount() const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    Reply reply_;
    std::vector<RecordedRequest> requests_;
    std::set<int> remotePorts_;
};

// A TCP server on 127.0.0.1 that runs `behaviour` on every accepted connection, for replies no HTTP server
// would give: silence, a trickle, an endless body.
class RawServer {
public:
    using Behaviour = std::function<void(int fd, const std::atomic<bool>& stopping)>;

    explicit RawServer(Behaviour behaviour);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return port_; }
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<int> connectionFds_;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
int UnusedPort();

}  // namespace stakeboard::test
