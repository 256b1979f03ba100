/*
 * Keeps the operator's choices for the window and its notifications in `nodeManagement`, the
 * registry that core/registry.h guards with `registryLock`. A getter copies its field out under
 * that lock. A setter changes the field and calls PrepareSave in one locked block, so that the
 * snapshot holds the change, then lets go of the lock and hands the snapshot to CommitSave, which
 * works on the disk. ChooseUiLanguage touches none of that state.
 */
#include "core/preferences.h"

#include <mutex>

#include "core/registry.h"

namespace stakeboard {

namespace {

// Whether the language tag `tag` ("en-US", "zh_Hans_CN", "EN") names the language `code`.
bool names(std::string_view tag, std::string_view code) {
    if (tag.size() < code.size()) {
        return false;
    }
    for (size_t i = 0; i < code.size(); ++i) {
        // Only the tag is folded to lower case, and only its ASCII letters, so `code` has to be
        // passed in lower case.
        const char c = tag[i] >= 'A' && tag[i] <= 'Z' ? static_cast<char>(tag[i] - 'A' + 'a') : tag[i];
        if (c != code[i]) {
            return false;
        }
    }
    // The code must end where the tag does or at a separator: "en-GB" names "en", while "eng" has
    // 'g' at index 2 and does not. The size check above keeps that index inside the tag.
    return tag.size() == code.size() || tag[code.size()] == '-' || tag[code.size()] == '_';
}

}  // namespace

bool DesktopNotifyOn() {
    MutexLock lock(registryLock);
    return nodeManagement.DesktopNotify.value_or(true);
}

Status SetDesktopNotify(bool on) {
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        nodeManagement.DesktopNotify = on;
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail("SetDesktopNotify Err:%1", saved.error());
    }
    return {};
}

UiLanguage ChooseUiLanguage(const std::optional<std::string>& choice, const std::vector<std::string>& preferred) {
    if (choice == ChineseChoice) {
        return UiLanguage::Chinese;
    }
    if (choice == EnglishChoice) {
        return UiLanguage::English;
    }
    // The order of the list decides, not the order of the two tests: {"fr", "en-GB", "zh-CN"}
    // skips "fr" and gives English.
    for (const std::string& tag : preferred) {
        if (names(tag, "zh")) {
            return UiLanguage::Chinese;
        }
        if (names(tag, "en")) {
            return UiLanguage::English;
        }
    }
    return UiLanguage::Chinese;
}

std::optional<std::string> LanguageChoice() {
    MutexLock lock(registryLock);
    return nodeManagement.Language;
}

Status SetLanguageChoice(const std::optional<std::string>& choice) {
    std::optional<std::string> before;
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        before = nodeManagement.Language;
        nodeManagement.Language = choice;
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        MutexLock lock(registryLock);
        // The lock was free during the write, so another call may have stored a newer choice
        // meanwhile; that one is left alone.
        if (nodeManagement.Language == choice) {
            nodeManagement.Language = before;
        }
        return Fail("SetLanguageChoice Err:%1", saved.error());
    }
    return {};
}

namespace {

// Shared by the setters of optional texts: `field` picks the member of the registry, and `what`
// names the caller in the error. A field never set differs from every `value`, even an empty one,
// so a first choice is written.
Status setStoredText(std::optional<std::string> NodeManagement::*field, const std::string& value, const char* what) {
    Result<PendingSave> pending;
    {
        MutexLock lock(registryLock);
        if (nodeManagement.*field == value) {
            return {};  // stored already: nothing to write
        }
        nodeManagement.*field = value;
        pending = PrepareSave();
    }
    if (Status saved = CommitSave(pending); !saved) {
        return Fail("%1 Err:%2", std::string(what), saved.error());
    }
    return {};
}

}  // namespace

std::optional<std::string> NodeViewChoice() {
    MutexLock lock(registryLock);
    return nodeManagement.NodeView;
}

Status SetNodeViewChoice(const std::string& view) {
    return setStoredText(&NodeManagement::NodeView, view, "SetNodeViewChoice");
}

std::optional<std::string> WindowGeometryChoice() {
    MutexLock lock(registryLock);
    return nodeManagement.WindowGeometry;
}

Status SetWindowGeometryChoice(const std::string& geometry) {
    return setStoredText(&NodeManagement::WindowGeometry, geometry, "SetWindowGeometryChoice");
}

}  // namespace stakeboard
