#include "ui/panels/panels.h"
#include "ui/panels/placeholder_panel.h"

namespace stakeboard::ui::panels {

QWidget* contentOfCommunityItem(QWidget*, const std::shared_ptr<Peer>&) {
    return PlaceholderPanel("communityPanel");
}

}  // namespace stakeboard::ui::panels
