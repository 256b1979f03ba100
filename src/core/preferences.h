#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

// The console's own settings kept in the configuration file beside the registry.
namespace stakeboard {

// Whether the window sends desktop notifications: on unless the file says "desktop_notify: false". Takes the
// registry lock itself.
bool DesktopNotifyOn();

// Sets the switch and saves the file (the save queue's kind of work: call it off the GUI thread). The rest
// of the file is written as it was loaded. Takes the registry lock itself; fails with the save's error.
Status SetDesktopNotify(bool on);

// The languages the window speaks. Chinese is the one its texts are written in.
enum class UiLanguage { Chinese, English };

// The values of the "language" key: the operator's choice in the menu.
inline constexpr std::string_view ChineseChoice = "zh_CN";
inline constexpr std::string_view EnglishChoice = "en";

// The window's language. A stored choice of ChineseChoice or EnglishChoice decides. Otherwise (no choice, or
// one this version does not know) the system's preferred UI languages, most preferred first, decide as a
// toolkit's translation loader would: the first among them that is Chinese ("zh", "zh-CN", "zh_Hant_TW" …)
// or English ("en", "en-GB" …) wins; with neither among them the window stays Chinese. Pure.
UiLanguage ChooseUiLanguage(const std::optional<std::string>& choice, const std::vector<std::string>& preferred);

// The stored choice ("language" in the file), empty when the file has none. Takes the registry lock itself.
std::optional<std::string> LanguageChoice();

// Sets the choice (empty: follow the system again) and saves the file (off the GUI thread, like
// SetDesktopNotify). The rest of the file is written as it was loaded. When the save fails the choice held
// before is put back, so that what is shown and what is stored agree; fails with the save's error. Takes
// the registry lock itself.
Status SetLanguageChoice(const std::optional<std::string>& choice);

// The node page's view: "table" or "cards" (NodeViewTable, NodeViewCards); empty when never chosen (the
// cards). Takes the registry lock itself.
inline constexpr std::string_view NodeViewCards = "cards";
inline constexpr std::string_view NodeViewTable = "table";
std::optional<std::string> NodeViewChoice();
// Stores the view and saves the file (off the GUI thread, like SetDesktopNotify); fails with the save's error,
// the choice staying in memory for this run.
Status SetNodeViewChoice(const std::string& view);

// The window's saved place and size (Qt's saveGeometry in base64), empty when never saved. Takes the lock.
std::optional<std::string> WindowGeometryChoice();
// Stores it and saves the file (off the GUI thread); fails with the save's error.
Status SetWindowGeometryChoice(const std::string& geometry);

}  // namespace stakeboard
