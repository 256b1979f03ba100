#include "ui/ui.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace stakeboard::ui {

void Run(std::stop_token context, QApplication& app) {
    // Without an explicit family, fontconfig picks the Japanese variant of Noto CJK for Chinese text.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), font.family()});
    QApplication::setFont(font);

    QWidget window;
    window.setWindowTitle(QStringLiteral("管理工具"));
    auto* layout = new QVBoxLayout(&window);
    auto* logo = new QLabel(&window);
    logo->setPixmap(app.windowIcon().pixmap(128, 128));
    logo->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(logo);
    auto* title = new QLabel(QStringLiteral("Stakeboard"), &window);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addStretch();
    window.resize(600, 800);

    // The window closer: cancelling the run context (from any thread) closes the window on the GUI
    // thread, which ends the event loop. Declared after the window so that it goes first.
    QPointer<QWidget> guarded(&window);
    std::stop_callback closer(context, [guarded] {
        QMetaObject::invokeMethod(
            qApp,
            [guarded] {
                if (guarded) {
                    guarded->close();
                }
            },
            Qt::QueuedConnection);
    });

    window.show();
    QApplication::exec();
}

}  // namespace stakeboard::ui
