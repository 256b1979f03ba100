#pragma once

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "support/temp_dir.h"

namespace stakeboard::test {

// Runs the event loop until `done` holds or `timeoutMs` has passed; returns whether it holds.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 3000);

// Waits until the saves asked for so far have run and their results have reached the window.
void SettleSaves();

// The visible top-level widget of type T named `objectName`, waiting for it up to `timeoutMs`.
template <typename T = QWidget>
T* FindTopLevel(const QString& objectName, int timeoutMs = 3000) {
    T* found = nullptr;
    WaitUntil(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->isVisible() && widget->objectName() == objectName) {
                    if (auto* typed = qobject_cast<T*>(widget)) {
                        found = typed;
                        return true;
                    }
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

// How many visible top-level widgets are named `objectName`.
int CountTopLevel(const QString& objectName);

// The message of an information or confirmation dialog.
QString DialogMessage(QWidget* dialog);
// The button of `dialog` reading `text`.
QPushButton* DialogButton(QWidget* dialog, const QString& text);

// Waits for the information dialog, checks its title and message, and closes it with "OK".
void ExpectInformation(const QString& title, const QString& message);
// The same for a message that `matches` accepts; `described` says what was expected.
void ExpectInformation(const QString& title, const std::function<bool(const QString&)>& matches,
                       const QString& described);

// A fresh registry for each test, its file in a temporary directory; closes every window afterwards and
// resets the refresh registries.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string configFile() const { return dir_.file("configure.yaml"); }

    TempDir dir_;
};

// A statistics server on 127.0.0.1 answering GET /v1/GetBlockBase with a settable body.
class StatsServer {
public:
    explicit StatsServer(std::string body);
    ~StatsServer();
    StatsServer(const StatsServer&) = delete;
    StatsServer& operator=(const StatsServer&) = delete;

    void setBody(std::string body);
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(port_); }
    int requests() const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::string body_;
    int requests_ = 0;
};

// A reply carrying supply 2.5, 21 witnesses, 5 community nodes, 40 light nodes and 1 staked.
inline const std::string SampleFigures =
    R"({"code":0,"blockBaseInfo":{"bc":250000000,"wn":21,"cn":5,"ln":40,"pt":100000000}})";

}  // namespace stakeboard::test
