#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent>

#include <type_traits>
#include <utility>

namespace stakeboard::ui {

// Runs `task` on the thread pool and hands its result to `done` on the GUI thread. The result is dropped
// if `context` is destroyed first; `context` also owns the watcher.
template <typename Task, typename Done>
void RunThen(QObject* context, Task task, Done done) {
    using Value = std::invoke_result_t<Task>;
    auto* watcher = new QFutureWatcher<Value>(context);
    QObject::connect(watcher, &QFutureWatcher<Value>::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->result());
                     });
    watcher->setFuture(QtConcurrent::run(std::move(task)));
}

}  // namespace stakeboard::ui
