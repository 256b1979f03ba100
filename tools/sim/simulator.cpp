/*
 * Runs a simulated network in one process: a loopback listener per node, one for statistics and an
 * optional one for control, spread over a few epoll threads. Each loop accepts connections,
 * gathers bytes, cuts them into requests, answers from the shared chain and fault table, and
 * writes the replies. A node belongs to one loop, so its connections and cached replies need no
 * lock while the loops run. Fault changes made on another thread are posted to that loop, and the
 * poster waits for them. Stop joins all loops before it closes what they own.
 */
#include "simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "http_message.h"
#include "rpc_call.h"
#include "wire_records.h"

namespace stakeboard::sim {

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

namespace {

// What an epoll event stands for: the tag in the top byte, an index or descriptor below it.
enum Tag : uint64_t {
    TagNodeListener = 1,
    TagStatsListener = 2,
    TagControlListener = 3,
    TagConnection = 4,
    TagWake = 5,
};

// Packs both parts into the single 64-bit value epoll hands back with an event. Descriptor 7 of a
// connection becomes (4 << 56) | 7; Run shifts right by 56 to get the 4 and masks the low 56 bits
// to get the 7. `value` must therefore fit in 56 bits, or it would spill into the tag.
uint64_t tagged(Tag tag, uint64_t value) {
    return (uint64_t{tag} << 56) | value;
}

// Compared with a connection's last read or fired delayed reply. Sweep runs at most once per
// SweepPeriod, so an idle connection may outlive this limit by some seconds.
constexpr auto IdleLimit = std::chrono::seconds(120);
constexpr auto SweepPeriod = std::chrono::seconds(5);

// Returns a listening, non-blocking socket bound to the loopback address, which the caller must
// close. Non-blocking matters: Accept keeps taking connections until accept4 reports that none is
// left, and a blocking socket would stall the whole loop there.
Result<int> openListener(uint16_t port, const std::string& what) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return Fail(fmt::format("cannot open a socket for {}: {}", what, std::strerror(errno)));
    }
    // SO_REUSEADDR alone (no SO_REUSEPORT): a port someone else holds makes bind fail.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Saved before the close below, which may itself overwrite errno and lose the reason for
        // the failure.
        const int error = errno;
        ::close(fd);
        if (error == EADDRINUSE) {
            return Fail(fmt::format("port {} ({}) is already in use", port, what));
        }
        return Fail(fmt::format("cannot listen on 127.0.0.1:{} ({}): {}", port, what, std::strerror(error)));
    }
    if (::listen(fd, 512) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(fmt::format("cannot listen on 127.0.0.1:{} ({}): {}", port, what, std::strerror(error)));
    }
    return fd;
}

// Compact JSON text. Bytes that are not valid UTF-8 are replaced; the library's default is to
// throw, and an exception leaving a loop's thread would end the process.
std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

// One accepted client, owned by the slot of its descriptor in Loop::connections. Close destroys
// it, so a reference must not be used after a Send, Flush, Handle or ProcessInput that returned
// false.
struct Connection {
    enum class Kind { Node, Stats, Control };

    int fd = -1;
    // Tells this connection from an earlier one on the same descriptor number, since the system
    // hands out closed numbers again. FireDelayed compares it before it sends.
    uint64_t serial = 0;
    Kind kind = Kind::Node;
    size_t node = 0;
    // Bytes received and not yet consumed. It may hold part of a request or several requests at
    // once; ProcessInput takes whole ones off the front.
    std::string in;
    std::string out;
    // How much of `out` the socket has already taken. Bytes before it are not sent again when
    // Flush resumes.
    size_t outPos = 0;
    bool waiting = false;  // a delayed reply is due
    bool silent = false;   // requests are read and dropped
    // Set by a reply that ends the connection. ProcessInput then takes no further request, and
    // Flush closes once `out` has been sent completely.
    bool closeAfterWrite = false;
    // Whether epoll is currently asked for EPOLLOUT. It is asked only while output is stuck: a
    // socket with room is always writable, and the loop would otherwise wake without pause.
    bool watchingWrite = false;
    uint64_t served = 0;  // replies sent
    SteadyClock::time_point lastActive;
};

// A finished reply held back for a slow node. It names its connection by descriptor and serial
// instead of by pointer, because the client may be gone before `due`.
struct DelayedReply {
    SteadyClock::time_point due;
    int fd;
    uint64_t serial;
    std::string bytes;
    bool keepAlive;
    // With std::greater the priority queue keeps the smallest `due` on top, so Run can take its
    // timeout from the first entry.
    bool operator>(const DelayedReply& other) const { return due > other.due; }
};

// A node's last replies to the requests it is asked over and over (the console's status queries): the same
// reply bytes for the same request bytes while the node has no fault, the chain's state stands
// (Chain::Version) and the height is one the reply holds for: the height it was made at for "getinfo", up to
// the next frozen credit coming free for "listaccounts" (Chain::AccountsStandThrough), so that a fleet polled
// twice a second re-makes only its "getinfo" replies once a block. A request found here is answered without being
// parsed, so that a fleet polled at every tick costs the simulator little more than its reads and writes.
struct CachedReply {
    std::string request;  // the whole request as it came: head and body
    uint64_t from = 0;    // the heights it holds for
    uint64_t through = 0;
    uint64_t version = 0;
    std::string reply;
};

