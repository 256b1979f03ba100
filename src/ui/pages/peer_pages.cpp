/*
 * Swaps node and detail pages in one container, handing each new page a callback that builds the
 * other kind. Node pages share state_ by reference, so what one leaves there is found by the next.
 */
#include "ui/pages/peer_pages.h"

#include "core/preferences.h"
#include "ui/pages/detail_page.h"
#include "ui/pages/page_container.h"

namespace stakeboard::ui {

PeerPages::PeerPages(FleetModel& fleet, QWidget* window, PageContainer* container)
    : fleet_(fleet), window_(window), container_(container) {
    // Read once; later node pages take state_.table as showTable left it.
    state_.table = NodeViewChoice() == NodeViewTable;  // the view chosen last time
}

peerui::PeerListPage* PeerPages::showList() {
    auto* page = new peerui::PeerListPage(fleet_, state_, window_,
                                          [this](const std::shared_ptr<Peer>& peer) { showDetail(peer); });
    container_->SetPage(page);
    return page;
}

QWidget* PeerPages::showDetail(const std::shared_ptr<Peer>& peer) {
    auto* page = new peerui::DetailPage(fleet_, peer, window_, [this] { showList(); });
    container_->SetPage(page);
    return page;
}

}  // namespace stakeboard::ui
