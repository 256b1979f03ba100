#include "ui/panels/panels.h"
#include "ui/panels/placeholder_panel.h"

namespace stakeboard::ui::panels {

QWidget* contentOfDepositinItem(QWidget*, const std::shared_ptr<Peer>&) {
    return PlaceholderPanel("depositinPanel");
}

}  // namespace stakeboard::ui::panels
