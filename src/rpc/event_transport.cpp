#include "rpc/event_transport.h"

#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <iterator>

#include "rpc/wire_format.h"

namespace stakeboard::rpc {

namespace {

// The result can be ignored: on a non-blocking eventfd this write is refused when the counter is
// full, and then the descriptor is readable anyway.
void wake(int fd) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

}  // namespace

EventTransport::EventTransport()
    : epollFd_(::epoll_create1(EPOLL_CLOEXEC)), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Level-triggered, so a wake-up keeps the descriptor ready until acknowledgeWake reads it.
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = WakeTag;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &event);
}

EventTransport::~EventTransport() {
    ::close(wakeFd_);
    ::close(epollFd_);
}

void EventTransport::Submit(const std::string& endpoint, const std::string& rpcUser, const std::string& rpcPwd,
                            const nlohmann::json& request, Done done) {
    Result<std::string> body = WriteRequestBody(request);
    if (!body) {
        done(std::unexpected(body.error()));
        return;
    }
    Submit(RpcCall{endpoint, rpcUser, rpcPwd, std::move(*body), {}}, std::move(done));
}

void EventTransport::Submit(RpcCall call, Done done) {
    Submit(std::move(call),
           TimedDone([done = std::move(done)](Result<PostResult> reply, OnWire) { done(std::move(reply)); }));
}

void EventTransport::Submit(RpcCall call, TimedDone done) {
    SubmitRaw(std::move(call), OutcomeDone([done = std::move(done)](Result<HttpOutcome> outcome, OnWire onWire) {
                  done(outcome ? InterpretOutcome(*outcome) : std::unexpected(std::move(outcome.error())), onWire);
              }));
}

void EventTransport::SubmitRaw(RpcCall call, OutcomeDone done) {
    if (Status usable = CheckCredentials(call.rpcUser, call.rpcPwd); !usable) {
        done(std::unexpected(usable.error()), OnWire{0});
        return;
    }
    bool needsWake = false;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            // One wake-up per batch: the loop takes the whole queue at once, and a call submitted from the
            // loop's own thread (a reply's follow-up) is picked up before it waits again.
            if (std::this_thread::get_id() == loopThread_) {
                followUps_.emplace_back(std::move(call), std::move(done));
            } else {
                needsWake = queue_.empty();
                queue_.emplace_back(std::move(call), std::move(done));
            }
            done = nullptr;
        }
    }
    if (done) {
        done(Fail(TransportStoppedText), OnWire{0});
        return;
    }
    if (needsWake) {
        wake(wakeFd_);
    }
}

void EventTransport::startLoop(std::function<void()> loop) {
    thread_ = std::thread([this, loop = std::move(loop)] {
        // A write to a connection the node has reset raises SIGPIPE in the writing thread, whose default ends
        // the process. The plain path sends with MSG_NOSIGNAL, but OpenSSL's socket BIO writes with write(2):
        // blocked here, the signal stays pending on this thread and the write fails with EPIPE, which ends
        // the call.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        {
            std::lock_guard lock(mutex_);
            loopThread_ = std::this_thread::get_id();
        }
        loop();
    });
}

void EventTransport::acknowledgeWake() {
    uint64_t count = 0;
    // One read sets the counter to zero, however many wake-ups were written.
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
}

EventTransport::Submitted EventTransport::takeSubmitted() {
    Submitted submitted;
    std::lock_guard lock(mutex_);
    submitted.followUps.swap(followUps_);
    submitted.others.swap(queue_);
    return submitted;
}

EventTransport::Queued EventTransport::takeQueued() {
    Submitted submitted = takeSubmitted();
    Queued& queued = submitted.followUps;
    queued.insert(queued.end(), std::make_move_iterator(submitted.others.begin()),
                  std::make_move_iterator(submitted.others.end()));
    return std::move(queued);
}

bool EventTransport::hasQueued() {
    std::lock_guard lock(mutex_);
    return !queue_.empty() || !followUps_.empty();
}

bool EventTransport::stopping() {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void EventTransport::stopLoop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake(wakeFd_);
    if (thread_.joinable()) {
        thread_.join();
    }
}

void EventTransport::failQueued() {
    // The batch is taken out first, so the callbacks run without the lock.
    for (auto& [call, done] : takeQueued()) {
        done(Fail(TransportStoppedText), OnWire{0});
    }
}

}  // namespace stakeboard::rpc
