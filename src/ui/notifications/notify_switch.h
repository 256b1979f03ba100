#pragma once

#include <functional>

#include "core/error.h"

class QWidget;
class QCheckBox;

namespace stakeboard::ui::notifications {

// Saves every toggle of `box` with `save` (called with the new state) on the save queue; a save that fails
// puts the switch back, without a second save, and shows why in its tooltip. GUI thread.
void SaveWhenToggled(QCheckBox* box, std::function<Status(bool)> save);

// The menu's "桌面通知" switch: shows the configuration's setting (on unless the file says otherwise) and
// saves a change through the save queue. A save that fails puts the switch back.
QCheckBox* MakeNotifySwitch(QWidget* parent = nullptr);

}  // namespace stakeboard::ui::notifications
