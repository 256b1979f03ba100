#pragma once

#include <stop_token>

class QApplication;

namespace stakeboard::ui {

// Builds the main window, shows it and runs the event loop on the calling (main) thread. Returns when the
// window has closed; cancelling `context` closes it.
void Run(std::stop_token context, QApplication& app);

}  // namespace stakeboard::ui
