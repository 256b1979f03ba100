#pragma once

class QDialog;
class QWidget;

namespace stakeboard::ui {

class FormDialog;
class GroupList;

// Each dialog opens over `window`, runs its group operation on confirm, shows a failure in an information
// dialog "错误", and refreshes `list` afterwards whether the operation failed or not.
FormDialog* showAddGroupDialog(QWidget* window, GroupList* list);
FormDialog* showEditGroupDialog(QWidget* window, int position, GroupList* list);
QDialog* showRemoveGroupDialog(QWidget* window, int position, GroupList* list);

}  // namespace stakeboard::ui
