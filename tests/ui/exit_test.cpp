// Closing the console, as the process's own main does it: ui::Run with its real window, on the offscreen
// platform. A separate program, since the run ends the background pool for good.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/registry.h"
#include "support/fake_node.h"
#include "support/registry_fixture.h"
#include "support/temp_dir.h"
#include "ui/dialogs/peer_dialogs.h"
#include "ui/main_window.h"
#include "ui/ui.h"
#include "ui/widgets/form_dialog.h"

namespace stakeboard::ui {
namespace {

using namespace std::chrono_literals;

MainWindow* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget)) {
            return window;
        }
    }
    return nullptr;
}

// The operator saves an edit whose credential test then waits on a node that never answers (up to six
// seconds), and closes the window meanwhile: the process may not wait for that node.
TEST(ExitTest, ClosingWhileACredentialTestWaitsOnASilentNodeEndsWithinTwoSeconds) {
    std::atomic<int> asked{0};
    test::RawServer silent([&asked](int fd, const std::atomic<bool>& stopping) {
        char buffer[4096];
        if (::recv(fd, buffer, sizeof buffer, 0) > 0) {
            ++asked;
        }
        while (!stopping) {
            std::this_thread::sleep_for(10ms);
        }
    });
    test::TempDir dir;
    test::ResetRegistry(dir);
    auto peer = test::InsertPeer("silent", silent.endpoint(), false);

    std::chrono::steady_clock::time_point closedAt;
    QTimer::singleShot(0, [&] {
        MainWindow* window = mainWindow();
        ASSERT_NE(window, nullptr);
        FormDialog* dialog = peerui::showEditPeerDialog(window, peer, nullptr, {});
        dialog->confirmButton()->click();
        auto closeOnceAsked = std::make_shared<QTimer>();
        QObject::connect(closeOnceAsked.get(), &QTimer::timeout, window, [&, window, closeOnceAsked] {
            if (asked > 0) {
                closeOnceAsked->stop();
                closedAt = std::chrono::steady_clock::now();
                window->close();
            }
        });
        closeOnceAsked->start(20);
    });
    std::stop_source context;
    stakeboard::ui::Run(context.get_token(), *qApp);
    const auto exit = std::chrono::steady_clock::now() - closedAt;

    EXPECT_EQ(asked, 1);
    EXPECT_LT(exit, 2s);
    // The edit itself was saved before the window closed.
    ASSERT_TRUE(LoadNodeManagement());
    EXPECT_EQ(nodeManagement.PeerList.size(), 1u);
}

}  // namespace
}  // namespace stakeboard::ui

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
