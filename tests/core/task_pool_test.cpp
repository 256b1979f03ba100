#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "core/task_pool.h"

namespace stakeboard {
namespace {

using namespace std::chrono_literals;

TEST(TaskPoolTest, BusyThreadsDoNotHoldUpNewTasksUntilTheLimit) {
    TaskPool pool(3);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> started{0};
    // Two tasks that wait, as calls to a silent node do.
    for (int i = 0; i < 2; ++i) {
        pool.Submit([&, released](std::stop_token) {
            ++started;
            released.wait();
        });
    }
    std::promise<void> third;
    pool.Submit([&](std::stop_token) { third.set_value(); });
    EXPECT_EQ(third.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(pool.threadCount(), 3u);

    // At the limit, a fourth task waits for a free thread.
    std::promise<void> fourth;
    auto fourthDone = fourth.get_future();
    while (started < 2) {
        std::this_thread::sleep_for(1ms);
    }
    pool.Submit([&, released](std::stop_token) { released.wait(); });
    pool.Submit([&](std::stop_token) { fourth.set_value(); });
    EXPECT_EQ(fourthDone.wait_for(100ms), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(fourthDone.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(pool.threadCount(), 3u);
}

TEST(TaskPoolTest, StopDropsQueuedTasksAndTellsRunningOnes) {
    TaskPool pool(1);
    std::promise<void> running;
    std::atomic<bool> sawStop{false};
    pool.Submit([&](std::stop_token stop) {
        running.set_value();
        while (!stop.stop_requested()) {
            std::this_thread::sleep_for(1ms);
        }
        sawStop = true;
    });
    running.get_future().wait();
    // Queued behind the running task: dropped unrun, its captures released.
    auto held = std::make_shared<int>(1);
    std::atomic<bool> ran{false};
    pool.Submit([&ran, held](std::stop_token) { ran = true; });
    EXPECT_EQ(held.use_count(), 2);
    pool.Stop();
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1);
    // A stopped pool takes nothing more.
    EXPECT_FALSE(pool.Submit([&ran](std::stop_token) { ran = true; }));
    EXPECT_FALSE(ran);
}

// Code deep inside a task sees the pool's token without being handed it; elsewhere the token never stops.
TEST(TaskPoolTest, CurrentTaskStopTokenIsThePoolsInsideATaskOnly) {
    EXPECT_FALSE(CurrentTaskStopToken().stop_possible());
    TaskPool pool(1);
    std::promise<void> running;
    std::atomic<bool> sawStop{false};
    pool.Submit([&](std::stop_token) {
        running.set_value();
        const std::stop_token current = CurrentTaskStopToken();
        while (!current.stop_requested()) {
            std::this_thread::sleep_for(1ms);
        }
        sawStop = true;
    });
    running.get_future().wait();
    pool.Stop();
    EXPECT_TRUE(sawStop);
}

// Finishing runs every task already queued, in order, however long the first one takes; then nothing more
// is taken.
TEST(SerialQueueTest, FinishRunsEverythingQueuedInOrder) {
    SerialQueue queue;
    std::vector<int> order;  // only the queue's thread writes it before Finish returns
    for (int i = 0; i < 50; ++i) {
        queue.Submit([&order, i] {
            if (i == 0) {
                std::this_thread::sleep_for(100ms);
            }
            order.push_back(i);
        });
    }
    queue.Finish();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[static_cast<size_t>(i)], i);
    }
    EXPECT_FALSE(queue.Submit([&order] { order.push_back(-1); }));
    EXPECT_EQ(order.size(), 50u);
}

}  // namespace
}  // namespace stakeboard
