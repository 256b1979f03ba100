/*
 * Runs the console's window: it builds the title bar and page area, swaps pages, and drives the
 * periodic work from two single-shot timers. A tick refreshes the page, the history mark, the
 * notices and the tray in turn, then arms the next tick. current_ holds the language-neutral title
 * of the page last chosen and steers both the refresh and a rebuild after a language change.
 * Closing either hides the window, leaving the timers running, or stops them and emits closed().
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

#include "core/notice_settings.h"
#include "core/preferences.h"
#include "core/update_dur.h"
#include "poll/peer_changes.h"
#include "poll/stats_poller.h"
#include "ui/custom_theme.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/text_style.h"
#include "ui/housekeeping.h"
#include "ui/language.h"
#include "ui/notifications/desktop_notifier.h"
#include "ui/pages/events_page.h"
#include "ui/pages/group_page.h"
#include "ui/pages/menu_page.h"
#include "ui/pages/page_titles.h"
#include "ui/pages/overview_page.h"
#include "ui/pages/page_container.h"
#include "ui/tray_icon.h"
#include "ui/pages/peer_pages.h"
#include "ui/models/fleet_model.h"
#include "ui/models/history_store.h"
#include "ui/models/notice_reads.h"
#include "ui/widgets/button.h"
#include "ui/widgets/history_views.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/text_object.h"

namespace stakeboard::ui {

std::atomic<double> UIUsedTime{0};

// Members are initialised in the order the header declares them, so container_ and fleet_ must
// stay declared before peerPages_, which is built from both.
MainWindow::MainWindow(std::stop_token context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      container_(new PageContainer(this)),
      title_(new TextObject(PageTitleText(OverviewTitle), QColor(0, 0, 0, 255), this)),
      current_(OverviewTitle),
      fleet_(new FleetModel(this)),
      peerPages_(std::make_unique<PeerPages>(*fleet_, this, container_)),
      menuButton_(MakeIconButton(QStringLiteral("menu"), Importance::High, tr("菜单"), this)),
      historyMark_(new QLabel(this)),
      notifier_(new notifications::DesktopNotifier({}, {}, this)),
      usedTime_(NewAvg(10)) {
    tray_ = new TrayIcon(this, *notifier_, QSystemTrayIcon::isSystemTrayAvailable(), this);
    connect(tray_, &TrayIcon::quitRequested, this, [this] {
        // Set before close(), because closeEvent reads it to tell leaving for good from hiding in
        // the tray.
        quitting_ = true;
        close();
    });
    const ReminderIntervals reminders = ReminderSettings();
    notifier_->setReminders(reminders.first, reminders.repeat);
    setWindowTitle(tr("管理工具"));
    setObjectName(QStringLiteral("mainWindow"));

    title_->setObjectName(QStringLiteral("pageTitle"));
    title_->setAlignment(Qt::AlignCenter);
    SetCanvasTextFontSize(title_, 0, true);
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    menuButton_->setObjectName(QStringLiteral("menuButton"));
    connect(menuButton_, &QPushButton::clicked, this, &MainWindow::switchToMenuPage);

    auto* titleBar = new QHBoxLayout;
    titleBar->addWidget(menuButton_);
    titleBar->addWidget(title_, 1);
    // Balances the menu button so that the title sits in the middle of the window.
    titleBar->addSpacing(menuButton_->sizeHint().width());

    // Set directly rather than through choosePage: title_ and current_ already name the overview.
    container_->SetPage(new OverviewPage(this));

    historyMark_->setObjectName(QStringLiteral("historyMark"));
    historyMark_->setTextFormat(Qt::PlainText);  // it names a path, outside text
    historyMark_->setWordWrap(true);
    QPalette markPalette = historyMark_->palette();
    markPalette.setColor(QPalette::WindowText, CustomTheme::Color(QStringLiteral("error")));
    historyMark_->setPalette(markPalette);
    historyMark_->hide();
    updateHistoryMark();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(titleBar);
    layout->addWidget(historyMark_);
    layout->addWidget(container_, 1);

    // The refresh loop: one shot of UpdateDur, re-armed after each tick's work.
    refreshTimer_.setSingleShot(true);
    refreshTimer_.setInterval(UpdateDur);
    connect(&refreshTimer_, &QTimer::timeout, this, &MainWindow::updateUI);
    refreshTimer_.start();

    housekeepingTimer_.setSingleShot(true);
    housekeepingTimer_.setInterval(UpdateDur * 30);
    connect(&housekeepingTimer_, &QTimer::timeout, this, [this] {
        // Returning without re-arming ends the housekeeping once the context is cancelled.
        if (context_.stop_requested()) {
            return;
        }
        ReclaimFreeMemory();
        housekeepingTimer_.start();
    });
    housekeepingTimer_.start();

    // The window closer: cancelling the run context (from any thread) closes the window on the GUI thread.
    QPointer<MainWindow> guarded(this);
    // A stop callback runs on the thread that requests the stop, or right here if the stop was
    // already requested. Either way it must not touch widgets itself, so it only posts the close
    // to the GUI thread.
    closer_ =
        std::make_unique<std::stop_callback<std::function<void()>>>(context_, std::function<void()>([guarded] {
                                                                        // Posted to qApp rather than to the window, so
                                                                        // posting needs no live window; the guarded pointer
                                                                        // is then tested on the GUI thread, where the window
                                                                        // is destroyed.
                                                                        QMetaObject::invokeMethod(
                                                                            qApp,
                                                                            [guarded] {
                                                                                if (guarded) {
                                                                                    guarded->refreshTimer_.stop();
                                                                                    guarded->housekeepingTimer_.stop();
                                                                                    guarded->close();
                                                                                }
                                                                            },
                                                                            Qt::QueuedConnection);
                                                                    }));

    resize(600, 800);
}

// Destroying the stop callback waits for one that is running on another thread. A close it has
// already queued still runs later, but finds the guarded pointer null and does nothing.
MainWindow::~MainWindow() {
    // No callback may reach a window that is gone.
    closer_.reset();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Hiding needs all four conditions. Without the first two, the tray's quit or a cancelled
    // context would merely hide the window and the console would keep running.
    if (!quitting_ && !context_.stop_requested() && tray_->shown() && CloseToTrayOn()) {
        hide();  // kept in the tray: polling and notices go on
        event->ignore();
        return;
    }
    refreshTimer_.stop();
    housekeepingTimer_.stop();
    QWidget::closeEvent(event);
    // Not reached when the window is only hidden, so closed() means that the refresh loop has
    // ended.
    emit closed();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // One rebuild for however many copies of the change arrive (the toolkit may tell the widget and its
    // native window apart), once the change has gone through every widget.
    if (event->type() == QEvent::LanguageChange && !retranslating_) {
        retranslating_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the rebuild, so that a language change arriving during it queues
                // another rebuild instead of being dropped.
                retranslating_ = false;
                retranslate();
            },
            Qt::QueuedConnection);
    }
}

// Runs from the queue after changeEvent. The history mark is left alone here: the next tick
// compares its text with the message in the new language and replaces it.
void MainWindow::retranslate() {
    setWindowTitle(tr("管理工具"));
    menuButton_->setToolTip(tr("菜单"));
    menuButton_->setAccessibleName(tr("菜单"));
    title_->setText(PageTitleText(current_));
    // Pages take their texts when they are built: the one on screen is built anew.
    if (menuShown()) {
        switchToMenuPage();
    } else {
        choosePage(current_);
    }
}

// The menu is recognised by its object name because opening it leaves current_ at the page chosen
// before.
bool MainWindow::menuShown() const {
    const QWidget* page = container_->page();
    return page != nullptr && page->objectName() == QStringLiteral("menuPage");
}

// The window switches only after the choice is stored. InstallLanguage then sends the
// LanguageChange that leads through changeEvent to retranslate; when the choice gives the language
// already in place, nothing is rebuilt.
void MainWindow::chooseLanguage(const std::optional<std::string>& choice) {
    SaveThen(
        this, [choice] { return SetLanguageChoice(choice); },
        [this, choice](const Status& saved) {
            if (!saved) {
                ShowInformation(tr("错误"), CoreText(saved.error()), this);
                // Checked when the save ends, since the user may have left the menu by then and
                // must not be pulled back to it.
                if (menuShown()) {
                    switchToMenuPage();  // shows the choice still stored
                }
                return;
            }
            InstallLanguage(LanguageFor(choice));
        });
}

void MainWindow::updateUI() {
    // Leaves the timer unarmed, which ends the loop.
    if (context_.stop_requested()) {
        return;
    }
    QElapsedTimer spent;
    spent.start();
    refreshPage();
    updateHistoryMark();
    deliverNotices();
    tray_->refresh(peer::LatestFleetCounts());
    // Only schedules a repaint, so the time stored below does not include painting.
    container_->update();
    ++ticks_;
    UIUsedTime.store(usedTime_.Set(std::floor(static_cast<double>(spent.elapsed()))));
    // Armed after the work, so a slow tick delays the next one instead of piling up: with 300 ms
    // of work, ticks start UpdateDur plus 300 ms apart.
    refreshTimer_.start();
}

void MainWindow::updateHistoryMark() {
    // No state means that the console runs without a history store, which shows no mark either.
    const std::optional<store::StoreState> state = HistoryState();
    // While the writer opens the file (a moment at start) nothing is wrong yet: no mark.
    const bool shown = state && !state->available && !HistoryOpening(*state);
    const QString text = shown ? CoreText(state->reason) : QString();
    // Text and visibility are written only when they differ, which spares the layout needless work
    // on an unchanged tick.
    if (historyMark_->text() != text) {
        historyMark_->setText(text);
        historyMark_->setAccessibleName(text);
    }
    // isVisibleTo asks whether the mark would show if the window did. isVisible would be false
    // while the window sits in the tray, and a shown mark would be set again on each tick.
    if (historyMark_->isVisibleTo(this) != shown) {
        historyMark_->setVisible(shown);
    }
}

// The poller's changes and counts through the notice policy, with the silences as the registry holds them
// now (kept from the last tick when the lock is taken).
void MainWindow::deliverNotices() {
    const notifications::NoticeTime now = notifier_->now();
    const int64_t wall = std::chrono::duration_cast<std::chrono::seconds>(now.wall.time_since_epoch()).count();
    if (std::optional<notifications::SilenceEnds> silences = TryReadSilences(wall)) {
        notifier_->setSilences(std::move(*silences));
    }
    // Called on each tick even with desktop notifications off; the option goes along as an
    // argument, so changes still reach the notifier.
    notifier_->deliver({peer::TakePeerChanges(), peer::LatestFleetCounts(), allnetwork::StatisticsDown()},
                       DesktopNotifyOn());
}

// Leaves current_ and the title text as they are. With the node page chosen last, the fleet model
// therefore keeps ticking behind the menu.
void MainWindow::switchToMenuPage() {
    MenuActions actions;
    actions.home = [this] { choosePage(OverviewTitle); };
    actions.peers = [this] { choosePage(PeersTitle); };
    actions.groups = [this] { choosePage(GroupsTitle); };
    actions.events = [this] { choosePage(EventsTitle); };
    actions.language = [this](const std::optional<std::string>& choice) { chooseLanguage(choice); };
    container_->SetPage(BuildMenuPage(actions));
}

// `title` may refer to current_ itself, as when retranslate calls this; the self-assignment leaves
// it intact. PeerPages lives as long as the window, while the other pages are made anew on each
// call.
void MainWindow::choosePage(const QString& title) {
    current_ = title;
    title_->setText(PageTitleText(title));
    if (title == PeersTitle) {
        peerPages_->showList();
    } else if (title == GroupsTitle) {
        container_->SetPage(new GroupPage(this));
    } else if (title == EventsTitle) {
        container_->SetPage(new EventsPage(this));
    } else {
        container_->SetPage(new OverviewPage(this));
    }
}

void MainWindow::refreshPage() {
    // The nodes go by the chosen title, so the model also ticks under a detail page. The overview
    // goes by the page really on screen, so it is not refreshed while the menu covers it.
    if (current_ == PeersTitle) {
        // The tick only tries the registry lock and skips its reading when a writer holds it, so
        // the GUI thread does not wait here.
        fleet_->tick();
    } else if (auto* overview = qobject_cast<OverviewPage*>(container_->page())) {
        overview->refresh();
    }
    RefreshHistoryViews();  // history: sparklines on screen and the detail chart, when it has sampled
}

}  // namespace stakeboard::ui
