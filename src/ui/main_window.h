#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>

#include "core/moving_average.h"

namespace stakeboard::ui {

class Button;
class PageContainer;
class TextObject;
namespace notifications {
class DesktopNotifier;
}

// Mean milliseconds of the refresh loop's work over its last ten ticks.
extern std::atomic<double> UIUsedTime;

// One refresh of the widgets registered by the page that RefresType names.
void refreshUI();

// The console's only window: a title bar (menu button, page title) over the page area. It runs the refresh
// loop and the housekeeping on the GUI thread's timers, and closes itself when `context` is cancelled.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(std::stop_token context, QWidget* parent = nullptr);
    ~MainWindow() override;

    PageContainer* pageContainer() const { return container_; }
    TextObject* titleText() const { return title_; }
    Button* menuButton() const { return menuButton_; }
    notifications::DesktopNotifier* notifier() const { return notifier_; }
    // Ticks of the refresh loop so far.
    long refreshTicks() const { return ticks_; }

    void switchToMenuPage();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void choosePage(const QString& title);
    void updateUI();

    std::stop_token context_;
    PageContainer* container_;
    TextObject* title_;
    Button* menuButton_;
    notifications::DesktopNotifier* notifier_;  // the poller's health changes as desktop notifications
    QTimer refreshTimer_;
    QTimer housekeepingTimer_;
    avg usedTime_;
    long ticks_ = 0;
    std::unique_ptr<std::stop_callback<std::function<void()>>> closer_;
};

}  // namespace stakeboard::ui
