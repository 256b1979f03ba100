#pragma once

#include <QString>

#include "ui/helpers/atomic_value.h"

namespace stakeboard::ui {

// Titles of the three pages of the menu; the title names the page on screen.
inline const QString OverviewTitle = QStringLiteral("全网数据");
inline const QString PeersTitle = QStringLiteral("节点");
inline const QString GroupsTitle = QStringLiteral("分组");

// The title of the page last chosen from the menu: which page the refresh loop serves. Written by the menu
// on the GUI thread, replaced whole.
extern AtomicValue<QString> RefresType;

// The current value of RefresType, "" before the window first set it.
QString CurrentRefresType();

}  // namespace stakeboard::ui
