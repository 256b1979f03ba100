/*
 * Runs background tasks on threads that sleep on a condition variable until work is queued.
 * TaskPool adds a thread when the idle ones cannot cover the queue, and on Stop discards what has
 * not started; SerialQueue has one thread, which drains the queue before Finish returns. In both,
 * a mutex guards the queue and flags, and tasks run and are destroyed with it released.
 */
#include "core/task_pool.h"

#include <utility>

namespace stakeboard {

namespace {
thread_local std::stop_token currentTaskStop;
}  // namespace

std::stop_token CurrentTaskStopToken() {
    return currentTaskStop;
}

// With zero threads Submit would queue tasks that nothing runs, hence at least one.
TaskPool::TaskPool(size_t maxThreads) : maxThreads_(maxThreads == 0 ? 1 : maxThreads) {}

TaskPool::~TaskPool() {
    Stop();
}

bool TaskPool::Submit(Task task) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        task = nullptr;  // whatever the task holds goes now, outside the lock
        return false;
    }
    queue_.push_back(std::move(task));
    // The queue size already counts the new task: one idle thread and one task waiting make 1
    // against 2, so another thread starts if there is room.
    if (idle_ >= queue_.size() || threads_.size() >= maxThreads_) {
        lock.unlock();
        wake_.notify_one();
        return true;
    }
    // Every thread is busy: one more, so a task never waits behind a call to a silent node while the pool
    // has room.
    threads_.emplace_back([this](std::stop_token) { work(stop_.get_token()); });
    return true;
}

void TaskPool::work(std::stop_token stop) {
    currentTaskStop = stop;
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, stop, [this] { return !queue_.empty(); });
        --idle_;
        // Checked before the queue is touched, since Stop has emptied it and front() would have no
        // element.
        if (stop.stop_requested()) {
            return;
        }
        Task task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        task(stop);
        task = nullptr;  // the task's captures are released before the next wait
        lock.lock();
    }
}

void TaskPool::Stop() {
    std::deque<Task> dropped;
    std::vector<std::jthread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
        threads.swap(threads_);
    }
    stop_.request_stop();
    dropped.clear();
    // Joining happens without mutex_, which a finishing worker must take again before it can
    // return.
    for (std::jthread& thread : threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

size_t TaskPool::threadCount() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

size_t TaskPool::queuedCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

SerialQueue::~SerialQueue() {
    Finish();
}

bool SerialQueue::Submit(Task task) {
    std::unique_lock lock(mutex_);
    if (finishing_) {
        lock.unlock();
        task = nullptr;
        return false;
    }
    queue_.push_back(std::move(task));
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { work(); });
    }
    lock.unlock();
    wake_.notify_one();
    return true;
}

void SerialQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !queue_.empty() || finishing_; });
        // Finishing alone does not end the loop: three tasks queued at Finish all run first.
        if (queue_.empty()) {
            return;  // finishing, and nothing left
        }
        Task task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
    }
}

void SerialQueue::Finish() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
        thread.swap(thread_);
    }
    wake_.notify_all();
    if (thread.joinable()) {
        thread.join();
    }
}

}  // namespace stakeboard
