#pragma once

#include <stop_token>
#include <thread>

namespace stakeboard::app {

// Blocks interrupt and terminate in the calling thread and in every thread started from it afterwards,
// so that they reach the watcher instead of ending the process. Call it first thing in main.
void BlockTerminationSignals();

// Waits for the first interrupt or terminate and cancels the run context once. Later signals stay
// blocked and have no effect. Destroying the watcher ends its thread.
class SignalWatcher {
public:
    explicit SignalWatcher(std::stop_source context);
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    std::jthread thread_;
};

}  // namespace stakeboard::app
