#pragma once

#include <functional>

class QDialog;
class QObject;
class QWidget;

namespace stakeboard::ui {

class FormDialog;

// Each dialog opens over `window`, runs its group operation on confirm, shows a failure in an information
// dialog "错误", and calls `saved` afterwards whether the operation failed or not, while `receiver` (the
// page that opened it) lives.
FormDialog* showAddGroupDialog(QWidget* window, QObject* receiver, std::function<void()> saved);
FormDialog* showEditGroupDialog(QWidget* window, int position, QObject* receiver, std::function<void()> saved);
QDialog* showRemoveGroupDialog(QWidget* window, int position, QObject* receiver, std::function<void()> saved);

}  // namespace stakeboard::ui
