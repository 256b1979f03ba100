#pragma once

class QWidget;
class QCheckBox;

namespace stakeboard::ui::notifications {

// The menu's "桌面通知" switch: shows the configuration's setting (on unless the file says otherwise) and
// saves a change through the save queue. A save that fails puts the switch back.
QCheckBox* MakeNotifySwitch(QWidget* parent = nullptr);

}  // namespace stakeboard::ui::notifications
