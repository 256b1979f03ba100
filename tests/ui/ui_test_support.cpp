/*
 * Helpers that let the UI tests wait for work done by the event loop and other threads, find and
 * answer dialogs, and serve statistics over local HTTP. WaitUntil is the base: the dialog checks
 * poll through it, so timers and posted events keep running while a test waits.
 */
#include "ui_test_support.h"

#include <QElapsedTimer>
#include <QTest>

#include <future>

#include "core/registry.h"
#include "ui/helpers/background.h"

namespace stakeboard::test {

// Tests the condition before the first pause, so one that already holds returns at once.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            // Asks once more, as the condition may have come true during the last pause.
            return done();
        }
        QTest::qWait(10);
    }
    return true;
}

// Puts a marker in the save queue behind the earlier saves and blocks until it runs. The captured
// reference stays valid because this function does not return before then.
void SettleSaves() {
    std::promise<void> reached;
    std::future<void> marker = reached.get_future();
    ui::SaveQueue().Submit([&reached] { reached.set_value(); });
    marker.wait();
    // Every earlier save posted its result before the marker ran.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

int CountTopLevel(const QString& objectName) {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += widget->isVisible() && widget->objectName() == objectName ? 1 : 0;
    }
    return count;
}

QString DialogMessage(QWidget* dialog) {
    auto* label = dialog == nullptr ? nullptr : dialog->findChild<QLabel*>(QStringLiteral("message"));
    return label == nullptr ? QString() : label->text();
}

// Compares the whole text and returns the first match, or null when there is none or no dialog.
QPushButton* DialogButton(QWidget* dialog, const QString& text) {
    if (dialog == nullptr) {
        return nullptr;
    }
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

void ExpectInformation(const QString& title, const QString& message) {
    ExpectInformation(
        title, [&message](const QString& shown) { return shown == message; }, message);
}

void ExpectInformation(const QString& title, const std::function<bool(const QString&)>& matches,
                       const QString& described) {
    QDialog* info = FindTopLevel<QDialog>(QStringLiteral("information"));
    ASSERT_NE(info, nullptr) << "no information dialog for " << described.toStdString();
    EXPECT_EQ(info->windowTitle(), title);
    // Titles and messages carry names and node errors: shown as typed, never as markup.
    for (const QLabel* label : info->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    EXPECT_TRUE(matches(DialogMessage(info)))
        << DialogMessage(info).toStdString() << " is not " << described.toStdString();
    QPushButton* ok = DialogButton(info, QStringLiteral("OK"));
    ASSERT_NE(ok, nullptr);
    // Waits for the dialog to go away, so that a later call cannot find this one again.
    ok->click();
    EXPECT_TRUE(WaitUntil([] { return CountTopLevel(QStringLiteral("information")) == 0; }));
}

void UiTest::SetUp() {
    // The path must be set before loading, so that the registry is read from this test's own
    // directory.
    PeerRecordFile = configFile();
    ASSERT_TRUE(LoadNodeManagement());
}

void UiTest::TearDown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        widget->close();
    }
    QTest::qWait(20);
}

StatsServer::StatsServer(std::string body) : body_(std::move(body)) {
    server_.Get("/v1/GetBlockBase", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        ++requests_;
        res.set_content(body_, "application/json");
    });
    // Binds before the thread starts, so endpoint() has its port as soon as the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

StatsServer::~StatsServer() {
    // Stopping makes the listening call return; joining first would wait forever.
    server_.stop();
    thread_.join();
}

void StatsServer::setBody(std::string body) {
    // The handler reads the body on the server's thread, hence the lock.
    std::lock_guard lock(mutex_);
    body_ = std::move(body);
}

int StatsServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace stakeboard::test
