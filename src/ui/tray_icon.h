#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

#include "poll/peer_changes.h"

class QAction;
class QCheckBox;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace stakeboard::ui {

namespace notifications {
class DesktopNotifier;
}

// The tray's tooltip: "管理工具 · 离线 2 · 停滞 1 · 静默 3", and while notifications are paused "· 通知暂停至 14:05"
// (`pausedUntil`, local time). Offline counts the switched-on peers that are not online.
QString TrayToolTip(const peer::FleetCounts& counts, const std::optional<QString>& pausedUntil);

// The console in the desktop's system tray (QSystemTrayIcon), where the desktop offers one: an icon that shows
// at a glance whether a switched-on peer fails (a red dot on the console's icon), its tooltip with the counts,
// and a menu: "打开窗口", "暂停通知 1 小时" / "4 小时" / "8 小时", "恢复通知" (shown only while paused), "退出".
// Clicking the icon opens the window too. GUI thread only.
//
// Without a tray (`available` false, as on a bare X server) no icon is made and the menu is never shown; the
// object still keeps its menu and texts (tests read them).
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // `window` is the one to open; `notifier` the one paused. Both outlive the tray (the window owns it).
    TrayIcon(QWidget* window, notifications::DesktopNotifier& notifier, bool available, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the icon is in the tray.
    bool shown() const { return icon_ != nullptr; }
    QMenu* menu() const { return menu_; }
    QAction* resumeAction() const { return resume_; }
    QString toolTip() const { return toolTip_; }
    // Whether the icon shows a failure now.
    bool failing() const { return failing_; }

    // One refresh tick: the tooltip and the icon from the poller's latest counts, and the pause's state.
    void refresh(const peer::FleetCounts& counts);

signals:
    // "退出": the console is to end (the window closes for good).
    void quitRequested();

private:
    void openWindow();
    void pauseFor(std::chrono::hours length);

    QPointer<QWidget> window_;
    notifications::DesktopNotifier& notifier_;
    QMenu* menu_;
    QAction* resume_ = nullptr;
    QSystemTrayIcon* icon_ = nullptr;
    QIcon normal_;
    QIcon alarmed_;
    QString toolTip_;
    bool failing_ = false;
};

// The menu's "关闭窗口时保留在托盘" switch (the "close_to_tray" key, off unless set), saved through the save
// queue; a failed save puts the switch back and says why in its tooltip. Disabled, saying why, without a tray.
QCheckBox* MakeCloseToTraySwitch(bool trayAvailable, QWidget* parent);

}  // namespace stakeboard::ui
