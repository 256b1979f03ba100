#pragma once

#include <cstdint>
#include <string>

#include "core/message.h"
#include "store/sqlite.h"
#include "store/store_types.h"

// The store's texts in the console's own words (marked for translation in the context "CoreText", as the
// rest of the layers below the window). Pure functions: any thread.
namespace stakeboard::store {

// Why the store does not record, each a whole line for standard error ("历史记录不可用：…").
Text LockedText(const std::string& path);
Text FolderText(const std::string& directory, const std::string& why);
Text UnwritableText(const std::string& path, const std::string& why);
Text DiskFullText(const std::string& path);
Text NewerFormatText(const std::string& path, int64_t version);
Text CorruptMovedText(const std::string& path, const std::string& movedTo);
Text CorruptStuckText(const std::string& path, const std::string& why);
Text DatabaseErrorText(const std::string& path, const std::string& why);
// The reason for a failed SQLite call on `path`, chosen by its code (full disk, read-only, other).
Text FaultText(const std::string& path, const SqlError& error);
// While the store is opening: its state's reason, and what a read asked of it then is told.
Text OpeningText();
// Whether `reason` is OpeningText's (compared by its format).
bool IsOpeningText(const Text& reason);
// Said once when writes succeed again after a fault.
Text ResumedText(const std::string& path);

// The event rows' texts.
Text NoticeText(EventKind kind, const std::string& name, uint64_t height);
Text ConsoleText(bool started);
Text PeerAddedText(const std::string& name, const std::string& endpoint, const std::string& group);
Text PeerRemovedText(const std::string& name, const std::string& endpoint);
Text PeerSwitchedText(const std::string& name, bool on);
// What an edit changed; nothing of a credential but that it changed.
Text PeerEditedText(const PeerEdit& edit);
Text GroupText(EventKind kind, const std::string& name, const std::string& newName, bool shown);

}  // namespace stakeboard::store
