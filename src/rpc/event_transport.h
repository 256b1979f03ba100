#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "rpc/post_result.h"
#include "rpc/records.h"
#include "rpc/rpc_call.h"
#include "rpc/wire_format.h"

namespace stakeboard::rpc {

// What a call still queued or in flight ends with when its transport goes.
inline constexpr const char* TransportStoppedText = QT_TRANSLATE_NOOP("CoreText", "RPC 传输已停止");

// The calling side the event-driven transports share: a call is handed from any thread to the transport's
// own loop thread through a queue, with one eventfd wake-up per batch.
class EventTransport {
public:
    using Done = std::function<void(Result<PostResult>)>;
    // A call's time on the wire: from the first byte of its request written to the last byte of its reply
    // read (to the call's end when no whole reply came); zero when no byte was written. The time the call
    // waited in this process (queued, connecting, waiting for a descriptor) is not in it.
    using OnWire = std::chrono::microseconds;
    using TimedDone = std::function<void(Result<PostResult>, OnWire)>;
    // The exchange as it came, before the protocol read its body: for callers that read a reply straight
    // into their records (InterpretGetInfo, InterpretListAccounts). The error is this process's (a refused
    // request, a stopped transport).
    using OutcomeDone = std::function<void(Result<HttpOutcome>, OnWire)>;

    EventTransport(const EventTransport&) = delete;
    EventTransport& operator=(const EventTransport&) = delete;

    // Starts a call from any thread. `done` runs once, on a transport thread (or at once on the calling
    // thread when the request cannot be written or the transport is stopping); it must be short and must
    // not wait on the transport.
    void Submit(const std::string& endpoint, const std::string& rpcUser, const std::string& rpcPwd,
                const nlohmann::json& request, Done done);
    void Submit(RpcCall call, Done done);
    // The same, with the call's time on the wire handed to `done`.
    void Submit(RpcCall call, TimedDone done);
    // The same, with the exchange handed over unread.
    void SubmitRaw(RpcCall call, OutcomeDone done);

protected:
    using Queued = std::vector<std::pair<RpcCall, OutcomeDone>>;

    // The tag of the wake-up in the epoll set; the transport tags its own descriptors otherwise.
    static constexpr uint64_t WakeTag = ~uint64_t{0};

    EventTransport();
    ~EventTransport();

    // The loop's epoll set, holding the wake-up from the start.
    int epollFd() const { return epollFd_; }
    // Runs `loop` on the transport's thread; called once, at the end of the transport's constructor.
    void startLoop(std::function<void()> loop);
    // Refuses further calls, wakes the loop and waits for it to end; called first in the destructor.
    void stopLoop();
    void acknowledgeWake();
    // The calls submitted so far, each list in the order they came: the follow-ups (submitted on the loop's
    // own thread, as a call's end starts the next step of its caller) and the others.
    struct Submitted {
        Queued followUps;
        Queued others;
    };
    Submitted takeSubmitted();
    // The same in one list, the follow-ups first.
    Queued takeQueued();
    bool hasQueued();
    bool stopping();
    // Ends every call still queued; for after the loop has ended.
    void failQueued();

private:
    int epollFd_ = -1;
    int wakeFd_ = -1;
    std::mutex mutex_;
    Queued queue_;                // guarded by mutex_; from other threads
    Queued followUps_;            // guarded by mutex_; from the loop's thread
    bool stopping_ = false;       // guarded by mutex_
    std::thread::id loopThread_;  // guarded by mutex_
    std::thread thread_;
};

}  // namespace stakeboard::rpc
