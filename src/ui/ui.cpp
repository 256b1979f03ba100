#include "ui/ui.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <cstdio>
#include <optional>
#include <string>

#include "core/preferences.h"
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
    // The place and size the window had when it was last closed (`window_geometry`), maximized or not.
    if (const std::optional<std::string> geometry = WindowGeometryChoice()) {
        window.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(*geometry)));
    }
    window.show();
    const QByteArray shown = window.saveGeometry();
    QApplication::exec();
    // Kept for the next start only when the operator moved or resized it, so a file is not rewritten for
    // nothing; written by the save queue, which the window's end waits for below.
    if (const QByteArray closed = window.saveGeometry(); closed != shown) {
        SaveQueue().Submit([geometry = closed.toBase64().toStdString()] {
            if (Status saved = SetWindowGeometryChoice(geometry); !saved) {
                std::fprintf(stderr, "%s\n", saved.error().message.c_str());
            }
        });
    }
    // Results of background work are handed over through the application: none may arrive after it.
    // Node calls give up at once; saves already asked for are written.
    StopBackgroundPool();
    FinishSaves();
}

}  // namespace stakeboard::ui
