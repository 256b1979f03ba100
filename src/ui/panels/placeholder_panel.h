#pragma once

#include <QWidget>

namespace stakeboard::ui::panels {

// A plain card standing in a section whose operations the console does not offer yet.
QWidget* PlaceholderPanel(const char* objectName);

}  // namespace stakeboard::ui::panels
