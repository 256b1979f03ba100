#pragma once

#include <QPointer>

#include <memory>

#include "core/records.h"
#include "ui/pages/peer_list_page.h"

class QWidget;

namespace stakeboard::ui {

class FleetModel;
class PageContainer;

// The node page and the detail pages it opens, shown one at a time in the window's page area. Keeps what
// the node page must find again after a visit (the filter, the scroll). GUI thread only.
class PeerPages {
public:
    PeerPages(FleetModel& fleet, QWidget* window, PageContainer* container);

    // Shows a fresh node page; returns it.
    peerui::PeerListPage* showList();
    // Shows a fresh detail page of `peer`; returns it.
    QWidget* showDetail(const std::shared_ptr<Peer>& peer);

    peerui::NodePageState& state() { return state_; }

private:
    FleetModel& fleet_;
    QPointer<QWidget> window_;
    QPointer<PageContainer> container_;
    peerui::NodePageState state_;
};

}  // namespace stakeboard::ui