// One epoll thread and what it owns. While the thread runs, other threads go through Post;
// `taskLock` covers just `tasks` and `accepting`, and the connections, delayed replies and cache
// are unlocked because the loop's own thread alone uses them.
struct Loop {
    Simulator::Impl* sim = nullptr;
    size_t id = 0;
    int epollFd = -1;
    int wakeFd = -1;
    int spareFd = -1;  // kept free for refusing a connection when descriptors run out
    std::thread thread;
    std::thread::id threadId;

    std::mutex taskLock;
    std::vector<std::function<void()>> tasks;
    bool accepting = true;  // false once the loop has ended

    std::vector<std::unique_ptr<Connection>> connections;  // by descriptor
    std::priority_queue<DelayedReply, std::vector<DelayedReply>, std::greater<>> delayed;
    std::unordered_map<size_t, std::vector<CachedReply>> replies;  // by node, of this loop's nodes
    uint64_t nextSerial = 1;
    // State of the generator in EvictIdle. It must not be zero, since shifting and xoring zero
    // gives zero again for good.
    uint64_t random = 0x9E3779B97F4A7C15ull;
    SteadyClock::time_point nextSweep;

    bool Post(std::function<void()> task);
    void Run();
    void RunTasks();
    void Accept(int listenFd, Connection::Kind kind, size_t node);
    bool EvictIdle();
    void OnConnection(int fd, uint32_t events);
    bool ProcessInput(Connection& c);
    bool Handle(Connection& c, const HttpRequest& request, std::string_view raw);
    std::string NodeReply(size_t node, const HttpRequest& request, std::string_view raw, const Fault& fault);
    const CachedReply* Cached(size_t node, std::string_view input);
    bool Send(Connection& c, std::string_view bytes, bool keepAlive);
    bool Flush(Connection& c);
    void Close(Connection& c);
    void FireDelayed();
    void Sweep();
    void ApplyFault(size_t node);
    void CloseAll();
};

struct Simulator::Impl {
    SimOptions options;
    Chain chain;
    FaultTable faults;
    std::vector<std::unique_ptr<Loop>> loops;
    std::vector<int> nodeListeners;  // by node; -1 while the node is down; touched by its loop only
    int statsListener = -1;
    int controlListener = -1;
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> evicted{0};  // connections closed to free a descriptor
    bool started = false;
    std::mutex requestLogLock;
    std::FILE* requestLog = nullptr;  // guarded by requestLogLock; open from Start to Stop with --request-log

    // `options` is declared before the other members and so is initialised first; the ones after
    // it read the moved-in copy, not the emptied parameter. The block time goes from seconds to
    // whole nanoseconds: 1.0 becomes 1000000000.
    Impl(SimOptions o, Chain::Clock clock)
        : options(std::move(o)),
          chain(
              ChainConfig{options.seed, options.nodes, options.minAccounts, options.maxAccounts, options.walletPassword,
                          std::chrono::nanoseconds(static_cast<int64_t>(options.blockTimeSeconds * 1e9))},
              std::move(clock)),
          faults(options.nodes),
          nodeListeners(options.nodes, -1) {}

    // Fixed mapping of nodes to loops: with 2 loops, node 5 belongs to loop 1. The number of loops
    // must not change while they run, or a node's listener and cache would be looked for in the
    // wrong loop. It needs at least one loop.
    Loop& LoopOf(size_t node) { return *loops[node % loops.size()]; }
    // `standsThrough`, when given, holds the current height and is raised to the last height through which
    // the reply stays the same (Chain::AccountsStandThrough for "listaccounts").
    std::string NodeReply(size_t node, const HttpRequest& request, const Fault& fault,
                          uint64_t* standsThrough = nullptr);
    std::pair<int, std::string> ControlReply(const HttpRequest& request);
    void Apply(size_t node, Fault fault);
    void CloseListeners();
    // Appends `raw`, a request `node` received, to the request log when that node's requests are logged.
    // Any loop thread.
    void LogRequest(size_t node, std::string_view raw);
    // Closes the request log, if one is open. Any thread.
    void CloseRequestLog();
};

void Simulator::Impl::LogRequest(size_t node, std::string_view raw) {
    // Checked before the lock, so requests to nodes that are not logged do not queue for it. Both
    // values are read without a lock, so they must stay unchanged while the loops run.
    if (options.requestLogPath.empty() || node != options.requestLogNode) {
        return;
    }
    std::lock_guard lock(requestLogLock);
    if (requestLog != nullptr) {
        std::fputs(RequestLogMark, requestLog);
        std::fwrite(raw.data(), 1, raw.size(), requestLog);
        std::fputc('\n', requestLog);
        // Flushed after each entry so the file can be read while the simulator runs and ends with
        // a whole entry.
        std::fflush(requestLog);
    }
}

// Clearing the pointer makes a second call harmless and makes LogRequest skip writing from then
// on.
void Simulator::Impl::CloseRequestLog() {
    std::lock_guard lock(requestLogLock);
    if (requestLog != nullptr) {
        std::fclose(requestLog);
        requestLog = nullptr;
    }
}

// ---- loop ----

