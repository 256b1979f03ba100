#include "rpc/socket_transport.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "core/open_files.h"
#include "core/utils/endpoint.h"
#include "rpc/http_reply_reader.h"
#include "rpc/multi_transport.h"
#include "rpc/tls_check.h"
#include "rpc/wire_format.h"

namespace stakeboard::rpc {

namespace {

using namespace std::chrono_literals;

// Open connections kept per node beyond the calls in flight; the poller needs one.
constexpr size_t MaxIdlePerEndpoint = 4;
// A connection unused this long is closed (libcurl keeps its own for up to 118 s).
constexpr auto IdleLimit = 60s;
// Fresh calls started per pass of the loop, between its reads of up to 256 ready sockets (startQueued).
constexpr size_t FreshCallsPerPass = 64;

constexpr size_t ReadBufferBytes = 64 * 1024;

std::string errnoText(int error) {
    return std::strerror(error);
}

int64_t wallNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// When the kernel received the last bytes a recvmsg returned (SO_TIMESTAMPNS), or now when it did not say.
int64_t arrivalNanoseconds(msghdr& message) {
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr; part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_TIMESTAMPNS) {
            timespec at{};
            std::memcpy(&at, CMSG_DATA(part), sizeof at);
            return int64_t{at.tv_sec} * 1'000'000'000 + at.tv_nsec;
        }
    }
    return wallNanoseconds();
}

// Where a kept connection may be taken again: its endpoint, and for TLS the pin it was verified under.
std::string poolKey(const RpcCall& call) {
    return call.tlsPin.empty() ? call.endpoint : call.endpoint + '\n' + call.tlsPin;
}

}  // namespace

// Where an endpoint's calls go: straight to an address, or through the fallback.
struct SocketTransport::Target {
    bool direct = false;
    sockaddr_in address{};
    std::string host;  // the parsed address, "127.0.0.10" for "127.000.000.010:21000"
    unsigned port = 0;
    std::string hostHeader;              // "127.0.0.1:21000"; the port is left out when it is the scheme's own
    std::optional<utils::Endpoint> tls;  // the parsed endpoint, for an "https://" one
};

struct SocketTransport::Call {
    RpcCall rpc;
    OutcomeDone done;
    Clock::time_point deadline;
    uint64_t id = 0;
    bool retried = false;
    // Wall-clock nanoseconds, as the kernel stamps what it receives: the first byte of the request written
    // (on the connection that carries it now), and the arrival of the reply's bytes read so far.
    std::optional<int64_t> firstWrite;
    int64_t lastArrival = 0;
};

struct SocketTransport::Connection {
    enum class Phase { Connecting, Handshaking, Sending, Waiting, Idle };

    uint64_t id = 0;
    int fd = -1;
    std::string endpoint;  // the pool key: the endpoint, with the pin for TLS
    const Target* target = nullptr;
    SSL* ssl = nullptr;               // for TLS, from the handshake on
    std::unique_ptr<TlsCheck> check;  // for TLS: alive until the connection closes
    bool certificateRefused = false;  // its handshake ended in the checks\' refusal
    Phase phase = Phase::Connecting;
    uint32_t watched = 0;  // the epoll events asked for
    bool reused = false;   // carried a call before the one in flight
    std::optional<Call> call;
    std::string out;
    size_t sent = 0;
    HttpReplyReader reader;
    Clock::time_point idleSince;
    // Neighbours in the transport's list of resting connections, while Idle.
    Connection* olderIdle = nullptr;
    Connection* newerIdle = nullptr;
};

const SocketTransport::Target& SocketTransport::targetFor(const std::string& endpoint) {
    if (auto known = targets_.find(endpoint); known != targets_.end()) {
        return known->second;
    }
    // Only the parsed address is ever connected to: zero-padded parts are decimal here, whatever a resolver
    // would make of the text. Host names and IPv6 go to the fallback, which connects to the parsed form too.
    Target target;
    const Result<utils::Endpoint> parsed = utils::ParseEndpoint(endpoint);
    if (parsed && parsed->kind == utils::Endpoint::Kind::IPv4) {
        target.direct = true;
        target.host = parsed->host;
        target.port = parsed->port;
        target.hostHeader = parsed->HostHeader();
        if (parsed->tls) {
            target.tls = *parsed;
        }
        target.address.sin_family = AF_INET;
        target.address.sin_port = htons(parsed->port);
        std::memcpy(&target.address.sin_addr, parsed->ipv4.data(), parsed->ipv4.size());
    }
    ++(target.direct ? directEndpoints_ : fallbackEndpoints_);
    const Target& added = targets_.emplace(endpoint, std::move(target)).first->second;
    shareBudget();
    return added;
}

