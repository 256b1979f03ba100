#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <map>
#include <optional>
#include <unordered_map>

#include "core/error.h"

// A small HTTP/1.1 listener for read-only pages, built to hold against any local process or web page:
// one thread, one epoll set, non-blocking sockets. It reads a request head of at most MaxHeadBytes, never
// a body; answers GET only (405 to anything else); closes every connection after its answer; and gives
// each connection a deadline. At its cap of open connections, or at the cap of one source address, a new
// connection takes the place of another, chosen in this order: one answered with a refusal (no token, a
// bad request), then one that has not sent a whole request yet (read once more first, in case it has),
// and only then one that sent a whole valid request; the oldest first within each. So neither idle
// connections nor a churn of connects from hosts without the token can keep a real request out or cut
// one short. A source holds at most a quarter of the connections. Memory stays within a few kilobytes per
// connection whatever the client sends: a page's body is shared by every connection that sends it. Out of
// descriptors, accepting pauses (until a connection closes, or a moment) instead of retrying in a loop.
namespace stakeboard::app {

struct PageRequest {
    std::string path;           // the target without its query
    std::string host;           // the Host header, "" when there is none
    std::string authorization;  // the Authorization header, "" when there is none
};

// A page's body is held once, however many connections are still sending it.
using PageBody = std::shared_ptr<const std::string>;

struct PageReply {
    PageReply() = default;
    PageReply(int code, std::string type, std::string text)
        : status(code), contentType(std::move(type)), body(std::make_shared<const std::string>(std::move(text))) {}
    PageReply(int code, std::string type, PageBody shared)
        : status(code), contentType(std::move(type)), body(std::move(shared)) {}

    int status = 200;
    std::string contentType;
    PageBody body;  // never null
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
    // One source address (an IPv4 host) holds at most a quarter: three others always find room.
    static constexpr size_t MaxConnectionsPerSource = MaxConnections / 4;
    // Out of descriptors, accepting rests this long unless a connection closes sooner.
    static constexpr std::chrono::milliseconds AcceptPause{250};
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
    // Makes room for one more connection from `source` (a host in network order), when either cap is met.
    void makeRoom(uint32_t source);
    // The connection to give way, among those of `source` or (nullopt) all: see the class comment.
    std::optional<uint64_t> victim(std::optional<uint32_t> source) const;
    void pauseAccepting(std::chrono::steady_clock::time_point now);
    void resumeAccepting();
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
    std::unordered_map<uint32_t, size_t> perSource_;               // open connections by source address
    bool acceptPaused_ = false;
    std::chrono::steady_clock::time_point acceptResumes_;
};

}  // namespace stakeboard::app