bool Loop::Post(std::function<void()> task) {
    {
        // Testing `accepting` and adding the task under one lock is what lets Run promise that an
        // accepted task is executed: a task is either in the list before the loop's last RunTasks,
        // or refused with false.
        std::lock_guard guard(taskLock);
        if (!accepting) {
            return false;
        }
        tasks.push_back(std::move(task));
    }
    const uint64_t one = 1;
    // Adds to the eventfd's counter, which ends the loop's epoll_wait. Several posts may add up
    // before the loop reads the counter once; that loses nothing, as RunTasks takes the whole
    // list.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
    return true;
}

void Loop::RunTasks() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard guard(taskLock);
        // The list is taken out under the lock and run without it, so a task may take long or post
        // again without blocking other posters. Tasks posted meanwhile wait for the next round.
        batch.swap(tasks);
    }
    for (auto& task : batch) {
        task();
    }
}

void Loop::Run() {
    threadId = std::this_thread::get_id();
    nextSweep = SteadyClock::now() + SweepPeriod;
    std::vector<epoll_event> events(256);
    while (!sim->stopping.load()) {
        int timeoutMs = 1000;
        if (!delayed.empty()) {
            // Rounded up, so that the wait does not end just before the reply is due and spin: 2.3
            // ms left gives a timeout of 3. An overdue reply gives 0, and the cap of 1000 keeps
            // the sweep going when nothing else happens.
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(delayed.top().due - SteadyClock::now());
            timeoutMs = static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 1000));
        }
        const int count = ::epoll_wait(epollFd, events.data(), static_cast<int>(events.size()), timeoutMs);
        // An interrupted wait also gives -1; the loop over the events then does nothing and the
        // round goes on to delayed replies and the sweep.
        if (count < 0 && errno != EINTR) {
            std::fprintf(stderr, "stakeboard-sim: epoll_wait: %s\n", std::strerror(errno));
            break;
        }
        for (int i = 0; i < count; ++i) {
            const uint64_t data = events[i].data.u64;
            const uint64_t value = data & ((uint64_t{1} << 56) - 1);
            switch (static_cast<Tag>(data >> 56)) {
            case TagWake: {
                uint64_t drained = 0;
                // Resets the eventfd's counter to zero. Left unread, it would stay readable and
                // wake the loop without end.
                [[maybe_unused]] const ssize_t got = ::read(wakeFd, &drained, sizeof drained);
                RunTasks();
                break;
            }
            case TagNodeListener:
                // A task or control request handled earlier in this same batch may have taken the
                // node down and closed its listener, which leaves -1 here.
                if (sim->nodeListeners[value] >= 0) {
                    Accept(sim->nodeListeners[value], Connection::Kind::Node, value);
                }
                break;
            case TagStatsListener:
                Accept(sim->statsListener, Connection::Kind::Stats, 0);
                break;
            case TagControlListener:
                Accept(sim->controlListener, Connection::Kind::Control, 0);
                break;
            case TagConnection:
                OnConnection(static_cast<int>(value), events[i].events);
                break;
            }
        }
        FireDelayed();
        if (SteadyClock::now() >= nextSweep) {
            Sweep();
            nextSweep = SteadyClock::now() + SweepPeriod;
        }
    }
    {
        // From here Post refuses. What was accepted before is run below; otherwise a thread
        // waiting in Apply for its promise would hang during Stop.
        std::lock_guard guard(taskLock);
        accepting = false;
    }
    RunTasks();  // whoever posted before the end is waiting for it
}

void Loop::Accept(int listenFd, Connection::Kind kind, size_t node) {
    // At most 64 connections per event, so a rush at one listener does not hold up the rest of the
    // loop. Those left over are reported again by the next epoll_wait, as the listeners are
    // watched level-triggered.
    for (int round = 0; round < 64; ++round) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) {
                // Out of descriptors: an idle connection makes room.
                if (EvictIdle()) {
                    continue;
                }
                // Nothing to evict: take the connection with the spare descriptor and close it at once,
                // rather than leave it pending and be woken for it again and again.
                if (spareFd >= 0) {
                    ::close(spareFd);
                    // Possible just because the spare descriptor was closed a moment ago. The
                    // refused client sees its connection close, and reopening /dev/null afterwards
                    // restores the reserve for the next time.
                    const int refused = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                    if (refused >= 0) {
                        ::close(refused);
                    }
                    spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                }
                return;
            }
            return;  // EAGAIN, or an aborted connection
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The vector is indexed by descriptor and grows with room to spare: descriptor 1000 in an
        // empty vector makes 2024 slots. Growing moves the owning pointers, not the Connection
        // objects.
        if (static_cast<size_t>(fd) >= connections.size()) {
            connections.resize(static_cast<size_t>(fd) + 1024);
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->serial = nextSerial++;
        c->kind = kind;
        c->node = node;
        c->lastActive = SteadyClock::now();
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = tagged(TagConnection, static_cast<uint64_t>(fd));
        if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            continue;
        }
        connections[static_cast<size_t>(fd)] = std::move(c);
    }
}

