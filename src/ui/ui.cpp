#include "ui/ui.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "ui/custom_theme.h"
#include "ui/helpers/background.h"
#include "ui/language.h"
#include "ui/main_window.h"

namespace stakeboard::ui {

void ApplyTheme() {
    // Fusion draws the same on every desktop, so the importance styles look as intended everywhere.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")); fusion != nullptr) {
        QApplication::setStyle(fusion);
    }
    // Without an explicit family, fontconfig picks the Japanese variant of Noto CJK for Chinese text.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    font.setPixelSize(CustomTheme::Size(QStringLiteral("text")));
    QApplication::setFont(font);

    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, CustomTheme::Color(QStringLiteral("background")));
    palette.setColor(QPalette::WindowText, ForegroundColor());
    palette.setColor(QPalette::Text, ForegroundColor());
    palette.setColor(QPalette::ButtonText, ForegroundColor());
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    palette.setColor(QPalette::Highlight, CustomTheme::Color(QStringLiteral("primary")));
    palette.setColor(QPalette::HighlightedText, CustomTheme::Color(QStringLiteral("onPrimary")));
    palette.setColor(QPalette::PlaceholderText, CustomTheme::Color(QStringLiteral("disabled")));
    QApplication::setPalette(palette);
}

void Run(std::stop_token context, QApplication& app) {
    ApplyTheme();
    // The stored language choice, else the system's preferred languages (the registry is loaded by now).
    InstallLanguage(StartupLanguage());
    MainWindow window(std::move(context));
    // Closing the window ends the event loop even while one of its dialogs is still open.
    QObject::connect(&window, &MainWindow::closed, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    QApplication::exec();
    // Results of background work are handed over through the application: none may arrive after it.
    // Node calls give up at once; saves already asked for are written.
    StopBackgroundPool();
    FinishSaves();
}

}  // namespace stakeboard::ui
