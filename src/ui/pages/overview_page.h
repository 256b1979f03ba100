#pragma once

class QWidget;

namespace stakeboard::ui {
class PageContainer;
}

// The home page: the chain-wide figures of the statistics server and the button that sets its address.
namespace stakeboard::ui::allnetworkui {

// Builds the page into `container` from the current figures and registers its five value texts.
void ShowMaster(QWidget* window, PageContainer* container);

// Copies the current figures into the registered texts; nothing before the page was first built.
void RefreshUI();

}  // namespace stakeboard::ui::allnetworkui
