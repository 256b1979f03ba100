#pragma once

#include <QString>

#include <array>

namespace stakeboard::ui {

struct PeerState;

// A listed peer's state as the table's status column, its sort and the summary's filter links show it. Every
// switch over it names each state and has no `default:`, so the compiler names a switch that misses a state
// added later (a silenced node is one such). The declared order is the sort order: trouble first.
enum class NodeStatus {
    Offline,      // switched on, not answering
    Stalled,      // switched on, online, its height standing still (the poller's stall watch)
    Behind,       // switched on, online, out of step with the highest block (the red height of a card)
    Healthy,      // switched on, online, in step
    SwitchedOff,  // not polled
};

inline constexpr std::array<NodeStatus, 5> AllNodeStatuses = {
    NodeStatus::Offline, NodeStatus::Stalled, NodeStatus::Behind, NodeStatus::Healthy, NodeStatus::SwitchedOff};

// The state of `state`'s values. Pure; GUI thread (the fleet model's snapshot).
NodeStatus StatusOf(const PeerState& state);
// Its place in the status sort: 0 first.
inline int StatusRank(NodeStatus status) {
    return static_cast<int>(status);
}
// "离线", "停滞", "落后", "在线", "关闭", in the window's language.
QString NodeStatusText(NodeStatus status);

}  // namespace stakeboard::ui
