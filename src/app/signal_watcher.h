#pragma once

#include <atomic>
#include <stop_token>
#include <thread>

namespace stakeboard::app {

// Blocks interrupt and terminate in the calling thread and in every thread started from it afterwards,
// so that they reach the watcher instead of ending the process. Call it first thing in main.
void BlockTerminationSignals();

// Waits for the first interrupt or terminate and cancels the run context once. Later signals stay
// blocked and have no effect. Destroying the watcher ends its thread.
//
// Started with `EndProcessUntilRunning`, a signal that comes before Running() ends the process at once
// with status 0, as a stop does later: start-up (reading the configuration file, which may be large or on
// a file system that hangs) has nothing to finish or save, and must not keep an operator's Ctrl-C or a
// service manager's SIGTERM waiting.
class SignalWatcher {
public:
    enum class EarlySignal { CancelContext, EndProcessUntilRunning };

    explicit SignalWatcher(std::stop_source context, EarlySignal early = EarlySignal::CancelContext);
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    // Start-up is over: from now on a signal only cancels the context. Any thread.
    void Running() { running_.store(true); }

private:
    std::atomic<bool> running_;
    std::jthread thread_;
};

}  // namespace stakeboard::app
