#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

#include "core/task_pool.h"

namespace stakeboard::ui {

// The pool the console's background work runs on: node calls of dialogs and panels, waits for the poller.
// Never Qt's global pool, which the application waits for when it ends.
TaskPool& BackgroundPool();
// Drops queued work and waits for running work. Called once the event loop has ended, before the
// application object goes (results are handed over through it).
void StopBackgroundPool();

// The queue the registry's saving operations run on (group and peer changes, the show switch, the
// statistics server): one at a time, in the order they were asked for, never on the GUI thread.
SerialQueue& SaveQueue();
// Runs the saves already asked for, then stops the queue. Called once the event loop has ended: a change
// the operator made is never lost to closing the window.
void FinishSaves();

namespace detail {

template <typename Task>
auto runTask(Task& task, std::stop_token stop) {
    if constexpr (std::is_invocable_v<Task&, std::stop_token>) {
        return task(stop);
    } else {
        return task();
    }
}

// Calls `finish` on the GUI thread with what `make` gives, or with nothing when `make` gives nothing, unless
// `receiver` is gone by then. The application object outlives the pool and the save queue (they stop
// before it goes), so it can always take the call; the receiver is looked at on the GUI thread, where it
// is destroyed.
template <typename Make, typename Finish>
void handOver(const QPointer<QObject>& receiver, const std::shared_ptr<Finish>& finish, Make&& make) {
    using Value = decltype(make());
    if constexpr (std::is_void_v<Value>) {
        make();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, finish] {
                if (receiver) {
                    (*finish)();
                }
            },
            Qt::QueuedConnection);
    } else {
        auto value = std::make_shared<Value>(make());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [receiver, finish, value] {
                if (receiver) {
                    (*finish)(std::move(*value));
                }
            },
            Qt::QueuedConnection);
    }
}

}  // namespace detail

// Runs `task` (callable with or without a std::stop_token) on BackgroundPool and hands its result to `done`
// on the GUI thread. The result is dropped if `context` is destroyed first, or if the pool stops before
// the task has run. `task` must be copyable; it runs without any lock held.
template <typename Task, typename Done>
void RunThen(QObject* context, Task task, Done done) {
    QPointer<QObject> receiver(context);
    auto finish = std::make_shared<Done>(std::move(done));
    BackgroundPool().Submit([receiver, finish, task = std::move(task)](std::stop_token stop) mutable {
        detail::handOver(receiver, finish, [&task, &stop] { return detail::runTask(task, stop); });
    });
}

// Runs `operation` on SaveQueue and hands its result to `done` on the GUI thread, unless `context` is
// destroyed first (the operation itself runs regardless). `operation` must be copyable. `done` takes the
// operation's result, or nothing when it gives none.
template <typename Operation, typename Done>
void SaveThen(QObject* context, Operation operation, Done done) {
    QPointer<QObject> receiver(context);
    auto finish = std::make_shared<Done>(std::move(done));
    SaveQueue().Submit([receiver, finish, operation = std::move(operation)]() mutable {
        detail::handOver(receiver, finish, [&operation] { return operation(); });
    });
}

}  // namespace stakeboard::ui
