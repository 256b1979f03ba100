/*
 * Works out the window's language and swaps the application's translator to match. The Chinese
 * source texts need no translator, so the pointer to the English one also records the current
 * language: null means Chinese.
 */
#include "ui/language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <vector>

namespace stakeboard::ui {

namespace {

// The English translator while it is installed; owned by the application object.
QPointer<QTranslator> installed;

}  // namespace

UiLanguage LanguageFor(const std::optional<std::string>& choice) {
    std::vector<std::string> preferred;
    for (const QString& tag : QLocale::system().uiLanguages()) {
        preferred.push_back(tag.toStdString());
    }
    return ChooseUiLanguage(choice, preferred);
}

UiLanguage StartupLanguage() {
    return LanguageFor(LanguageChoice());
}

bool InstallLanguage(UiLanguage language) {
    if (language == InstalledLanguage()) {
        return true;
    }
    if (language == UiLanguage::Chinese) {
        // The translator is taken off the application before it is deleted. Deleting it clears the
        // QPointer, which is what turns InstalledLanguage() back to Chinese.
        QCoreApplication::removeTranslator(installed);
        delete installed;
        return true;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    // On either failure the pointer is left null, so the language still reads as Chinese.
    if (!translator->load(EnglishTranslation) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

UiLanguage InstalledLanguage() {
    return installed.isNull() ? UiLanguage::Chinese : UiLanguage::English;
}

}  // namespace stakeboard::ui
