/*
 * Provides loopback servers for a client under test, on ports the kernel picks. FakeNode records
 * each POST and copies the current reply under mutex_, then runs that copy, so a test may change
 * the reply or read the records while the server thread works. RawServer gives each accepted
 * socket to a behaviour on its own thread, and its destructor wakes and joins those threads before
 * closing the sockets.
 */
#include "support/fake_node.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>

namespace stakeboard::test {

FakeNode::FakeNode() {
    reply_ = [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"code\":2000}", "application/json");
    };
    server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
        Reply reply;
        {
            std::lock_guard lock(mutex_);
            RecordedRequest recorded{req.method, req.path, {}, req.body, req.remote_port};
            for (const auto& [name, value] : req.headers) {
                // httplib adds these four entries itself; the client did not send them.
                if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
                    recorded.headers.emplace_back(name, value);
                }
            }
            requests_.push_back(std::move(recorded));
            // Three requests over one kept-open connection add three records but a single port.
            remotePorts_.insert(req.remote_port);
            reply = reply_;
        }
        // Runs outside the lock: a slow reply would otherwise hold up other requests, and one that
        // calls requests() would deadlock.
        reply(req, res);
    });
    server_.set_keep_alive_max_count(100000);  // a node keeps a polling client's connection open
    server_.set_keep_alive_timeout(1);         // and stopping waits for idle connections that long
    server_.set_tcp_nodelay(true);
    // Binding before the thread starts makes the port known when the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Without this wait, a short-lived FakeNode could call stop() before the loop runs, when it
    // has no effect, and the join would hang.
    while (!server_.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FakeNode::~FakeNode() {
    server_.stop();
    thread_.join();
}

void FakeNode::setReply(Reply reply) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

void FakeNode::setBody(std::string body) {
    setReply([body = std::move(body)](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/json");
    });
}

std::vector<RecordedRequest> FakeNode::requests() const {
    // The copy is made under the lock, so the caller gets a snapshot that later requests do not
    // change.
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t FakeNode::connectionCount() const {
    std::lock_guard lock(mutex_);
    return remotePorts_.size();
}

RawServer::RawServer(Behaviour behaviour) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which asks the kernel for a free one; getsockname then reads the choice
    // back.
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    ::listen(listenFd_, 64);
    socklen_t length = sizeof sin;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&sin), &length);
    port_ = ntohs(sin.sin_port);
    acceptor_ = std::thread([this, behaviour = std::move(behaviour)] {
        for (;;) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                return;  // the listening socket was shut down
            }
            std::lock_guard lock(mutex_);
            connectionFds_.push_back(fd);
            // Each thread holds its own copy of the behaviour, so state captured by value is not
            // shared between connections.
            connections_.emplace_back([this, fd, behaviour] { behaviour(fd, stopping_); });
        }
    });
}

RawServer::~RawServer() {
    // Set before any socket is shut down, so a behaviour woken by the shutdown already sees it.
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    // Once the acceptor has ended, no connection can be added behind the loops below.
    acceptor_.join();
    ::close(listenFd_);
    std::lock_guard lock(mutex_);
    for (int fd : connectionFds_) {
        ::shutdown(fd, SHUT_RDWR);
    }
    // A behaviour must return once its socket is shut down or stopping is set. Descriptors are
    // closed only after the joins, so their numbers cannot be reused under a running behaviour.
    for (auto& connection : connections_) {
        connection.join();
    }
    for (int fd : connectionFds_) {
        ::close(fd);
    }
}

int UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    socklen_t length = sizeof sin;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &length);
    ::close(fd);
    // The socket never listened, so a connection to this port is refused unless another process
    // takes it.
    return ntohs(sin.sin_port);
}

}  // namespace stakeboard::test
