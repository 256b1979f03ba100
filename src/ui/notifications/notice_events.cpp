/*
 * Maps an announcement to the event kind the lasting store keeps for it, or to none, naming every
 * NoticeKind in one switch without a default.
 */
#include "ui/notifications/notice_events.h"

namespace stakeboard::ui::notifications {

std::optional<store::EventKind> StoreEventKind(const Announcement& announcement) {
    switch (announcement.kind) {
    case NoticeKind::Offline:
    case NoticeKind::Outage:
        return store::EventKind::Offline;
    case NoticeKind::Stalled:
        return store::EventKind::Stalled;
    case NoticeKind::SilenceEnded:
        // The real failure is in `failure` here; anything but Stalled is stored as Offline.
        return announcement.failure == NoticeKind::Stalled ? store::EventKind::Stalled : store::EventKind::Offline;
    case NoticeKind::Recovered:
    case NoticeKind::OutageRecovered:
        return store::EventKind::Recovered;
    case NoticeKind::Unstable:
        return store::EventKind::Unstable;
    case NoticeKind::Reminder:
    case NoticeKind::StatisticsDown:
    case NoticeKind::BalanceLow:
        break;
    }
    return std::nullopt;
}

}  // namespace stakeboard::ui::notifications
