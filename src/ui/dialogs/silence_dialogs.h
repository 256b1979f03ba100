#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/records.h"

class QMenu;
class QObject;
class QWidget;

namespace stakeboard::ui {

class FormDialog;

// How long a silence of the card's or the group page's menu lasts.
enum class SilenceLength { OneHour, FourHours, UntilTomorrowMorning, UntilLifted };

// The end (Unix seconds) of a silence of `length` begun at `now`, in `now`'s time zone: an hour or four on,
// the next day's 08:00 local time, or none for one until lifted. Pure.
std::optional<int64_t> SilenceEndFor(SilenceLength length, const QDateTime& now);

// What a silence is put on: a peer (the card's record, re-found by its current index when the save runs) or
// a group by its name; `shown` names it in the dialog's title (as typed).
struct SilenceTarget {
    std::shared_ptr<Peer> peer;  // null for a group
    std::string group;
    QString shown;
};

// The card's mark of a silence: "静默至 2027-01-04 08:00" or "静默中，直到解除", then " · " and the note as typed
// when there is one. End times in local time.
QString SilenceMarkText(const Silence& silence);

// The silence menu (GUI thread): "静默 1 小时", "静默 4 小时", "静默到明天 08:00", "静默直到解除" (each opens the
// note dialog over `window`) and, while `silenced()` says so when it opens, "解除静默". `saved` runs after a
// save, failed or not, while `receiver` lives. The menu belongs to `parent`.
QMenu* MakeSilenceMenu(QWidget* window, SilenceTarget target, std::function<bool()> silenced, QObject* receiver,
                       std::function<void()> saved, QWidget* parent);

// The note dialog: the silence's end, an optional note ("备注", at most 60 characters, no control character)
// and "静默" to save it through the save queue. A failed save is shown in "错误".
FormDialog* showSilenceDialog(QWidget* window, SilenceTarget target, SilenceLength length, QObject* receiver,
                              std::function<void()> saved);

// Lifts the target's silence through the save queue; a failure is shown in "错误".
void LiftSilence(QWidget* window, SilenceTarget target, QObject* receiver, std::function<void()> saved);

}  // namespace stakeboard::ui
