#pragma once

#include <QWidget>

#include <array>
#include <optional>

#include "ui/models/node_status.h"

class QPushButton;

namespace stakeboard::ui::peerui {

// The summary line's counts as links, one per state ("离线 3" lists the three offline peers), in both views.
// A link is a flat, checkable button: pressed, it filters the list to its state; pressed again, or the filter
// entry cleared, the whole list is back. Each is reached with Tab and read out with its state and count.
// GUI thread only.
class StatusLinks : public QWidget {
    Q_OBJECT
public:
    explicit StatusLinks(QWidget* parent = nullptr);

    // Shows `counts` (indexed by StatusRank) and marks `active` as the state listed.
    void show(const std::array<int, AllNodeStatuses.size()>& counts, std::optional<NodeStatus> active);
    QPushButton* link(NodeStatus status) const { return links_[static_cast<size_t>(StatusRank(status))]; }

signals:
    // A link was pressed: the state to list, or nothing for every state.
    void chosen(std::optional<NodeStatus> status);

private:
    std::array<QPushButton*, AllNodeStatuses.size()> links_{};
    std::optional<NodeStatus> active_;
};

}  // namespace stakeboard::ui::peerui