// Picks the victim at random among connections that have been served and sit between requests. A client
// that polls every node in turn would lose, with the longest idle one, exactly the connection it needs next;
// a random pick costs it about one new connection per descriptor missing.
bool Loop::EvictIdle() {
    // Leaves alone a client that has not had its first reply, one owed a delayed reply, one held
    // silent, and one with a half-read request or unsent output. Closing any of these would look
    // to the client like a failure the simulator was not asked for.
    auto evictable = [](const std::unique_ptr<Connection>& c) {
        return c && c->served > 0 && !c->waiting && !c->silent && c->in.empty() && c->out.empty();
    };
    Connection* victim = nullptr;
    for (int attempt = 0; attempt < 64 && victim == nullptr && !connections.empty(); ++attempt) {
        // A xorshift step. Slots may be empty or busy, so up to 64 are tried at random; after that
        // the scan below goes through all slots and finds a victim whenever this loop has one.
        random ^= random << 13;
        random ^= random >> 7;
        random ^= random << 17;
        auto& c = connections[random % connections.size()];
        if (evictable(c)) {
            victim = c.get();
        }
    }
    for (size_t i = 0; i < connections.size() && victim == nullptr; ++i) {
        if (evictable(connections[i])) {
            victim = connections[i].get();
        }
    }
    if (victim == nullptr) {
        return false;
    }
    Close(*victim);
    sim->evicted.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void Loop::OnConnection(int fd, uint32_t events) {
    // The slot may be empty because an earlier event of the same batch closed the connection. If
    // the number has already been given to a new client, the leftover event does no harm: the read
    // simply finds nothing yet.
    Connection* c = static_cast<size_t>(fd) < connections.size() ? connections[static_cast<size_t>(fd)].get() : nullptr;
    if (c == nullptr) {
        return;
    }
    if (events & EPOLLOUT) {
        if (!Flush(*c)) {
            return;
        }
    }
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
        char buffer[16384];
        // Reads up to 8 times 16384 bytes, 128 KiB, per event, then lets other connections have
        // their turn. Whatever remains in the socket triggers the event again.
        for (int round = 0; round < 8; ++round) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got > 0) {
                c->lastActive = SteadyClock::now();
                // Requests to a silent node are still read, which keeps the client's sends from
                // blocking and lets a hang-up be noticed, but their bytes are thrown away.
                if (!c->silent) {
                    c->in.append(buffer, static_cast<size_t>(got));
                }
                // Bounds the memory one client can take. It matters most while a delayed reply is
                // pending, when input is still gathered but ProcessInput consumes none of it.
                if (c->in.size() > MaxHeaderBytes + MaxBodyBytes + 4) {
                    Close(*c);
                    return;
                }
                if (static_cast<size_t>(got) < sizeof buffer) {
                    break;
                }
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                Close(*c);  // the client went away; a delayed reply for it is dropped
                return;
            }
            break;
        }
        ProcessInput(*c);
    }
}

// Answers as many complete requests as `in` holds, in order, so a client may send several without
// waiting. A delayed reply stops it, and FireDelayed calls it again afterwards, so replies keep
// the order of the requests. Returns false once the connection has been closed and `c` is gone.
bool Loop::ProcessInput(Connection& c) {
    while (!c.waiting && !c.silent && !c.closeAfterWrite) {
        if (c.kind == Connection::Kind::Node) {
            // Tried before parsing. An entry holds a complete request, so a match at the start of
            // `in` means that request has arrived in full, and exactly its length is removed;
            // anything behind it stays for the next round.
            if (const CachedReply* cached = Cached(c.node, c.in)) {
                sim->LogRequest(c.node, cached->request);
                c.in.erase(0, cached->request.size());
                if (!Send(c, cached->reply, true)) {
                    return false;
                }
                continue;
            }
        }
        HttpRequest request;
        const ParseOutcome outcome = ParseRequest(c.in, request);
        if (outcome.status == ParseStatus::Incomplete) {
            return true;
        }
        if (outcome.status == ParseStatus::Bad) {
            // After a malformed request there is no telling where the next one starts, so the rest
            // is dropped and the connection closes after the error reply.
            c.in.clear();
            return Send(c, HttpResponse(outcome.errorStatus, ReasonPhrase(outcome.errorStatus), false, "text/plain"),
                        false);
        }
        // Copied before the erase removes these bytes from `in`. They are needed afterwards for
        // the log and as the key of the cached reply; the other kinds of connection use neither.
        const std::string raw = c.kind == Connection::Kind::Node ? c.in.substr(0, outcome.consumed) : std::string();
        c.in.erase(0, outcome.consumed);
        if (c.kind == Connection::Kind::Node) {
            sim->LogRequest(c.node, raw);
        }
        if (!Handle(c, request, raw)) {
            return false;
        }
    }
    return true;
}

// Answers one parsed request, or arranges for its answer. True means the connection still exists,
// which includes the cases where nothing has been sent: a silent node and a delayed reply. False
// means it was closed.
bool Loop::Handle(Connection& c, const HttpRequest& request, std::string_view raw) {
    switch (c.kind) {
    case Connection::Kind::Stats: {
        if (request.path != "/v1/GetBlockBase") {
            return Send(c, HttpResponse(404, R"({"code":404})", request.keepAlive), request.keepAlive);
        }
        const json body{{"code", 0}, {"blockBaseInfo", sim->chain.BlockBase()}};
        return Send(c, HttpResponse(200, dump(body), request.keepAlive), request.keepAlive);
    }
    case Connection::Kind::Control: {
        auto [status, body] = sim->ControlReply(request);
        return Send(c, HttpResponse(status, body, request.keepAlive), request.keepAlive);
    }
    case Connection::Kind::Node:
        break;
    }
    const Fault fault = sim->faults.Get(c.node);
    switch (fault.mode) {
    // Apply changes the fault table before the node's loop gets to ApplyFault, so a request can
    // still come in on an open connection in between.
    case FaultMode::Down:
        Close(c);
        return false;
    case FaultMode::Silent:
        c.silent = true;
        c.in.clear();
        return true;
    default:
        break;
    }
    std::string reply = NodeReply(c.node, request, raw, fault);
    if (fault.mode == FaultMode::Slow && fault.delayMs > 0) {
        // Set together with the queued reply: it stops ProcessInput, so a connection has at most
        // one delayed reply, and it shields the connection from Sweep and EvictIdle.
        c.waiting = true;
        delayed.push(DelayedReply{SteadyClock::now() + std::chrono::milliseconds(fault.delayMs), c.fd, c.serial,
                                  std::move(reply), request.keepAlive});
        return true;
    }
    return Send(c, std::move(reply), request.keepAlive);
}

