/*
 * Runs every call on one loop thread: it takes queued calls, adds each to the curl multi handle of
 * its endpoint's shard, waits in epoll, tells curl which sockets or timers are due, and hands each
 * finished call's outcome to its callback. Curl steers the loop through two callbacks, one keeping
 * the epoll set in step with its sockets, the other recording when it next wants to run. Shards,
 * transfers and idle handles have no lock: the loop uses them while it runs, the destructor after
 * stopping it. Only the budget and the shard count are atomic, for use from other threads.
 */
#include "rpc/multi_transport.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

namespace stakeboard::rpc {

namespace {

using Clock = std::chrono::steady_clock;

// Idle easy handles kept for reuse; each holds its transfer buffers, so the pool is bounded.
constexpr size_t MaxIdleHandles = 1024;

}  // namespace

// Curl holds a raw pointer to this as callback data, so it must keep its address: `shards_` owns
// it through a unique_ptr and can grow freely.
struct MultiTransport::Shard {
    MultiTransport* owner = nullptr;
    uint32_t index = 0;
    CURLM* multi = nullptr;
    size_t endpoints = 0;
    std::optional<Clock::time_point> deadline;  // curl's next timeout, when it asked for one
};

struct MultiTransport::Transfer {
    // Kept apart from the call, which moves into the exchange, so that abortAll can still find the
    // shard.
    std::string endpoint;
    std::unique_ptr<HttpExchange> exchange;
    OutcomeDone done;
    CURL* easy = nullptr;
};

MultiTransport::MultiTransport(size_t endpointsPerShard, size_t connectionBudget)
    : endpointsPerShard_(std::max<size_t>(1, endpointsPerShard)), budget_(connectionBudget) {
    InitCurlOnce();
    startLoop([this] { loop(); });
}

// The loop stops first because nothing here takes a lock. Easy handles must leave their multi
// handle before that is cleaned up, which abortAll sees to.
MultiTransport::~MultiTransport() {
    stopLoop();
    abortAll();
    for (CURL* easy : idleHandles_) {
        curl_easy_cleanup(easy);
    }
    for (auto& shard : shards_) {
        curl_multi_cleanup(shard->multi);
    }
}

// Curl calls this when its interest in a socket changes, and the epoll set follows.
int MultiTransport::onSocket(CURL*, curl_socket_t socket, int what, void* shardPointer, void* socketData) {
    auto* shard = static_cast<Shard*>(shardPointer);
    const int epollFd = shard->owner->epollFd();
    if (what == CURL_POLL_REMOVE) {
        ::epoll_ctl(epollFd, EPOLL_CTL_DEL, socket, nullptr);
        return 0;
    }
    epoll_event event{};
    event.events = ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
    // The upper half names the shard and the lower half the socket: shard 2 with socket 17 gives 2
    // * 2^32 + 17 = 8589934609. The loop splits it again with a shift and a mask.
    event.data.u64 = (uint64_t{shard->index} << 32) | static_cast<uint32_t>(socket);
    // curl keeps the mark given with curl_multi_assign until it removes the socket: marked sockets are in
    // the epoll set already, so each change is a single system call.
    if (socketData != nullptr) {
        ::epoll_ctl(epollFd, EPOLL_CTL_MOD, socket, &event);
    } else {
        ::epoll_ctl(epollFd, EPOLL_CTL_ADD, socket, &event);
        curl_multi_assign(shard->multi, socket, shard);
    }
    return 0;
}

// Only notes the time, since curl must not be called again from inside its own callback; the loop
// acts on it. A negative timeout cancels the timer, and 0 makes it due at once, which is how a
// newly added transfer gets going.
int MultiTransport::onTimer(CURLM*, long timeoutMs, void* shardPointer) {
    auto* shard = static_cast<Shard*>(shardPointer);
    if (timeoutMs < 0) {
        shard->deadline.reset();
    } else {
        shard->deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    return 0;
}

// An endpoint stays with its first shard for good, because its open connection rests in that multi
// handle's cache.
MultiTransport::Shard& MultiTransport::shardFor(const std::string& endpoint) {
    if (auto known = endpointShard_.find(endpoint); known != endpointShard_.end()) {
        return *shards_[known->second];
    }
    // Shards fill in order, so only the last can have room: with 250 per shard, the 251st endpoint
    // opens the second one.
    if (shards_.empty() || shards_.back()->endpoints >= endpointsPerShard_) {
        auto shard = std::make_unique<Shard>();
        shard->owner = this;
        shard->index = static_cast<uint32_t>(shards_.size());
        shard->multi = curl_multi_init();
        curl_multi_setopt(shard->multi, CURLMOPT_SOCKETFUNCTION, &MultiTransport::onSocket);
        curl_multi_setopt(shard->multi, CURLMOPT_SOCKETDATA, shard.get());
        curl_multi_setopt(shard->multi, CURLMOPT_TIMERFUNCTION, &MultiTransport::onTimer);
        curl_multi_setopt(shard->multi, CURLMOPT_TIMERDATA, shard.get());
        // Room for every endpoint's open connection, however few calls are in flight.
        curl_multi_setopt(shard->multi, CURLMOPT_MAXCONNECTS, static_cast<long>(endpointsPerShard_ + 16));
        shards_.push_back(std::move(shard));
        shardCount_ = shards_.size();
    }
    Shard& shard = *shards_.back();
    ++shard.endpoints;
    ++endpointCount_;
    endpointShard_.emplace(endpoint, shard.index);
    // One more endpoint changes the divisor, and so the share of every shard.
    applyBudget();
    return shard;
}

void MultiTransport::SetConnectionBudget(size_t connections) {
    budget_.store(connections);
}

// Shares are rounded down: a budget of 100 over shards of 250 and 50 endpoints gives 100 * 250 /
// 300 = 83 and 100 * 50 / 300 = 16. The minimum of 1 matters because curl would read a share of 0
// as no limit.
void MultiTransport::applyBudget() {
    const size_t budget = budget_.load();
    appliedBudget_ = budget;
    for (const auto& shard : shards_) {
        // curl counts every connection of the handle, busy or resting, against this limit (0: none).
        const size_t share =
            budget == 0 || endpointCount_ == 0 ? 0 : std::max<size_t>(1, budget * shard->endpoints / endpointCount_);
        curl_multi_setopt(shard->multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(share));
    }
}

// A call that cannot be started still gets its callback, with an error and no time on the wire.
void MultiTransport::start(RpcCall call, OutcomeDone done) {
    Shard& shard = shardFor(call.endpoint);
    CURL* easy = nullptr;
    // Handles are kept for the next call (any node's): making one and its buffers anew for every call
    // showed up as a tenth of the poller's time in malloc. The connection itself waits in the shard's cache.
    if (!idleHandles_.empty()) {
        easy = idleHandles_.back();
        idleHandles_.pop_back();  // every option is set again by Prepare
    } else {
        easy = curl_easy_init();
    }
    if (easy == nullptr) {
        done(Fail("无法创建 HTTP 连接"), OnWire{0});
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->endpoint = call.endpoint;
    transfer->exchange = std::make_unique<HttpExchange>(std::move(call));
    transfer->done = std::move(done);
    transfer->easy = easy;
    transfer->exchange->Prepare(easy);
    // Lets finish get from the bare easy handle back to its transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    if (curl_multi_add_handle(shard.multi, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        transfer->done(Fail("无法开始 HTTP 请求"), OnWire{0});
        return;
    }
    // From here the set holds the only pointer to the transfer; finish or abortAll takes ownership
    // back and frees it.
    inFlight_.insert(transfer.release());
}

void MultiTransport::finish(Shard& shard, CURL* easy, CURLcode code) {
    Transfer* transfer = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
    // The handle must be detached before it can go to the pool and join another multi handle.
    curl_multi_remove_handle(shard.multi, easy);
    std::unique_ptr<Transfer> owned(transfer);
    inFlight_.erase(transfer);
    HttpOutcome outcome = owned->exchange->Finish(easy, code);
    // libcurl starts the transfer when the connection is made: from there to the end is the time on the wire.
    curl_off_t pretransfer = 0;
    curl_off_t total = 0;
    curl_easy_getinfo(easy, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &total);
    const OnWire onWire{std::max<curl_off_t>(0, total - pretransfer)};
    if (idleHandles_.size() < MaxIdleHandles) {
        idleHandles_.push_back(easy);
    } else {
        curl_easy_cleanup(easy);
    }
    // Runs last, when the transfer is out of `inFlight_` and the handle is already back in the
    // pool or freed.
    owned->done(std::move(outcome), onWire);
}

void MultiTransport::drainFinished(Shard& shard) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(shard.multi, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // Copied out first: the message is no longer valid once finish removes the handle from the
        // multi handle.
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        finish(shard, easy, code);
    }
}

void MultiTransport::startQueued() {
    for (auto& [call, done] : takeQueued()) {
        start(std::move(call), std::move(done));
    }
}

void MultiTransport::loop() {
    std::vector<epoll_event> events(256);
    for (;;) {
        if (stopping()) {
            return;
        }
        // Applied here rather than in the setter, as the multi handles may be used by one thread
        // at a time.
        if (budget_.load() != appliedBudget_) {
            applyBudget();
        }
        startQueued();
        // The longest wait, so a budget changed without a wake-up is noticed within about a
        // second.
        int waitMs = 1000;
        const auto now = Clock::now();
        for (const auto& shard : shards_) {
            if (shard->deadline) {
                // Rounded up, so 0.4 ms left waits 1 ms; rounded down it would wait 0 and spin
                // until the deadline. One already past comes out negative and is clamped to 0.
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*shard->deadline - now).count();
                waitMs = std::clamp<int>(static_cast<int>(left), 0, waitMs);
            }
        }
        if (hasQueued()) {
            waitMs = 0;  // calls submitted by the replies just handled start without waiting
        }
        const int ready = ::epoll_wait(epollFd(), events.data(), static_cast<int>(events.size()), waitMs);
        // An interrupted wait leaves `ready` at -1, so the socket loop is skipped and the timers
        // are still checked.
        if (ready < 0 && errno != EINTR) {
            return;
        }
        for (int i = 0; i < ready; ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag == WakeTag) {
                acknowledgeWake();
                continue;
            }
            Shard& shard = *shards_[tag >> 32];
            const auto socket = static_cast<curl_socket_t>(tag & 0xffffffffu);
            const uint32_t flags = events[i].events;
            // Errors and hang-ups are passed on as well, so that curl looks at the socket and ends
            // the transfer if need be.
            const int action = ((flags & EPOLLIN) ? CURL_CSELECT_IN : 0) | ((flags & EPOLLOUT) ? CURL_CSELECT_OUT : 0) |
                               ((flags & (EPOLLERR | EPOLLHUP)) ? CURL_CSELECT_ERR : 0);
            int running = 0;
            curl_multi_socket_action(shard.multi, socket, action, &running);
            drainFinished(shard);
        }
        // Read again, since the wait and the replies just handled took time and more deadlines may
        // have passed.
        const auto after = Clock::now();
        for (const auto& shard : shards_) {
            if (shard->deadline && *shard->deadline <= after) {
                shard->deadline.reset();  // curl may set a new one during the action
                int running = 0;
                curl_multi_socket_action(shard->multi, CURL_SOCKET_TIMEOUT, 0, &running);
                drainFinished(*shard);
            }
        }
    }
}

// Each transfer is freed while the set still holds its pointer, so the set is cleared only after
// the walk. The shard lookup cannot miss, as start assigns the endpoint before a transfer exists.
// Calls that never left the queue are failed last.
void MultiTransport::abortAll() {
    for (Transfer* transfer : inFlight_) {
        std::unique_ptr<Transfer> owned(transfer);
        CURL* easy = owned->easy;
        curl_multi_remove_handle(shards_[endpointShard_.at(owned->endpoint)]->multi, easy);
        curl_easy_cleanup(easy);
        owned->done(Fail(TransportStoppedText), OnWire{0});
    }
    inFlight_.clear();
    failQueued();
}

}  // namespace stakeboard::rpc