void SocketTransport::shareBudget() {
    // Each path gets the budget in proportion to its endpoints, so the two together stay within it.
    const size_t endpoints = directEndpoints_ + fallbackEndpoints_;
    fallbackBudget_ = fallbackEndpoints_ == 0 ? 0 : std::max<size_t>(1, totalBudget_ * fallbackEndpoints_ / endpoints);
    budget_ = std::max<size_t>(1, totalBudget_ - std::min(fallbackBudget_, totalBudget_));
    if (fallback_) {
        fallback_->SetConnectionBudget(fallbackBudget_);
    }
}

size_t SocketTransport::DefaultConnectionBudget() {
    const uint64_t soft = CurrentOpenFileLimits().soft;
    const uint64_t budget = soft > 2 * OpenFileReserve ? soft - OpenFileReserve : soft / 2;
    return static_cast<size_t>(std::clamp<uint64_t>(budget, 1, 1u << 30));
}

SocketTransport::SocketTransport(size_t connectionBudget)
    : budget_(std::max<size_t>(1, connectionBudget)), totalBudget_(budget_), readBuffer_(ReadBufferBytes) {
    startLoop([this] { loop(); });
}

SocketTransport::~SocketTransport() {
    stopLoop();
    abortAll();
    // Its calls end here too; a follow-up they submit is refused, as this transport is stopping.
    fallback_.reset();
    for (ssl_ctx_st* context : tlsContexts_) {
        FreeClientContext(context);
    }
}

ssl_ctx_st* SocketTransport::tlsContext(bool systemStore) {
    ssl_ctx_st*& context = tlsContexts_[systemStore ? 1 : 0];
    if (context == nullptr) {
        context = NewClientContext(systemStore);
        if (context != nullptr) {
            // A node that closes without close_notify ends the reply as a plain one would: the reply reader's
            // framing, not the alert, tells a cut-off body.
            SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
            // Resting connections give their record buffers back: the console at 1,000 kept TLS connections
            // holds 63 MB rather than 72 MB (poller_bench --tls; 19 MB in plain text).
            SSL_CTX_set_mode(context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_RELEASE_BUFFERS);
        }
    }
    return context;
}

void SocketTransport::startQueued() {
    Submitted submitted = takeSubmitted();
    for (auto& [rpc, done] : submitted.followUps) {
        start(std::move(rpc), std::move(done));
    }
    // A follow-up ends a caller's work already begun; a fresh call begins more (on a first contact, a
    // connection as well). When more come than the loop can serve, as when a whole fleet is switched on
    // and every node is connected to for the first time, starting all fresh calls at once would leave the
    // replies to those begun before unread in their sockets while new connections are made, and every
    // caller would end late. Started a batch at a time between passes over the replies, the first come
    // end first. Those left wait in fresh_; while it is empty, as in the steady tick, a batch is started
    // straight from what was submitted, without passing through it.
    size_t started = 0;
    for (; started < FreshCallsPerPass && !fresh_.empty(); ++started) {
        auto [rpc, done] = std::move(fresh_.front());
        fresh_.pop_front();
        start(std::move(rpc), std::move(done));
    }
    for (auto& [rpc, done] : submitted.others) {
        if (started < FreshCallsPerPass && fresh_.empty()) {
            ++started;
            start(std::move(rpc), std::move(done));
        } else {
            fresh_.emplace_back(std::move(rpc), std::move(done));
        }
    }
}

