#pragma once

#include <initializer_list>

class QHBoxLayout;
class QWidget;

namespace stakeboard::ui {

// `widgets` side by side from the left, a few pixels apart, with the rest of the line left empty.
QHBoxLayout* MakeRow(std::initializer_list<QWidget*> widgets);

}  // namespace stakeboard::ui
