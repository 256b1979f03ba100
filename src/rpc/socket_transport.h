#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/utils/endpoint.h"
#include "rpc/event_transport.h"
#include "rpc/records.h"

struct ssl_ctx_st;

namespace stakeboard::rpc {

class MultiTransport;
class TlsCheck;

// Carries the status poller's calls on one thread: plain non-blocking sockets on an epoll loop, with an
// HTTP/1.1 connection kept open per node between calls, so a poll of a known node costs one send and one
// receive. Everything else about a call follows `Post`: the same request, the same 6-second limit for the
// whole exchange, the same reading of the reply. A call's time on the wire runs from the first byte of its
// request written to the kernel's receipt of the last byte of its reply, so that a reply waiting in its
// socket while the loop serves others does not count. Endpoints that are not an IPv4 address (host names,
// IPv6, texts that are no endpoint at all) go through a MultiTransport instead, started the first time one
// is needed.
//
// An "https://" IPv4 endpoint is reached over TLS 1.2+ with OpenSSL on the same loop: non-blocking
// SSL_do_handshake, SSL_write and SSL_read driven by the socket's readiness, the certificate checked in the
// handshake's verify step under the call's pin (rpc/tls_check.h), so a refused certificate ends the
// connection before a byte of the request (and its credentials) is written. Never plain text to such an
// endpoint. Its connections are kept like plain ones, so the handshake is paid once per connection; a kept
// connection carries only calls under the pin it was verified with. Its time on the wire ends when the
// reply's last bytes are read from OpenSSL (the kernel's receipt time is not seen through it). Credentials holding a
// control character are refused before anything is sent (CheckCredentials).
//
// Open connections are bounded by a budget of descriptors (by default the soft open-file limit less the
// reserve of core/open_files.h). A call that finds the budget spent, or the process out of descriptors,
// takes the place of the connection that has rested longest; when every connection carries a call it
// waits for one to end, and its 6 seconds start when it gets its connection. A fleet larger than the
// budget is thus polled in turns, more slowly, and never reported offline for want of a descriptor. The
// MultiTransport's connections count in the same budget: the two share it in proportion to their endpoints.
class SocketTransport : public EventTransport {
public:
    explicit SocketTransport(size_t connectionBudget = DefaultConnectionBudget());
    // Calls still in flight end with an error before the destructor returns.
    ~SocketTransport();

    static size_t DefaultConnectionBudget();

    // The most connections open at once so far. Any thread.
    size_t PeakConnections() const { return peakConnections_.load(); }

private:
    using Clock = std::chrono::steady_clock;

    struct Target;
    struct Call;
    struct Connection;
    struct Deadline {
        Clock::time_point at;
        uint64_t connection;
        uint64_t call;
    };

    void loop();
    void startQueued();
    void start(RpcCall rpc, OutcomeDone done);
    // Gives the call back when no descriptor can be had until another connection ends.
    std::optional<Call> dispatch(Call call, const Target& target, bool freshConnection);
    void startParked();
    bool evictOldestIdle();
    const Target& targetFor(const std::string& endpoint);
    // Divides the budget between this transport and the fallback, by their endpoints seen so far.
    void shareBudget();
    Connection* takeIdle(const std::string& endpoint);
    // Nothing, with `error` set, when the connection cannot be made; `exhausted` tells a process out of
    // descriptors.
    Connection* open(const std::string& endpoint, const Target& target, const std::string& pin, std::string& error,
                     bool& exhausted);
    void watch(Connection& connection, uint32_t events);
    void handshake(Connection& connection);
    void send(Connection& connection);
    void receive(Connection& connection);
    // Hands the `count` bytes read into readBuffer_ to the reply reader; false once that ended the call.
    bool takeBytes(Connection& connection, size_t count);
    // The node closed the stream: the reply ends there, or the call fails when nothing came.
    void endOfStream(Connection& connection);
    void onEvent(Connection& connection, uint32_t events);
    void fail(Connection& connection, const Text& error, bool retryOnFresh);
    void complete(Connection& connection, const std::optional<Text>& error);
    // Reads what a resting TLS connection received; false when it must be closed.
    bool drainIdle(Connection& connection);
    // The TLS client context with the system's CA store (`systemStore`) or without (pinned connections), made
    // on the first call that needs it; null when OpenSSL cannot make one.
    ssl_ctx_st* tlsContext(bool systemStore);
    void release(Connection& connection);
    void close(Connection& connection);
    void expireDeadlines(Clock::time_point now);
    void closeIdleConnections(Clock::time_point now);
    // The list of resting connections, oldest first, threaded through the connections themselves.
    void linkIdle(Connection& connection);
    void unlinkIdle(Connection& connection);
    // Adds a call's deadline: at the end of the queue, as nearly always (every call has the same limit, set
    // when it gets its connection); in its place otherwise (a call made again keeps its first deadline).
    void addDeadline(const Deadline& deadline);
    int waitMs(Clock::time_point now);
    void abortAll();

    std::unordered_map<std::string, Target> targets_;
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections_;
    std::unordered_map<std::string, std::vector<Connection*>> idle_;
    // Every resting connection, oldest first: a connection joins at the newest end when it comes to rest and
    // leaves from anywhere in O(1), so no allocation or tree step per call (a std::set of them cost both).
    Connection* oldestIdle_ = nullptr;
    Connection* newestIdle_ = nullptr;
    std::deque<Call> parked_;  // calls waiting for a descriptor, in the order they came
    // Calls submitted from other threads and not started yet, in the order they came (startQueued).
    std::deque<std::pair<RpcCall, OutcomeDone>> fresh_;
    size_t budget_;  // this transport's share of the budget
    const size_t totalBudget_;
    size_t fallbackBudget_ = 0;
    size_t directEndpoints_ = 0;
    size_t fallbackEndpoints_ = 0;
    std::atomic<size_t> peakConnections_{0};
    // The calls' deadlines, earliest first: a queue with O(1) ends instead of a heap of log(n) steps per call
    // (at 22,000 calls a second the 6-second limit keeps ~130,000 of them). Entries of calls that ended are
    // dropped as they come to the front.
    std::deque<Deadline> deadlines_;
    uint64_t nextConnection_ = 0;
    uint64_t nextCall_ = 0;
    Clock::time_point lastIdleCheck_;
    std::vector<char> readBuffer_;
    std::unique_ptr<MultiTransport> fallback_;
    ssl_ctx_st* tlsContexts_[2] = {nullptr, nullptr};  // without and with the system store; loop thread only
};

}  // namespace stakeboard::rpc