void SocketTransport::start(RpcCall rpc, OutcomeDone done) {
    const Target& target = targetFor(rpc.endpoint);
    if (!target.direct) {
        if (!fallback_) {
            fallback_ = std::make_unique<MultiTransport>(MultiTransport::DefaultEndpointsPerShard, fallbackBudget_);
        }
        fallback_->SubmitRaw(std::move(rpc), std::move(done));
        return;
    }
    // Calls already waiting for a descriptor go first.
    Call call;
    call.rpc = std::move(rpc);
    call.done = std::move(done);
    call.deadline = Clock::now() + std::chrono::milliseconds(CallTimeoutMs);
    call.id = ++nextCall_;
    if (!parked_.empty()) {
        parked_.push_back(std::move(call));
        return;
    }
    if (std::optional<Call> waiting = dispatch(std::move(call), target, false)) {
        parked_.push_back(std::move(*waiting));
    }
}

void SocketTransport::startParked() {
    while (!parked_.empty()) {
        Call call = std::move(parked_.front());
        parked_.pop_front();
        call.deadline = Clock::now() + std::chrono::milliseconds(CallTimeoutMs);
        const Target& target = targetFor(call.rpc.endpoint);
        if (std::optional<Call> waiting = dispatch(std::move(call), target, false)) {
            parked_.push_front(std::move(*waiting));
            return;
        }
    }
}

bool SocketTransport::evictOldestIdle() {
    if (oldestIdle_ == nullptr) {
        return false;
    }
    close(*oldestIdle_);
    return true;
}

void SocketTransport::linkIdle(Connection& connection) {
    connection.olderIdle = newestIdle_;
    connection.newerIdle = nullptr;
    (newestIdle_ != nullptr ? newestIdle_->newerIdle : oldestIdle_) = &connection;
    newestIdle_ = &connection;
}

void SocketTransport::unlinkIdle(Connection& connection) {
    (connection.olderIdle != nullptr ? connection.olderIdle->newerIdle : oldestIdle_) = connection.newerIdle;
    (connection.newerIdle != nullptr ? connection.newerIdle->olderIdle : newestIdle_) = connection.olderIdle;
    connection.olderIdle = nullptr;
    connection.newerIdle = nullptr;
}

void SocketTransport::addDeadline(const Deadline& deadline) {
    if (deadlines_.empty() || !(deadline.at < deadlines_.back().at)) {
        deadlines_.push_back(deadline);
        return;
    }
    const auto place = std::upper_bound(deadlines_.begin(), deadlines_.end(), deadline.at,
                                        [](Clock::time_point at, const Deadline& other) { return at < other.at; });
    deadlines_.insert(place, deadline);
}

SocketTransport::Connection* SocketTransport::takeIdle(const std::string& endpoint) {
    auto idle = idle_.find(endpoint);
    if (idle == idle_.end() || idle->second.empty()) {
        return nullptr;
    }
    Connection* connection = idle->second.back();
    idle->second.pop_back();
    unlinkIdle(*connection);
    connection->reused = true;
    return connection;
}

SocketTransport::Connection* SocketTransport::open(const std::string& endpoint, const Target& target,
                                                   const std::string& pin, std::string& error, bool& exhausted) {
    exhausted = false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        exhausted = errno == EMFILE || errno == ENFILE;
        error = "Could not open a socket: " + errnoText(errno);
        return nullptr;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);  // arrival times, for the time on the wire
    auto connection = std::make_unique<Connection>();
    connection->id = ++nextConnection_;
    connection->fd = fd;
    connection->endpoint = endpoint;
    connection->target = &target;
    if (target.tls) {
        connection->check = std::make_unique<TlsCheck>(*target.tls, pin);
        ssl_ctx_st* context = tlsContext(connection->check->needsSystemStore());
        connection->ssl = context != nullptr ? SSL_new(context) : nullptr;
        if (connection->ssl == nullptr || SSL_set_fd(connection->ssl, fd) != 1 ||
            !connection->check->Attach(connection->ssl)) {
            error = connection->check->FailureText(TakeTlsError("SSL_new")).original();
            SSL_free(connection->ssl);
            ::close(fd);
            return nullptr;
        }
        SSL_set_connect_state(connection->ssl);
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target.address), sizeof target.address) == 0) {
        connection->phase = target.tls ? Connection::Phase::Handshaking : Connection::Phase::Sending;
    } else if (errno == EINPROGRESS) {
        connection->phase = Connection::Phase::Connecting;
    } else {
        error = fmt::format("Failed to connect to {} port {}: {}", target.host, target.port, errnoText(errno));
        SSL_free(connection->ssl);
        ::close(fd);
        return nullptr;
    }
    Connection* raw = connection.get();
    connections_.emplace(raw->id, std::move(connection));
    if (connections_.size() > peakConnections_.load(std::memory_order_relaxed)) {
        peakConnections_.store(connections_.size(), std::memory_order_relaxed);
    }
    watch(*raw, raw->phase == Connection::Phase::Connecting ? EPOLLOUT : EPOLLIN);
    return raw;
}

