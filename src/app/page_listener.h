#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <map>

#include "core/error.h"

// A small HTTP/1.1 listener for read-only pages, built to hold against any local process or web page:
// one thread, one epoll set, non-blocking sockets. It reads a request head of at most MaxHeadBytes, never
// a body; answers GET only (405 to anything else); closes every connection after its answer; and gives
// each connection a deadline. At its cap of open connections, a new one takes the place of the oldest,
// so idle connections can never keep a real request out. Memory stays within a few kilobytes per
// connection, whatever the client sends.
namespace stakeboard::app {

struct PageRequest {
    std::string path;           // the target without its query
    std::string host;           // the Host header, "" when there is none
    std::string authorization;  // the Authorization header, "" when there is none
};

struct PageReply {
    int status = 200;
    std::string contentType;
    std::string body;
};

// Reads a request head (request line and headers, without the blank line that ends it) into `request`:
// 200 when it makes a request, 400 when it does not (no "METHOD /target HTTP/1.x" line, a header without a
// colon, two Host or two Authorization headers). Pure; the listener's only reader of outside bytes.
int ParsePageHead(std::string_view head, PageRequest& request);

class PageListener {
public:
    using Handler = std::function<PageReply(const PageRequest&)>;

    static constexpr size_t MaxHeadBytes = 8 * 1024;
    static constexpr size_t MaxConnections = 64;
    // From accept to the answer's last byte; then the connection is closed, however far it got.
    static constexpr std::chrono::seconds RequestDeadline{5};

    explicit PageListener(Handler handler);
    ~PageListener();
    PageListener(const PageListener&) = delete;
    PageListener& operator=(const PageListener&) = delete;

    // Binds and listens on host:port (an IPv4 address); a taken port is an error
    // ("listen tcp 127.0.0.1:6061: bind: Address already in use").
    Status Listen(std::string_view host, int port);

    // Serves on the calling thread until Stop; an error if waiting on the sockets fails.
    Status Serve();

    // From any thread: Serve returns soon after.
    void Stop();

private:
    struct Connection;

    void accept();
    void onEvent(Connection& connection, uint32_t events);
    void readHead(Connection& connection);
    void answer(Connection& connection, const PageReply& reply);
    void write(Connection& connection);
    void drain(Connection& connection);
    void close(uint64_t id);
    void expire(std::chrono::steady_clock::time_point now);

    Handler handler_;
    std::string address_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    uint64_t nextId_ = 0;
    std::map<uint64_t, std::unique_ptr<Connection>> connections_;  // by id: oldest first
};

}  // namespace stakeboard::app
