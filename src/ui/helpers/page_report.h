#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace stakeboard::ui {

// How a dialog tells the page that opened it that it is done: the page's callback, called on the GUI thread
// and only while `receiver` (the page) lives. Dialogs never reach into pages.
struct PageReport {
    QPointer<QObject> receiver;
    std::function<void()> call;

    void operator()() const {
        if (receiver && call) {
            call();
        }
    }
};

}  // namespace stakeboard::ui
