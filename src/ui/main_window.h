#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "core/moving_average.h"
#include "ui/pages/page_titles.h"

class QLabel;

namespace stakeboard::ui {

class Button;
class FleetModel;
class PageContainer;
class PeerPages;
class TextObject;
class TrayIcon;
namespace notifications {
class DesktopNotifier;
}

// Mean milliseconds of the refresh loop's work over its last ten ticks.
extern std::atomic<double> UIUsedTime;

// The console's only window: a title bar (menu button, page title) over the page area. It owns the pages
// and the fleet model, runs the refresh loop (the fleet model's tick while the node pages are shown, the
// overview's figures while it is) and the housekeeping on the GUI thread's timers, and closes itself when
// `context` is cancelled. A change of the application's language (a translator installed or removed) retitles
// the window and builds the page on screen anew in the new language (a detail page gives way to the node
// page); the fleet model, the pollers and the node page's filter stay. Where the desktop has a system tray the
// window puts the console there (TrayIcon), and closing it only hides it while the "close_to_tray" option is
// on; the tray's "退出", a cancelled context, or a close without the option end the console as before.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(std::stop_token context, QWidget* parent = nullptr);
    ~MainWindow() override;

    PageContainer* pageContainer() const { return container_; }
    TextObject* titleText() const { return title_; }
    Button* menuButton() const { return menuButton_; }
    notifications::DesktopNotifier* notifier() const { return notifier_; }
    // The mark under the title bar while the lasting store does not record ("历史记录不可用：…"); hidden
    // while it records and when the console runs without one.
    QLabel* historyMark() const { return historyMark_; }
    TrayIcon* tray() const { return tray_; }
    // Ticks of the refresh loop so far.
    long refreshTicks() const { return ticks_; }
    // The title of the page last chosen from the menu: which page the refresh loop serves.
    const QString& currentTitle() const { return current_; }
    FleetModel& fleet() const { return *fleet_; }

    void switchToMenuPage();
    // `title` is one of page_titles.h's titles, which name the pages whatever the window's language.
    void choosePage(const QString& title);
    // Stores the menu's language choice (empty: follow the system) through the save queue, then switches the
    // window to the language it gives. A failed save is shown in "错误" and the menu shows the stored choice
    // again.
    void chooseLanguage(const std::optional<std::string>& choice);
    // One tick of the refresh loop's work, without re-arming it.
    void refreshPage();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateUI();
    void updateHistoryMark();
    void deliverNotices();
    void retranslate();
    bool menuShown() const;

    std::stop_token context_;
    PageContainer* container_;
    TextObject* title_;
    QString current_;
    FleetModel* fleet_;
    std::unique_ptr<PeerPages> peerPages_;
    Button* menuButton_;
    QLabel* historyMark_;
    notifications::DesktopNotifier* notifier_;  // the poller's health changes as desktop notifications
    TrayIcon* tray_;                            // in the desktop's tray where it has one
    bool quitting_ = false;                     // the tray's "退出": the close is for good
    QTimer refreshTimer_;
    QTimer housekeepingTimer_;
    avg usedTime_;
    long ticks_ = 0;
    bool retranslating_ = false;  // a rebuild in the new language is queued
    std::unique_ptr<std::stop_callback<std::function<void()>>> closer_;
};

}  // namespace stakeboard::ui