// The cached reply to the request `input` starts with, when the node has no fault, the chain's state is the
// one it was made in and the height one it holds for.
const CachedReply* Loop::Cached(size_t node, std::string_view input) {
    const auto found = replies.find(node);
    if (found == replies.end() || sim->faults.Get(node).mode != FaultMode::None) {
        return nullptr;
    }
    const uint64_t height = sim->chain.Height();
    const uint64_t version = sim->chain.Version();
    for (const CachedReply& entry : found->second) {
        // For example, a "getinfo" reply made at height 500 holds for 500 alone and misses at 501,
        // while a "listaccounts" reply standing through 520 is served up to 520 unless the version
        // changes. The compared bytes include the headers, so different credentials do not match.
        if (entry.from <= height && height <= entry.through && entry.version == version &&
            input.starts_with(entry.request)) {
            return &entry;
        }
    }
    return nullptr;
}

// The node's reply to `request` (whose bytes are `raw`), kept for the next time the same bytes come when
// nothing moved while it was made: a call that changed the state has raised the version. Only a kept-alive
// "POST /rpc" of a node without a fault is kept.
std::string Loop::NodeReply(size_t node, const HttpRequest& request, std::string_view raw, const Fault& fault) {
    if (fault.mode != FaultMode::None || request.method != "POST" || request.path != "/rpc" || !request.keepAlive) {
        return sim->NodeReply(node, request, fault);
    }
    const uint64_t height = sim->chain.Height();
    const uint64_t version = sim->chain.Version();
    // Starts as "this height only"; the call below raises it when the reply is good for longer.
    uint64_t through = height;
    std::string reply = sim->NodeReply(node, request, fault, &through);
    // The height and version were read before the reply was made. If either has moved since, it is
    // unknown which state the reply shows, so it is sent but not kept.
    if (sim->chain.Version() != version || sim->chain.Height() != height) {
        return reply;
    }
    constexpr size_t KeptPerNode = 4;
    std::vector<CachedReply>& cached = replies[node];
    // Entries that can no longer match go first, so they do not push out useful ones. If 4 are
    // still left, the front one, the oldest, makes room.
    std::erase_if(cached, [&](const CachedReply& entry) {
        return entry.from > height || entry.through < height || entry.version != version;
    });
    if (cached.size() >= KeptPerNode) {
        cached.erase(cached.begin());
    }
    cached.push_back(CachedReply{std::string(raw), height, through, version, reply});
    return reply;
}

// Queues the reply behind output still unsent and writes what the socket takes now. False means
// the connection was closed, on a write error or because this was its last reply, and `c` must not
// be touched again.
bool Loop::Send(Connection& c, std::string_view bytes, bool keepAlive) {
    ++c.served;
    if (c.out.empty()) {
        c.outPos = 0;
    }
    c.out.append(bytes);  // into the room the connection's earlier replies left
    if (!keepAlive) {
        c.closeAfterWrite = true;
    }
    return Flush(c);
}

// Writes from `outPos` until all is sent or the socket is full. In the second case it returns true
// with the rest kept, and OnConnection resumes on EPOLLOUT.
bool Loop::Flush(Connection& c) {
    while (c.outPos < c.out.size()) {
        const ssize_t sent = ::send(c.fd, c.out.data() + c.outPos, c.out.size() - c.outPos, MSG_NOSIGNAL);
        if (sent > 0) {
            c.outPos += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!c.watchingWrite) {
                epoll_event event{};
                event.events = EPOLLIN | EPOLLRDHUP | EPOLLOUT;
                event.data.u64 = tagged(TagConnection, static_cast<uint64_t>(c.fd));
                ::epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &event);
                c.watchingWrite = true;
            }
            return true;
        }
        Close(c);
        return false;
    }
    c.out.clear();
    c.outPos = 0;
    // Clearing keeps the memory for the next reply, which spares an allocation per request. Above
    // 64 KiB it is given back, so one large reply does not tie up memory on each of many idle
    // connections.
    if (c.out.capacity() > 65536) {
        c.out.shrink_to_fit();
    }
    if (c.watchingWrite) {
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = tagged(TagConnection, static_cast<uint64_t>(c.fd));
        ::epoll_ctl(epollFd, EPOLL_CTL_MOD, c.fd, &event);
        c.watchingWrite = false;
    }
    if (c.closeAfterWrite) {
        Close(c);
        return false;
    }
    return true;
}