void SocketTransport::watch(Connection& connection, uint32_t events) {
    if (connection.watched == events) {
        return;
    }
    epoll_event event{};
    event.events = events;
    event.data.u64 = connection.id;
    ::epoll_ctl(epollFd(), connection.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, connection.fd, &event);
    connection.watched = events;
}

std::optional<SocketTransport::Call> SocketTransport::dispatch(Call call, const Target& target, bool freshConnection) {
    // A plain endpoint is its own key: no copy per call (the reference is not used once the call moves on).
    std::string tlsKey;
    const std::string& key = call.rpc.tlsPin.empty() ? call.rpc.endpoint : (tlsKey = poolKey(call.rpc));
    Connection* connection = freshConnection ? nullptr : takeIdle(key);
    if (connection == nullptr) {
        // Within the budget, a rested connection of another node makes room; with none, the call waits.
        if (connections_.size() >= budget_ && !evictOldestIdle()) {
            return call;
        }
        std::string error;
        bool exhausted = false;
        connection = open(key, target, call.rpc.tlsPin, error, exhausted);
        // The process is out of descriptors (the rest of the console holds more than its reserve).
        if (connection == nullptr && exhausted && evictOldestIdle()) {
            connection = open(key, target, call.rpc.tlsPin, error, exhausted);
        }
        if (connection == nullptr && exhausted && !connections_.empty()) {
            return call;  // a call in flight will give its descriptor back
        }
        if (connection == nullptr) {
            HttpOutcome outcome;
            outcome.kind = HttpOutcome::Kind::NoStatus;
            outcome.error = std::move(error);
            call.done(std::move(outcome), OnWire{0});
            return std::nullopt;
        }
    }
    if (connection->phase == Connection::Phase::Idle) {
        connection->phase = Connection::Phase::Sending;
    }
    std::string& out = connection->out;
    out.clear();
    out.append("POST /rpc HTTP/1.1\r\nHost: ").append(connection->target->hostHeader);
    // An empty value is sent as "user:", as libcurl sends it.
    out.append("\r\nuser:").append(call.rpc.rpcUser.empty() ? "" : " ").append(call.rpc.rpcUser);
    out.append("\r\npassword:").append(call.rpc.rpcPwd.empty() ? "" : " ").append(call.rpc.rpcPwd);
    out.append("\r\nContent-Length: ").append(std::to_string(call.rpc.body.size())).append("\r\n\r\n");
    out.append(call.rpc.body);
    connection->sent = 0;
    connection->reader.Reset();
    addDeadline(Deadline{call.deadline, connection->id, call.id});
    connection->call = std::move(call);
    if (connection->phase == Connection::Phase::Sending) {
        send(*connection);
    } else if (connection->phase == Connection::Phase::Handshaking) {
        handshake(*connection);
    }
    return std::nullopt;
}

// Drives the TLS handshake on readiness; the request is written only once it has completed, which includes
// the certificate checks of the connection's TlsCheck.
void SocketTransport::handshake(Connection& connection) {
    ERR_clear_error();
    const int result = SSL_do_handshake(connection.ssl);
    if (result == 1) {
        connection.phase = Connection::Phase::Sending;
        watch(connection, EPOLLIN);
        send(connection);
        return;
    }
    const int error = SSL_get_error(connection.ssl, result);
    if (error == SSL_ERROR_WANT_READ) {
        watch(connection, EPOLLIN);
        return;
    }
    if (error == SSL_ERROR_WANT_WRITE) {
        watch(connection, EPOLLIN | EPOLLOUT);
        return;
    }
    const std::string library =
        error == SSL_ERROR_SYSCALL && errno != 0 ? errnoText(errno) : TakeTlsError("handshake failed");
    connection.certificateRefused = connection.check->refusal() != TlsRefusal::None;
    fail(connection, connection.check->FailureText(library), false);
}

