/*
 * Reduces a peer's values to one status by testing them in a fixed order, where the first match
 * wins, and turns a status into its translated label.
 */
#include "ui/models/node_status.h"

#include <QCoreApplication>

#include "ui/helpers/formatters.h"
#include "ui/models/fleet_model.h"

namespace stakeboard::ui {

NodeStatus StatusOf(const PeerState& state) {
    // Tested first, so a switched-off peer shows as such whatever online, stalled and the heights
    // hold.
    if (!state.actived) {
        return NodeStatus::SwitchedOff;
    }
    if (!state.online) {
        return NodeStatus::Offline;
    }
    if (state.stalled) {
        return NodeStatus::Stalled;
    }
    return HeightInStep(state.height, state.highest) ? NodeStatus::Healthy : NodeStatus::Behind;
}

QString NodeStatusText(NodeStatus status) {
    switch (status) {
    case NodeStatus::Offline:
        return QCoreApplication::translate("NodeStatus", "离线");
    case NodeStatus::Stalled:
        return QCoreApplication::translate("NodeStatus", "停滞");
    case NodeStatus::Behind:
        return QCoreApplication::translate("NodeStatus", "落后");
    case NodeStatus::Healthy:
        return QCoreApplication::translate("NodeStatus", "在线");
    case NodeStatus::SwitchedOff:
        return QCoreApplication::translate("NodeStatus", "关闭");
    }
    // Reached only by a value outside the enum, since each named state returns above.
    return {};
}

}  // namespace stakeboard::ui
