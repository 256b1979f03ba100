#include <QApplication>

#include <gtest/gtest.h>

#include "ui/helpers/background.h"
#include "ui/ui.h"

namespace {

QtMessageHandler standardHandler = nullptr;

// The offscreen platform warns about every window it cannot size to its hints; nothing else is muted.
void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("does not support propagateSizeHints"))) {
        return;
    }
    standardHandler(type, context, message);
}

}  // namespace

// One application for the whole run, styled as the console styles itself.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    standardHandler = qInstallMessageHandler(filterMessages);
    // Listing the tests (ctest's discovery) runs without the test's environment: never reach for a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    stakeboard::ui::ApplyTheme();
    const int failed = RUN_ALL_TESTS();
    stakeboard::ui::StopBackgroundPool();
    stakeboard::ui::FinishSaves();
    return failed;
}
