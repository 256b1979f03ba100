#include "ui/panels/panels.h"
#include "ui/panels/placeholder_panel.h"

namespace stakeboard::ui::panels {

QWidget* contentOfLightItem(QWidget*, const std::shared_ptr<Peer>&) {
    return PlaceholderPanel("lightPanel");
}

}  // namespace stakeboard::ui::panels