void SocketTransport::send(Connection& connection) {
    while (connection.sent < connection.out.size()) {
        // Stamped before the call: the thread may lose its CPU between the bytes leaving and send returning.
        const int64_t writing = connection.call->firstWrite ? 0 : wallNanoseconds();
        if (connection.ssl != nullptr) {
            ERR_clear_error();
            const int n =
                SSL_write(connection.ssl, connection.out.data() + connection.sent,
                          static_cast<int>(std::min<size_t>(connection.out.size() - connection.sent, 1 << 30)));
            if (n > 0) {
                if (!connection.call->firstWrite) {
                    connection.call->firstWrite = writing;
                }
                connection.sent += static_cast<size_t>(n);
                continue;
            }
            const int error = SSL_get_error(connection.ssl, n);
            if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) {
                watch(connection, error == SSL_ERROR_WANT_WRITE ? EPOLLIN | EPOLLOUT : EPOLLIN);
                return;
            }
            // As for plain text: a kept connection the node closed meanwhile never saw the request.
            fail(connection, "Send failure: " + TakeTlsError(errnoText(errno)), connection.sent == 0);
            return;
        }
        const ssize_t n = ::send(connection.fd, connection.out.data() + connection.sent,
                                 connection.out.size() - connection.sent, MSG_NOSIGNAL);
        if (n > 0) {
            if (!connection.call->firstWrite) {
                connection.call->firstWrite = writing;
            }
            connection.sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            watch(connection, EPOLLIN | EPOLLOUT);
            return;
        }
        const int error = errno;
        // A kept connection the node has closed meanwhile: the request never reached it.
        fail(connection, "Send failure: " + errnoText(error), error == EPIPE || error == ECONNRESET);
        return;
    }
    connection.phase = Connection::Phase::Waiting;
    watch(connection, EPOLLIN);
}

bool SocketTransport::takeBytes(Connection& connection, size_t count) {
    if (connection.reader.Feed(std::string_view(readBuffer_.data(), count)) != HttpReplyReader::State::Reading) {
        complete(connection, std::nullopt);
        return false;
    }
    return true;
}

void SocketTransport::endOfStream(Connection& connection) {
    if (connection.reader.BytesRead() == 0) {
        fail(connection, std::string("Empty reply from server"), true);
        return;
    }
    connection.reader.Closed();
    complete(connection, std::nullopt);
}

void SocketTransport::receive(Connection& connection) {
    while (connection.ssl != nullptr) {
        // Everything OpenSSL holds is read before the loop waits again: readiness says nothing of its buffer.
        ERR_clear_error();
        const int n = SSL_read(connection.ssl, readBuffer_.data(), static_cast<int>(readBuffer_.size()));
        if (n > 0) {
            connection.call->lastArrival = wallNanoseconds();
            if (!takeBytes(connection, static_cast<size_t>(n))) {
                return;
            }
            continue;
        }
        const int error = SSL_get_error(connection.ssl, n);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            return;
        }
        if (error == SSL_ERROR_ZERO_RETURN) {
            endOfStream(connection);
            return;
        }
        fail(connection, "Recv failure: " + TakeTlsError(errnoText(errno)), connection.reader.BytesRead() == 0);
        return;
    }
    for (;;) {
        // With the time the kernel received the bytes: a reply that waits in the socket while this loop
        // serves other connections has already arrived.
        iovec piece{readBuffer_.data(), readBuffer_.size()};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message{};
        message.msg_iov = &piece;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(connection.fd, &message, 0);
        if (n > 0) {
            connection.call->lastArrival = arrivalNanoseconds(message);
            if (!takeBytes(connection, static_cast<size_t>(n))) {
                return;
            }
            if (static_cast<size_t>(n) < readBuffer_.size()) {
                return;  // the rest, if any, comes with the next readiness
            }
            continue;
        }
        if (n == 0) {
            endOfStream(connection);
            return;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return;
        }
        const int error = errno;
        fail(connection, "Recv failure: " + errnoText(error),
             error == ECONNRESET && connection.reader.BytesRead() == 0);
        return;
    }
}

