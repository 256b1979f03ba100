#pragma once

#include <functional>

class QWidget;

namespace stakeboard::ui {

struct MenuActions {
    std::function<void()> home;
    std::function<void()> peers;
    std::function<void()> groups;
};

// The menu: the home entry, then the "节点管理" section (open) with the node and group entries, then the
// "桌面通知" switch.
QWidget* BuildMenuPage(const MenuActions& actions);

}  // namespace stakeboard::ui