// `c` is destroyed by the reset at the end, which is why its descriptor is copied first. The
// vector keeps its size, so callers may close connections while looping over it.
void Loop::Close(Connection& c) {
    const int fd = c.fd;
    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    connections[static_cast<size_t>(fd)].reset();
}

void Loop::FireDelayed() {
    const auto now = SteadyClock::now();
    while (!delayed.empty() && delayed.top().due <= now) {
        // Copied because top() gives constant access only, and popped before sending so that the
        // queue is in order whatever the send leads to.
        DelayedReply reply = delayed.top();
        delayed.pop();
        Connection* c = static_cast<size_t>(reply.fd) < connections.size()
                            ? connections[static_cast<size_t>(reply.fd)].get()
                            : nullptr;
        if (c == nullptr || c->serial != reply.serial) {
            continue;  // that client has gone
        }
        c->waiting = false;
        c->lastActive = now;
        if (Send(*c, std::move(reply.bytes), reply.keepAlive)) {
            // Requests that arrived during the delay are already in `in`, and no new event may
            // come for them, so they have to be taken up here.
            ProcessInput(*c);
        }
    }
}

// Closes connections quiet for longer than IdleLimit, silent ones included. One that waits for a
// delayed reply is spared, since a delay may be longer than the limit.
void Loop::Sweep() {
    const auto limit = SteadyClock::now() - IdleLimit;
    for (auto& c : connections) {
        if (c && !c->waiting && c->lastActive < limit) {
            Close(*c);
        }
    }
}

// Brings the node's listener and connections in line with the fault table. It must run on the
// node's own loop. It reads the table anew, so when two changes come close together the later one
// decides. Calling it with nothing changed leaves the listener as it is.
void Loop::ApplyFault(size_t node) {
    const Fault fault = sim->faults.Get(node);
    int& listener = sim->nodeListeners[node];
    if (fault.mode == FaultMode::Down) {
        if (listener >= 0) {
            ::epoll_ctl(epollFd, EPOLL_CTL_DEL, listener, nullptr);
            ::close(listener);
            listener = -1;
        }
    } else if (listener < 0) {
        // With basePort 21000, node 3 gets 21003 again, the port it had before it went down.
        const uint16_t port = static_cast<uint16_t>(sim->options.basePort + node);
        auto fd = openListener(port, fmt::format("node {}", node));
        if (!fd) {
            std::fprintf(stderr, "stakeboard-sim: node %zu stays down: %s\n", node, fd.error().message.c_str());
            // Another program may have taken the port meanwhile. The listener stays at -1, so the
            // next fault change for this node that is not "down" tries again.
            return;
        }
        listener = *fd;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = tagged(TagNodeListener, node);
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, listener, &event);
    }
    // Connections of the node's old behaviour do not outlive it: a node gone down drops them all, and a node
    // no longer silent drops the requests it swallowed.
    for (auto& c : connections) {
        if (c && c->kind == Connection::Kind::Node && c->node == node &&
            (fault.mode == FaultMode::Down || (c->silent && fault.mode != FaultMode::Silent))) {
            Close(*c);
        }
    }
}

// Releases what the loop owns; its thread must have ended or not have started. Connections go
// before the epoll descriptor, because Close still uses it to deregister them. Descriptors are set
// to -1, so a second call does nothing.
void Loop::CloseAll() {
    for (auto& c : connections) {
        if (c) {
            Close(*c);
        }
    }
    if (wakeFd >= 0) {
        ::close(wakeFd);
        wakeFd = -1;
    }
    if (spareFd >= 0) {
        ::close(spareFd);
        spareFd = -1;
    }
    if (epollFd >= 0) {
        ::close(epollFd);
        epollFd = -1;
    }
}

// ---- replies ----

std::string Simulator::Impl::NodeReply(size_t node, const HttpRequest& request, const Fault& fault,
                                       uint64_t* standsThrough) {
    // The checks run from the outside in: path, method, credentials, body, then faults. Even a
    // node set to fail therefore answers wrong credentials with 401. Failures from the body
    // onwards travel in the envelope's code under HTTP status 200.
    if (request.path != "/rpc") {
        return HttpResponse(404, "not found", request.keepAlive, "text/plain");
    }
    if (request.method != "POST") {
        return HttpResponse(405, "only POST", request.keepAlive, "text/plain");
    }
    const std::string* user = request.Header("user");
    const std::string* password = request.Header("password");
    if (user == nullptr || password == nullptr || *user != options.rpcUser || *password != options.rpcPassword) {
        return HttpResponse(401, "Unauthorized", request.keepAlive, "text/plain");
    }
    auto reply = [&](int64_t code, const std::string& message, json result) {
        return HttpResponse(200, dump(Envelope(code, message, std::move(result))), request.keepAlive);
    };
    const auto call = ReadRpcCall(request.body);
    if (!call) {
        return reply(call.error().code, call.error().message, json());
    }
    const std::string& name = call->method;
    // Freeze and Slow have no branch here: a frozen height is set in the chain by Apply, and the
    // delay is added by Loop::Handle after the reply is made.
    if (fault.mode == FaultMode::Error) {
        return reply(codes::NodeFailure, "node failure (simulated)", json());
    }
    if (fault.mode == FaultMode::GetinfoFails && name == "getinfo") {
        return reply(codes::GetinfoFailed, "getinfo failed (simulated)", json());
    }
    if (fault.mode == FaultMode::EmptyAccounts && name == "listaccounts") {
        return reply(codes::Ok, "", json::array());
    }
    const CallResult result = chain.Call(node, name, call->params);
    if (!result) {
        return reply(result.error().code, result.error().message, json());
    }
    if (standsThrough != nullptr && name == "listaccounts") {
        *standsThrough = std::max(*standsThrough, chain.AccountsStandThrough(node));
    }
    return reply(codes::Ok, "", *result);
}

