#pragma once

#include <QString>

#include <vector>

#include "ui/notifications/notice_policy.h"

// The texts of desktop notifications, formed from one tick's announcements. GUI thread (they are translated).
namespace stakeboard::ui::notifications {

// Names a notification lists before "等".
inline constexpr int NamesShown = 3;

struct Notice {
    QString summary;  // plain text in the protocol
    QString body;     // markup when the service says it reads markup: then escaped here

    bool operator==(const Notice&) const = default;
};

// One notification for one tick's announcements (not empty). Names are as typed; with `bodyMarkup` the body
// escapes them, so a name is never taken for markup.
// - An outage of our own leads: "本机网络可能中断：N 个节点同时离线", the peers' names and the statistics
//   server below; likewise its end ("本机网络已恢复：N 个节点重新在线").
// - Reminders alone: "3 个节点仍然离线：a、b、c" (and the stalled ones on a line of their own).
// - A single other one names its peer ("恢复: <name> 高度 <h>", "余额不足：<name>").
// - Several give their count, and per kind the count and the first NamesShown names.
Notice ComposeNotice(const std::vector<Announcement>& announcements, bool bodyMarkup);

}  // namespace stakeboard::ui::notifications
