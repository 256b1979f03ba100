#pragma once

#include <optional>

#include "store/store_types.h"
#include "ui/notifications/notice_policy.h"

// Which of the notice policy's announcements are events of the lasting store, and as what. Plain C++, no
// toolkit: the window's notifier and the headless exporter record the same decisions. Any thread.
namespace stakeboard::ui::notifications {

// A failure (also one announced when a silence ended, or as part of an outage of our own), a recovery, an
// unstable peer; nothing for a reminder (it repeats an event already recorded), the statistics server and a
// low balance, which are no peer-health event of the record.
std::optional<store::EventKind> StoreEventKind(const Announcement& announcement);

}  // namespace stakeboard::ui::notifications