std::pair<int, std::string> Simulator::Impl::ControlReply(const HttpRequest& request) {
    auto error = [](int status, const std::string& message) {
        return std::pair{status, dump(json{{"error", message}})};
    };
    if (request.path == "/status" && request.method == "GET") {
        return {200, dump(json{{"nodes", options.nodes},
                               {"base_port", options.basePort},
                               {"stats_port", options.statsPort},
                               {"threads", loops.size()},
                               {"evicted_connections", evicted.load()},
                               {"height", chain.Height()}})};
    }
    if (request.path != "/faults") {
        return error(404, "unknown path; try GET /status, GET /faults or POST /faults");
    }
    if (request.method == "GET") {
        json list = json::array();
        for (const auto& [node, fault] : faults.Active()) {
            json entry{{"node", node}, {"port", options.basePort + node}, {"mode", FaultModeName(fault.mode)}};
            if (fault.mode == FaultMode::Slow) {
                entry["delay_ms"] = fault.delayMs;
            }
            list.push_back(std::move(entry));
        }
        return {200, dump(json{{"faults", std::move(list)}})};
    }
    if (request.method != "POST") {
        return error(405, "GET or POST");
    }
    // Mode, node list and delay are all checked before the first Apply, so a refused request
    // leaves every node as it was.
    auto mode = ParseFaultMode(request.QueryValue("mode"));
    if (!mode) {
        return error(400, mode.error().message);
    }
    auto nodes = ParseNodeList(request.QueryValue("nodes"), options.nodes);
    if (!nodes) {
        return error(400, nodes.error().message);
    }
    Fault fault{*mode, 0};
    if (*mode == FaultMode::Slow) {
        const std::string delay = request.QueryValue("delay_ms");
        // Passes the delay through the parser used for fault specifications, with node 0 of a
        // one-node network as a placeholder, so both ways in follow the same rules. Without
        // delay_ms the text is "slow:0:2000". Only the fault is taken from the result; the nodes
        // come from the request.
        auto parsed = ParseFaultSpec(fmt::format("slow:0:{}", delay.empty() ? "2000" : delay), 1);
        if (!parsed) {
            return error(400, parsed.error().message);
        }
        fault = parsed->fault;
    }
    for (const size_t node : *nodes) {
        Apply(node, fault);
    }
    return {200, dump(json{{"changed", nodes->size()}, {"mode", FaultModeName(fault.mode)}})};
}

// Sets the fault in the table and the chain, then has the node's loop act on it. Once the
// simulator runs, it returns after the loop has done so, unless the loop has already ended. Before
// Start there is no loop, and Start reads the table itself.
void Simulator::Impl::Apply(size_t node, Fault fault) {
    faults.Set(node, fault);
    chain.FreezeHeight(node, fault.mode == FaultMode::Freeze);
    if (!started) {
        return;
    }
    Loop& loop = LoopOf(node);
    // The control endpoint runs on loop 0, so a fault for one of that loop's nodes arrives on its
    // own thread. Posting and waiting there would block forever, as the thread would wait for
    // itself.
    if (loop.threadId == std::this_thread::get_id()) {
        loop.ApplyFault(node);
        return;
    }
    // Shared because std::function needs a copyable callable and a promise can only be moved.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> applied = done->get_future();
    if (loop.Post([&loop, node, done] {
            loop.ApplyFault(node);
            done->set_value();
        })) {
        // Waits only for an accepted task. A loop that has ended will not fulfil the promise.
        applied.wait();
    }
}

// Must not run beside the loops, which read these descriptors without a lock. The -1 left behind
// lets both Stop and a failed Start call it, and lets a later Start fill the slots again.
void Simulator::Impl::CloseListeners() {
    for (int& fd : nodeListeners) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    for (int* fd : {&statsListener, &controlListener}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

// ---- simulator ----

Simulator::Simulator(SimOptions options, Chain::Clock clock)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(clock))) {}

Simulator::~Simulator() {
    Stop();
}

Chain& Simulator::chain() {
    return impl_->chain;
}

const SimOptions& Simulator::options() const {
    return impl_->options;
}

Fault Simulator::GetFault(size_t node) const {
    return impl_->faults.Get(node);
}

// Works before and after Start. While running it blocks until the node's loop has applied the
// change. A fault set before Start is replaced if the options name the same node.
void Simulator::SetFault(size_t node, Fault fault) {
    impl_->Apply(node, fault);
}