void SocketTransport::onEvent(Connection& connection, uint32_t events) {
    switch (connection.phase) {
    case Connection::Phase::Idle:
        // Anything on a resting connection ends it: the node closed it, or spoke out of turn. A TLS node may
        // still send records of its protocol (session tickets) that carry no data.
        if (!drainIdle(connection)) {
            close(connection);
        }
        return;
    case Connection::Phase::Handshaking:
        handshake(connection);
        return;
    case Connection::Phase::Connecting: {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(connection.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0 || (events & (EPOLLERR | EPOLLHUP)) != 0) {
            fail(connection,
                 fmt::format("Failed to connect to {} port {}: {}", connection.target->host, connection.target->port,
                             errnoText(error != 0 ? error : ECONNREFUSED)),
                 false);
            return;
        }
        if (connection.ssl != nullptr) {
            connection.phase = Connection::Phase::Handshaking;
            handshake(connection);
            return;
        }
        connection.phase = Connection::Phase::Sending;
        watch(connection, EPOLLIN);
        send(connection);
        return;
    }
    case Connection::Phase::Sending:
        if ((events & EPOLLOUT) != 0) {
            send(connection);
            return;
        }
        receive(connection);  // an early answer or the end of the connection
        return;
    case Connection::Phase::Waiting:
        receive(connection);
        return;
    }
}

bool SocketTransport::drainIdle(Connection& connection) {
    if (connection.ssl == nullptr) {
        return false;
    }
    ERR_clear_error();
    char byte = 0;
    const int n = SSL_read(connection.ssl, &byte, 1);
    return n <= 0 && SSL_get_error(connection.ssl, n) == SSL_ERROR_WANT_READ;
}

// Ends the call in flight on `connection` with a transport failure. A failure that shows the node never saw
// the request on a connection kept from an earlier call is not the node's answer: the call is made once
// more on a new connection, as libcurl does.
void SocketTransport::fail(Connection& connection, const Text& error, bool retryOnFresh) {
    if (retryOnFresh && connection.reused && connection.call && !connection.call->retried &&
        connection.reader.BytesRead() == 0) {
        Call call = std::move(*connection.call);
        connection.call.reset();
        const Target& target = *connection.target;  // kept in targets_, not in the connection
        close(connection);
        call.retried = true;
        call.firstWrite.reset();  // that request never reached the node
        if (std::optional<Call> waiting = dispatch(std::move(call), target, true)) {
            parked_.push_front(std::move(*waiting));
        }
        return;
    }
    complete(connection, error);
}

void SocketTransport::complete(Connection& connection, const std::optional<Text>& error) {
    HttpReplyReader& reader = connection.reader;
    HttpOutcome outcome;
    if (!error && reader.state() == HttpReplyReader::State::Done) {
        outcome.kind = HttpOutcome::Kind::Status;
    } else if (!reader.HasStatus()) {
        outcome.kind = HttpOutcome::Kind::NoStatus;
        outcome.requestSent = connection.sent == connection.out.size();
    } else if (reader.Status() != 200) {
        outcome.kind = HttpOutcome::Kind::Status;  // the status decides; the body is not wanted
    } else {
        outcome.kind = HttpOutcome::Kind::BodyFailed;
    }
    if (error) {
        outcome.error = *error;
    } else {
        outcome.error = reader.Overflowed() ? ReplyTooLarge() : Text(reader.Error());
    }
    outcome.certificateRefused = connection.certificateRefused;
    outcome.status = reader.Status();
    outcome.statusLine = reader.StatusLine();
    if (outcome.kind == HttpOutcome::Kind::Status) {
        outcome.body = std::move(reader.Body());
    }
    Call call = std::move(*connection.call);
    connection.call.reset();
    if (!error && reader.Reusable()) {
        release(connection);
    } else {
        close(connection);
    }
    OnWire onWire{0};
    if (call.firstWrite) {
        const int64_t end = outcome.kind == HttpOutcome::Kind::Status ? call.lastArrival : wallNanoseconds();
        const std::chrono::nanoseconds spent{std::max<int64_t>(0, end - *call.firstWrite)};
        onWire = std::chrono::duration_cast<OnWire>(spent);
    }
    call.done(std::move(outcome), onWire);
}

