/*
 * Puts the console in the system tray: it draws a normal and an alarmed icon once, builds the
 * menu, and keeps tooltip, icon and resume entry in step with the fleet counts and the notifier's
 * pause. The pause itself lives in the notifier; the tray keeps only the last tooltip and failure
 * state, to compare against. Pausing or resuming from the menu calls refresh() with the latest
 * counts, so the effect shows without waiting for the next tick. The switch for closing to the
 * tray is built here too.
 */
#include "ui/tray_icon.h"

#include <QApplication>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QDateTime>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QWidget>

#include "core/notice_settings.h"
#include "ui/custom_theme.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/notifications/desktop_notifier.h"
#include "ui/notifications/notify_switch.h"

namespace stakeboard::ui {

namespace {

// The console's icon with a red dot in its lower right corner.
QIcon withDot(const QIcon& icon) {
    // One pixmap is painted per size, so the dot and its rim are drawn for that size instead of
    // being scaled from a single picture.
    QIcon marked;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap = icon.pixmap(side, side);
        // An icon with no picture gives a null pixmap, which cannot be painted on; a transparent
        // square takes its place and the dot alone is seen.
        if (pixmap.isNull()) {
            pixmap = QPixmap(side, side);
            pixmap.fill(Qt::transparent);
        }
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The white rim grows with the size but is at least 1 pixel wide: 24 / 16 gives 1, 64 / 16
        // gives 4.
        painter.setPen(QPen(Qt::white, std::max(1, side / 16)));
        painter.setBrush(CustomTheme::Color(QStringLiteral("error")));
        // For side 32 the dot is 16 wide and starts at 32 - 16 - 1 = 15, which leaves a one pixel
        // margin at the lower right.
        const int dot = side / 2;
        painter.drawEllipse(side - dot - 1, side - dot - 1, dot, dot);
        painter.end();
        marked.addPixmap(pixmap);
    }
    return marked;
}

// A steady time point has no time of day, so the seconds left are added to the local clock: 5400
// seconds left at 12:35 give "14:05".
QString steadyEndText(notifications::SteadyClock::time_point until, notifications::SteadyClock::time_point now) {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(until - now).count();
    return QDateTime::currentDateTime().addSecs(left).toString(QStringLiteral("HH:mm"));
}

}  // namespace

QString TrayToolTip(const peer::FleetCounts& counts, const std::optional<QString>& pausedUntil) {
    QString text =
        TrayIcon::tr("管理工具 · 离线 %1 · 停滞 %2 · 静默 %3")
            .arg(QString::number(counts.offline), QString::number(counts.stalled), QString::number(counts.silenced));
    if (pausedUntil) {
        text += TrayIcon::tr(" · 通知暂停至 %1").arg(*pausedUntil);
    }
    return text;
}

