/*
 * Reads and changes the notice settings held in the shared registry. Each setter changes the
 * registry and calls PrepareSave in one block under registryLock, then hands the pending save to
 * saveAfter once the lock is released. An unknown peer or group ends the call before anything is
 * changed or saved. The rules for silences stand apart: SilenceHolds decides whether one is in
 * force, and EffectiveSilence and DropEndedSilences build on it without taking the lock.
 */
#include "core/notice_settings.h"

#include <algorithm>
#include <mutex>

#include "core/registry.h"

namespace stakeboard {

namespace {

constexpr const char* MissingGroup = QT_TRANSLATE_NOOP("CoreText", "分组不存在");

// The pointer belongs to the registry, so use it only while the lock is held. Null entries are
// skipped.
Group* findGroup(const std::string& name) REQUIRES(registryLock) {
    for (const auto& group : nodeManagement.PeerGroup) {
        if (group && group->Name == name) {
            return group.get();
        }
    }
    return nullptr;
}

// Saves the registry as it stands after a change made under the lock; the error names `what`.
Status saveAfter(Result<PendingSave>& pending, Format what) {
    // The change is not rolled back when the save fails; the message tells the user that it was
    // made but not saved.
    if (Status saved = CommitSave(pending); !saved) {
        //: %1: what was changed ("静默", "余额下限" …); %2: why the file could not be written
        return Fail(QT_TRANSLATE_NOOP("CoreText", "%1已更改，但保存失败：%2"), what, saved.error());
    }
    return {};
}

// Changes the first group named `name` through `change` and saves.
template <typename Change>
Status changeGroup(const std::string& name, Format what, Change change) {
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        Group* group = findGroup(name);
        if (group == nullptr) {
            return Fail(MissingGroup);
        }
        change(*group);
        // Prepared under the same lock as the change, so no other thread can alter the registry in
        // between.
        pending = PrepareSave();
    }
    return saveAfter(pending, what);
}

}  // namespace

int64_t NowUnixSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

bool SilenceHolds(const Silence& silence, int64_t now) {
    // The end itself is excluded: with Until 100 the silence holds at 99 and no longer at 100.
    return !silence.Until || now < *silence.Until;
}

std::optional<Silence> EffectiveSilence(const std::optional<Silence>& own, const std::optional<Silence>& group,
                                        int64_t now) {
    const bool ownHolds = own && SilenceHolds(*own, now);
    const bool groupHolds = group && SilenceHolds(*group, now);
    if (!ownHolds) {
        return groupHolds ? group : std::nullopt;
    }
    // An own silence without an end cannot be outlasted. Past this line own->Until has a value,
    // which the comparison below relies on.
    if (!groupHolds || !own->Until) {
        return own;
    }
    // With the own end at 100, a group end at 200 or none at all picks the group's; a group end at
    // 100 is a tie and keeps the own.
    return !group->Until || *group->Until > *own->Until ? group : own;
}

// Changes memory only and saves nothing.
void DropEndedSilences(NodeManagement& registry, int64_t now) {
    for (const auto& group : registry.PeerGroup) {
        if (group && group->Silenced && !SilenceHolds(*group->Silenced, now)) {
            group->Silenced.reset();
        }
    }
    for (const auto& peer : registry.PeerList) {
        if (peer && peer->Silenced && !SilenceHolds(*peer->Silenced, now)) {
            peer->Silenced.reset();
        }
    }
}

ReminderIntervals ReminderSettings() {
    MutexLock lock(registryLock);
    ReminderIntervals intervals;
    // Only a missing value gives the default; a stored 0 stays 0.
    intervals.first =
        std::chrono::minutes(nodeManagement.ReminderFirstMinutes.value_or(DefaultReminders.first.count()));
    intervals.repeat =
        std::chrono::minutes(nodeManagement.ReminderRepeatMinutes.value_or(DefaultReminders.repeat.count()));
    return intervals;
}

Status SetPeerSilence(const std::string& index, const std::optional<Silence>& silence) {
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        const auto found = nodeManagement.PeerMap.find(index);
        // An index that is mapped to a null peer counts as missing too.
        if (found == nodeManagement.PeerMap.end() || !found->second) {
            return Fail(QT_TRANSLATE_NOOP("CoreText", "节点不存在"));
        }
        found->second->Silenced = silence;
        pending = PrepareSave();
    }
    return saveAfter(pending, QT_TRANSLATE_NOOP("CoreText", "静默"));
}

Status SetGroupSilence(const std::string& name, const std::optional<Silence>& silence) {
    return changeGroup(name, QT_TRANSLATE_NOOP("CoreText", "静默"), [&](Group& group) { group.Silenced = silence; });
}

Status SetGroupBalanceFloor(const std::string& name, const std::optional<uint64_t>& floor) {
    return changeGroup(name, QT_TRANSLATE_NOOP("CoreText", "余额下限"),
                       [&](Group& group) { group.BalanceFloor = floor; });
}

bool CloseToTrayOn() {
    MutexLock lock(registryLock);
    return nodeManagement.CloseToTray.value_or(false);
}

Status SetCloseToTray(bool on) {
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        // Turning it off stores false instead of clearing the value, so the choice stays explicit.
        nodeManagement.CloseToTray = on;
        pending = PrepareSave();
    }
    return saveAfter(pending, QT_TRANSLATE_NOOP("CoreText", "关闭到托盘"));
}

}  // namespace stakeboard
