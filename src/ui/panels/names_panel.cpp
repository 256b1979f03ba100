#include "ui/panels/panels.h"
#include "ui/panels/placeholder_panel.h"

namespace stakeboard::ui::panels {

QWidget* contentOfNamesItem(QWidget*, const std::shared_ptr<Peer>&) {
    return PlaceholderPanel("namesPanel");
}

}  // namespace stakeboard::ui::panels
