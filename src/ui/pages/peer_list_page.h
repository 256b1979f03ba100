#pragma once

#include <stop_token>
#include <string>

#include "ui/helpers/refresh_registry.h"

class QWidget;

namespace stakeboard::ui {
class PageContainer;
}

namespace stakeboard::ui::peerui {

// Builds the node page into `container`. For now the page is empty; the title bar names it.
void PeelListPage(std::stop_token context, QWidget* window, PageContainer* container);

// Brings the registered widgets of the peer stored under `index` up to date with its live data. Does
// nothing when the registry no longer holds that peer; skips absent fields.
void RefreshUI(const std::string& index, const PeerRefreshObjectRegistry::Record& record);

}  // namespace stakeboard::ui::peerui
