#include "ui/helpers/background.h"

namespace stakeboard::ui {

namespace {

// Enough for a page's lookups and a transaction or two to wait on silent nodes side by side.
constexpr size_t MaxBackgroundThreads = 8;

}  // namespace

TaskPool& BackgroundPool() {
    static TaskPool pool(MaxBackgroundThreads);
    return pool;
}

void StopBackgroundPool() {
    BackgroundPool().Stop();
}

SerialQueue& SaveQueue() {
    static SerialQueue queue;
    return queue;
}

void FinishSaves() {
    SaveQueue().Finish();
}

}  // namespace stakeboard::ui
