#pragma once

class QWidget;
class QCheckBox;

namespace stakeboard::ui {

// The menu's "密码保存在系统钥匙串" row: a switch showing the stored choice (off unless the file says otherwise) and,
// under it, a line naming how many peers wait on a locked or absent keyring (hidden while none waits). A change of
// the switch moves every password on the save queue (core/keyring_passwords.h), the switch greyed meanwhile; a move
// that fails puts the switch back and shows why. The waiting peers are counted on the background pool every two
// seconds. GUI thread only; `*box` is set to the switch (for the tab order).
QWidget* MakeKeyringRow(QCheckBox** box);

}  // namespace stakeboard::ui