void SocketTransport::release(Connection& connection) {
    std::vector<Connection*>& idle = idle_[connection.endpoint];
    if (idle.size() >= MaxIdlePerEndpoint) {
        close(connection);
        return;
    }
    connection.phase = Connection::Phase::Idle;
    connection.idleSince = Clock::now();
    connection.reader.Reset();
    idle.push_back(&connection);
    linkIdle(connection);
}

void SocketTransport::close(Connection& connection) {
    if (connection.phase == Connection::Phase::Idle) {
        if (auto idle = idle_.find(connection.endpoint); idle != idle_.end()) {
            std::erase(idle->second, &connection);
            if (idle->second.empty()) {
                idle_.erase(idle);
            }
        }
        unlinkIdle(connection);
    }
    SSL_free(connection.ssl);
    ::close(connection.fd);  // also takes it out of the epoll set
    connections_.erase(connection.id);
}

void SocketTransport::expireDeadlines(Clock::time_point now) {
    while (!deadlines_.empty() && deadlines_.front().at <= now) {
        const Deadline deadline = deadlines_.front();
        deadlines_.pop_front();
        auto found = connections_.find(deadline.connection);
        if (found == connections_.end() || !found->second->call || found->second->call->id != deadline.call) {
            continue;  // that call has ended
        }
        Connection& connection = *found->second;
        const std::string error = connection.phase == Connection::Phase::Connecting
                                      ? fmt::format("Connection timed out after {} milliseconds", CallTimeoutMs)
                                  : connection.phase == Connection::Phase::Handshaking
                                      ? fmt::format("SSL connection timeout after {} milliseconds", CallTimeoutMs)
                                      : fmt::format("Operation timed out after {} milliseconds with {} bytes received",
                                                    CallTimeoutMs, connection.reader.BytesRead());
        complete(connection, error);
    }
}

void SocketTransport::closeIdleConnections(Clock::time_point now) {
    // Oldest first: the walk stops at the first connection that has not rested long enough.
    while (oldestIdle_ != nullptr && now - oldestIdle_->idleSince >= IdleLimit) {
        close(*oldestIdle_);
    }
}

int SocketTransport::waitMs(Clock::time_point now) {
    int wait = 1000;  // the idle check runs about once a second
    if (!deadlines_.empty()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadlines_.front().at - now).count();
        wait = std::clamp<int>(static_cast<int>(left), 0, wait);
    }
    return hasQueued() || !fresh_.empty() ? 0 : wait;
}

void SocketTransport::loop() {
    std::vector<epoll_event> events(256);
    lastIdleCheck_ = Clock::now();
    for (;;) {
        if (stopping()) {
            return;
        }
        startQueued();
        const int ready = ::epoll_wait(epollFd(), events.data(), static_cast<int>(events.size()), waitMs(Clock::now()));
        if (ready < 0 && errno != EINTR) {
            return;
        }
        for (int i = 0; i < ready; ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag == WakeTag) {
                acknowledgeWake();
                continue;
            }
            auto found = connections_.find(tag);
            if (found != connections_.end()) {  // else closed earlier in this batch
                onEvent(*found->second, events[i].events);
            }
        }
        const Clock::time_point now = Clock::now();
        expireDeadlines(now);
        if (now - lastIdleCheck_ >= 1s) {
            lastIdleCheck_ = now;
            closeIdleConnections(now);
        }
        startParked();
    }
}

void SocketTransport::abortAll() {
    std::vector<OutcomeDone> ended;
    for (auto& [id, connection] : connections_) {
        if (connection->call) {
            ended.push_back(std::move(connection->call->done));
        }
        SSL_free(connection->ssl);
        ::close(connection->fd);
    }
    connections_.clear();
    idle_.clear();
    oldestIdle_ = nullptr;
    newestIdle_ = nullptr;
    for (Call& call : parked_) {
        ended.push_back(std::move(call.done));
    }
    parked_.clear();
    for (auto& [rpc, done] : fresh_) {
        ended.push_back(std::move(done));
    }
    fresh_.clear();
    for (OutcomeDone& done : ended) {
        done(Fail(TransportStoppedText), OnWire{0});
    }
    failQueued();
}

}  // namespace stakeboard::rpc