Status Simulator::Start() {
    Impl& s = *impl_;
    if (s.started) {
        return Fail("the simulator is already running");
    }
    const SimOptions& o = s.options;

    // Every node holds a listening socket, and each client connection one more.
    const rlim_t needed = static_cast<rlim_t>(o.nodes) + 64;
    rlimit limit{};
    // The soft limit is raised to the hard one when it leaves little room for clients. For 10
    // nodes `needed` is 74, so a soft limit below 148 is raised, and Start gives up only if it is
    // still below 74.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max && limit.rlim_cur < 2 * needed) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < needed) {
        return Fail(fmt::format("{} nodes need more than {} open files; the limit is {} (raise it with ulimit -n)",
                                o.nodes, needed, limit.rlim_cur));
    }

    // Undoes whatever Start has opened so far, so that it can be called again. It is used only
    // before the threads are started, as it closes the loops' descriptors without joining
    // anything.
    auto fail = [&](Error error) -> Status {
        s.CloseListeners();
        s.CloseRequestLog();
        for (auto& loop : s.loops) {
            loop->CloseAll();
        }
        s.loops.clear();
        return std::unexpected(std::move(error));
    };
    if (!o.requestLogPath.empty()) {
        std::FILE* log = std::fopen(o.requestLogPath.c_str(), "ab");
        if (log == nullptr) {
            return fail(
                Error{fmt::format("cannot open the request log {}: {}", o.requestLogPath, std::strerror(errno))});
        }
        std::lock_guard lock(s.requestLogLock);
        s.requestLog = log;
    }
    auto stats = openListener(o.statsPort, "statistics server");
    if (!stats) {
        return fail(stats.error());
    }
    s.statsListener = *stats;
    if (o.controlPort != 0) {
        auto control = openListener(o.controlPort, "control endpoint");
        if (!control) {
            return fail(control.error());
        }
        s.controlListener = *control;
    }
    for (size_t node = 0; node < o.nodes; ++node) {
        auto fd = openListener(static_cast<uint16_t>(o.basePort + node), fmt::format("node {}", node));
        if (!fd) {
            return fail(fd.error());
        }
        s.nodeListeners[node] = *fd;
    }

    // No more loops than nodes, and at least one, as LoopOf divides by their number: 8 threads
    // asked for with 3 nodes gives 3.
    const size_t threads = std::max<size_t>(1, std::min(o.threads, o.nodes));
    for (size_t i = 0; i < threads; ++i) {
        auto loop = std::make_unique<Loop>();
        loop->sim = &s;
        loop->id = i;
        loop->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
        loop->wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        loop->spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (loop->epollFd < 0 || loop->wakeFd < 0) {
            const int error = errno;
            // Added even though it is incomplete, so that `fail` closes the descriptors it did
            // get. errno was saved first, since this step may change it.
            s.loops.push_back(std::move(loop));
            return fail(Error{fmt::format("cannot create an event loop: {}", std::strerror(error))});
        }
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = tagged(TagWake, 0);
        ::epoll_ctl(loop->epollFd, EPOLL_CTL_ADD, loop->wakeFd, &event);
        s.loops.push_back(std::move(loop));
    }
    auto watch = [](Loop& loop, int fd, uint64_t data) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = data;
        ::epoll_ctl(loop.epollFd, EPOLL_CTL_ADD, fd, &event);
    };
    // Statistics and control are served by loop 0 beside its share of the nodes. No other loop
    // runs control requests, so no two loops can wait for each other in Apply.
    watch(*s.loops[0], s.statsListener, tagged(TagStatsListener, 0));
    if (s.controlListener >= 0) {
        watch(*s.loops[0], s.controlListener, tagged(TagControlListener, 0));
    }
    // Done before any listener is watched, since the next loop decides by the table which nodes
    // come up.
    for (const FaultSpec& parsed : o.faults) {
        for (const size_t node : parsed.nodes) {
            s.faults.Set(node, parsed.fault);
            s.chain.FreezeHeight(node, parsed.fault.mode == FaultMode::Freeze);
        }
    }
    for (size_t node = 0; node < o.nodes; ++node) {
        if (s.faults.Get(node).mode == FaultMode::Down) {
            ::close(s.nodeListeners[node]);  // the port was free; the node simply is not up
            s.nodeListeners[node] = -1;
        } else {
            watch(s.LoopOf(node), s.nodeListeners[node], tagged(TagNodeListener, node));
        }
    }
    // Reset for a start after an earlier Stop; left true, each loop would end at once.
    s.stopping = false;
    for (auto& loop : s.loops) {
        Loop* l = loop.get();
        std::promise<void> running;
        std::future<void> ready = running.get_future();
        l->thread = std::thread([l, &running] {
            l->threadId = std::this_thread::get_id();
            running.set_value();
            l->Run();
        });
        ready.wait();
    }
    s.started = true;
    return {};
}

// Does nothing unless the simulator is running, so the destructor may call it after an explicit
// Stop. It joins the loops, so it must not be called from one of their threads.
void Simulator::Stop() {
    Impl& s = *impl_;
    if (!s.started) {
        return;
    }
    s.stopping = true;
    // All loops are woken before the first join, so they finish side by side. Without the wake a
    // quiet loop would notice `stopping` only when its wait of up to a second runs out.
    for (auto& loop : s.loops) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(loop->wakeFd, &one, sizeof one);
    }
    for (auto& loop : s.loops) {
        if (loop->thread.joinable()) {
            loop->thread.join();
        }
    }
    // Only after every thread is joined: a loop still finishing a control request may post to
    // another loop, which writes to that loop's wake descriptor.
    for (auto& loop : s.loops) {
        loop->CloseAll();
    }
    s.CloseListeners();
    s.loops.clear();
    // Comes after the joins, so requests handled in the loops' last round are still logged.
    s.CloseRequestLog();
    s.started = false;
}

}  // namespace stakeboard::sim