TrayIcon::TrayIcon(QWidget* window, notifications::DesktopNotifier& notifier, bool available, QObject* parent)
    : QObject(parent), window_(window), notifier_(notifier), menu_(new QMenu) {
    menu_->setObjectName(QStringLiteral("trayMenu"));
    connect(menu_->addAction(tr("打开窗口")), &QAction::triggered, this, &TrayIcon::openWindow);
    menu_->addSeparator();
    for (const int hours : {1, 4, 8}) {
        QAction* pause = menu_->addAction(tr("暂停通知 %1 小时").arg(QString::number(hours)));
        pause->setObjectName(QStringLiteral("pause%1h").arg(QString::number(hours)));
        // The hours are captured by value, because the loop variable is gone by the time the entry
        // is clicked.
        connect(pause, &QAction::triggered, this, [this, hours] { pauseFor(std::chrono::hours(hours)); });
    }
    resume_ = menu_->addAction(tr("恢复通知"));
    resume_->setObjectName(QStringLiteral("resumeNotices"));
    resume_->setEnabled(false);
    resume_->setVisible(false);
    connect(resume_, &QAction::triggered, this, [this] {
        notifier_.resume();
        refresh(peer::LatestFleetCounts());
    });
    menu_->addSeparator();
    QAction* quit = menu_->addAction(tr("退出"));
    quit->setObjectName(QStringLiteral("quitConsole"));
    connect(quit, &QAction::triggered, this, &TrayIcon::quitRequested);
    // Offered only while a pause holds (the palette draws a disabled entry like the others).
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        // A pause can run out between two refreshes, so the notifier is asked anew each time the
        // menu opens.
        const bool paused = notifier_.pausedUntil().has_value();
        resume_->setEnabled(paused);
        resume_->setVisible(paused);
    });

    // The window icon is read once, so it must be set on the application before the tray is built.
    normal_ = QApplication::windowIcon();
    alarmed_ = withDot(normal_);
    toolTip_ = TrayToolTip({}, std::nullopt);
    if (available) {
        icon_ = new QSystemTrayIcon(normal_, this);
        icon_->setContextMenu(menu_);
        icon_->setToolTip(toolTip_);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Other reasons are passed over, among them Context, the request for the menu.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                openWindow();
            }
        });
        icon_->show();
        // The window may be hidden in the tray: the console ends when the window closes for good, not when
        // its last visible window (a dialog over the hidden one) closes.
        QApplication::setQuitOnLastWindowClosed(false);
    }
}

TrayIcon::~TrayIcon() {
    // The menu has no parent and QSystemTrayIcon does not own its context menu, so it is deleted
    // here; resume_ goes with it.
    delete menu_;
}

void TrayIcon::refresh(const peer::FleetCounts& counts) {
    const std::optional<notifications::SteadyClock::time_point> paused = notifier_.pausedUntil();
    const QString tip =
        TrayToolTip(counts, paused ? std::optional(steadyEndText(*paused, notifier_.now().steady)) : std::nullopt);
    resume_->setEnabled(paused.has_value());
    resume_->setVisible(paused.has_value());
    // Silenced peers alone do not raise the alarm: 0 offline, 0 stalled and 3 silenced keep the
    // normal icon.
    const bool failing = counts.offline + counts.stalled > 0;
    // The stored text and state are updated even without an icon; with one, the desktop is touched
    // only when something changed.
    if (tip != toolTip_) {
        toolTip_ = tip;
        if (icon_ != nullptr) {
            icon_->setToolTip(tip);
        }
    }
    if (failing != failing_) {
        failing_ = failing;
        if (icon_ != nullptr) {
            icon_->setIcon(failing ? alarmed_ : normal_);
        }
    }
}

QCheckBox* MakeCloseToTraySwitch(bool trayAvailable, QWidget* parent) {
    auto* box = new QCheckBox(TrayIcon::tr("关闭窗口时保留在托盘"), parent);
    box->setObjectName(QStringLiteral("closeToTray"));
    box->setAccessibleName(TrayIcon::tr("关闭窗口时保留在托盘"));
    // Set before SaveWhenToggled is attached, so loading the stored choice is not itself taken for
    // a toggle to save.
    box->setChecked(CloseToTrayOn());
    box->setEnabled(trayAvailable);
    box->setToolTip(trayAvailable ? TrayIcon::tr("关闭窗口后控制台继续在系统托盘中运行和通知")
                                  : TrayIcon::tr("桌面没有系统托盘：关闭窗口即退出"));
    notifications::SaveWhenToggled(box, [](bool on) { return SetCloseToTray(on); });
    return box;
}

void TrayIcon::openWindow() {
    // The QPointer turns null once the window is deleted; opening then does nothing.
    if (window_) {
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    }
}

void TrayIcon::pauseFor(std::chrono::hours length) {
    notifier_.pause(std::chrono::duration_cast<std::chrono::minutes>(length));
    refresh(peer::LatestFleetCounts());
}

}  // namespace stakeboard::ui
