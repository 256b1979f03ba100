#pragma once

#include <QString>

#include <optional>
#include <string>

#include "core/preferences.h"

namespace stakeboard::ui {

// The resource the English translation is embedded under (compiled from translations/stakeboard_en.ts at
// build time).
inline const QString EnglishTranslation = QStringLiteral(":/i18n/stakeboard_en.qm");

// The language the window starts in: the stored choice, else the system's preferred UI languages
// (QLocale::system().uiLanguages()), by ChooseUiLanguage. Takes the registry lock itself.
UiLanguage StartupLanguage();

// The language the stored-choice value `choice` gives on this system (empty: follow the system).
UiLanguage LanguageFor(const std::optional<std::string>& choice);

// Makes `language` the window's language: installs the English translator on the application, or removes
// it for Chinese (the source texts). Installing or removing sends every widget a LanguageChange; setting the
// language already in place does nothing. Returns false when the embedded translation cannot be loaded
// (the window then stays Chinese). GUI thread only, with the application object alive.
bool InstallLanguage(UiLanguage language);

// The language installed by InstallLanguage (Chinese before any call).
UiLanguage InstalledLanguage();

}  // namespace stakeboard::ui
