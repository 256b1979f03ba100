#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace stakeboard {

// A small pool of threads for background work that may wait on the network (a node call blocks for up
// to 6 seconds). Threads are started as work arrives, up to `maxThreads`, and live until the pool stops.
//
// Every task gets the pool's stop token: once Stop() has been called, a task still queued is dropped without
// running, and a running task may look at the token to give up early. Stop() waits for the running tasks
// only; whoever queued work learns of a dropped task from its own bookkeeping (a promise destroyed unkept).
//
// Thread-safe: Submit and Stop may be called from any thread, but not from one of the pool's own tasks.
class TaskPool {
public:
    using Task = std::function<void(std::stop_token)>;

    explicit TaskPool(size_t maxThreads);
    ~TaskPool();  // Stop()
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues `task`; false (and the task destroyed unrun) once the pool is stopping.
    bool Submit(Task task);
    // Drops the queued tasks, asks the running ones to stop and waits for them to return. Idempotent.
    void Stop();

    // Threads started so far; tasks queued and not yet started.
    size_t threadCount() const;
    size_t queuedCount() const;

private:
    void work(std::stop_token stop);

    const size_t maxThreads_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<Task> queue_;  // guarded by mutex_
    size_t idle_ = 0;         // guarded by mutex_
    bool stopping_ = false;   // guarded by mutex_
    std::stop_source stop_;
    std::vector<std::jthread> threads_;  // guarded by mutex_
};

// Runs tasks one at a time, in the order they were given, on a thread of its own: work that must happen in
// order and must not be lost, such as saving the registry. Finish() lets everything already queued run,
// then ends the thread; nothing is dropped.
//
// Thread-safe: Submit and Finish may be called from any thread, but not from one of the queue's own tasks.
class SerialQueue {
public:
    using Task = std::function<void()>;

    SerialQueue() = default;
    ~SerialQueue();  // Finish()
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues `task`; false (and the task destroyed unrun) once the queue is finishing.
    bool Submit(Task task);
    // Runs what is queued, then stops. Idempotent.
    void Finish();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;  // guarded by mutex_
    bool finishing_ = false;  // guarded by mutex_
    std::thread thread_;      // started with the first task
};

// The stop token of the pool task running on the calling thread; a token that never stops elsewhere. Lets a
// blocking call deep inside a task (a node call waiting on a silent node) give up when the pool stops,
// without every layer in between passing the token along.
std::stop_token CurrentTaskStopToken();

}  // namespace stakeboard
