#pragma once

#include <stop_token>

class QApplication;

namespace stakeboard::ui {

// Sets the console's style, font and palette on the running application.
void ApplyTheme();

// Builds the main window, shows it and runs the event loop on the calling (main) thread. Returns when the
// window has closed; cancelling `context` closes it.
void Run(std::stop_token context, QApplication& app);

}  // namespace stakeboard::ui
