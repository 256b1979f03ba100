#pragma once

#include <QString>

namespace stakeboard::ui {

// Titles of the three pages of the menu; the title names the page on screen.
inline const QString OverviewTitle = QStringLiteral("全网数据");
inline const QString PeersTitle = QStringLiteral("节点");
inline const QString GroupsTitle = QStringLiteral("分组");

}  // namespace stakeboard::ui
