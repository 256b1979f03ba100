#include "ui/panels/panels.h"
#include "ui/panels/placeholder_panel.h"

namespace stakeboard::ui::panels {

QWidget* contentMultSignItem(QWidget*, const std::shared_ptr<Peer>&) {
    return PlaceholderPanel("multSignPanel");
}

}  // namespace stakeboard::ui::panels
