#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/signal_watcher.h"

namespace stakeboard::app {
namespace {

bool waitUntil(const std::stop_source& source, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!source.stop_requested() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return source.stop_requested();
}

// Each signal cancels the context once; the process itself lives on, as later signals do nothing.
TEST(SignalWatcherTest, InterruptAndTerminateCancelTheRunContext) {
    BlockTerminationSignals();
    for (int signum : {SIGINT, SIGTERM}) {
        std::stop_source context;
        SignalWatcher watcher(context);
        ASSERT_FALSE(context.stop_requested());
        ::kill(::getpid(), signum);
        EXPECT_TRUE(waitUntil(context, std::chrono::seconds(2))) << signum;
        ::kill(::getpid(), signum);  // stays pending and blocked: no effect
    }
    // Drain what is pending, so that nothing reaches a later test in this process.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    const timespec none{0, 0};
    while (sigtimedwait(&set, nullptr, &none) > 0) {
    }
}

// While the process is starting, a signal ends it at once with status 0; once it runs, the same watcher only
// cancels the context and the process lives on.
TEST(SignalWatcherTest, BeforeRunningASignalEndsTheProcessAfterItCancelsTheContext) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int signum : {SIGINT, SIGTERM}) {
        EXPECT_EXIT(
            {
                BlockTerminationSignals();
                std::stop_source context;
                SignalWatcher watcher(context, SignalWatcher::EarlySignal::EndProcessUntilRunning);
                ::kill(::getpid(), signum);
                std::this_thread::sleep_for(std::chrono::seconds(10));  // a load that takes its time
                std::_Exit(3);
            },
            ::testing::ExitedWithCode(0), "")
            << signum;
    }
    BlockTerminationSignals();
    std::stop_source context;
    SignalWatcher watcher(context, SignalWatcher::EarlySignal::EndProcessUntilRunning);
    watcher.Running();
    ::kill(::getpid(), SIGTERM);
    EXPECT_TRUE(waitUntil(context, std::chrono::seconds(2)));
}

TEST(SignalWatcherTest, EndsWithoutASignalWhenDestroyed) {
    BlockTerminationSignals();
    std::stop_source context;
    { SignalWatcher watcher(context); }  // joins its thread; a watcher that never ends hangs here
    EXPECT_FALSE(context.stop_requested());
}

}  // namespace
}  // namespace stakeboard::app
