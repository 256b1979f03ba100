/*
 * Turns SIGINT and SIGTERM into a stop request on a run context. The signals must be blocked
 * before other threads start, because sigtimedwait collects them only while they stay pending.
 */
#include "app/signal_watcher.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace stakeboard::app {

namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void BlockTerminationSignals() {
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// running_ is declared before thread_, so it is set before the new thread can read it.
SignalWatcher::SignalWatcher(std::stop_source context, EarlySignal early)
    : running_(early == EarlySignal::CancelContext), thread_([this, context](std::stop_token own) mutable {
          const sigset_t set = terminationSignals();
          // Wake up now and then to notice that the process is ending without a signal.
          const timespec wake{0, 100'000'000};
          // A timeout matches neither signal, so destruction waits at most about 100 ms for this
          // check.
          while (!own.stop_requested()) {
              const int signal = sigtimedwait(&set, nullptr, &wake);
              if (signal == SIGINT || signal == SIGTERM) {
                  if (!running_.load()) {
                      std::_Exit(0);
                  }
                  context.request_stop();
                  return;
              }
          }
      }) {}

}  // namespace stakeboard::app
