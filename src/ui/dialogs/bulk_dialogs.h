#pragma once

#include <functional>
#include <string>
#include <vector>

class QDialog;
class QObject;
class QWidget;

namespace stakeboard::ui {
class FormDialog;
}  // namespace stakeboard::ui

// The dialogs of the node table's work on a selection. Each opens over `window`, runs its operation on the
// save queue (one save for all the peers; a failed save puts them all back and is shown in "错误") and tells
// the page when it is done, while `receiver` lives, so that the page reloads.
namespace stakeboard::ui::peerui {

// Object name of the group choice of the move dialog.
inline constexpr const char* MoveGroupSelect = "moveGroup";

// "移动到分组": a choice of the groups; confirmed, the peers under `indexes` move into it (PeersMove).
FormDialog* showMoveToGroupDialog(QWidget* window, std::vector<std::string> indexes, QObject* receiver,
                                  std::function<void()> done);

// One confirmation naming the count ("确定移除选中的 %1 个节点?"); confirmed, the peers under `indexes` are
// removed together (PeersRemove, about a second in the background). `started` runs once it is under way.
QDialog* showBulkRemoveDialog(QWidget* window, std::vector<std::string> indexes, QObject* receiver,
                              std::function<void()> started, std::function<void()> done);

}  // namespace stakeboard::ui::peerui
