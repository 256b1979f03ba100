#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace stakeboard::ui {

struct MenuActions {
    std::function<void()> home;
    std::function<void()> peers;
    std::function<void()> groups;
    std::function<void()> events;
    // The operator chose a language: a value of the "language" key, or empty to follow the system again.
    std::function<void(const std::optional<std::string>&)> language;
};

// The menu: the home entry, then the "节点管理" section (open) with the node and group entries, the "事件"
// entry, then the "桌面通知" switch, the "关闭窗口时保留在托盘" switch (greyed without a system tray), the
// "密码保存在系统钥匙串" switch (ui/pages/keyring_row.h) and the "语言 / Language" choice (showing the stored choice; a
// different one goes to `actions.language`).
QWidget* BuildMenuPage(const MenuActions& actions);

// The options of the language choice, in the order the menu lists them, with the "language" value each
// stands for: follow the system, Chinese, English. The language names are written in their own language,
// so that each reader finds theirs whatever the window speaks.
struct LanguageOption {
    QString text;
    std::optional<std::string> choice;
};
std::vector<LanguageOption> LanguageOptions();

}  // namespace stakeboard::ui
