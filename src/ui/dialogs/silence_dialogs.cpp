/*
 * Puts a silence on a peer or a group, or lifts it. The menu leads either to the note dialog,
 * which shows the end and takes a note, or straight to LiftSilence; both paths end in saveSilence,
 * which makes the change on the save queue and comes back to the GUI thread with the error and the
 * page's report. The target and the report are copied along the way, so nothing depends on the
 * menu or dialog outliving the save.
 */
#include "ui/dialogs/silence_dialogs.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimeZone>

#include "core/notice_settings.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/page_report.h"
#include "ui/helpers/validators.h"
#include "ui/models/registry_reads.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/message_dialogs.h"

namespace stakeboard::ui {

namespace {

QString lengthText(SilenceLength length) {
    switch (length) {
    case SilenceLength::OneHour:
        return QCoreApplication::translate("SilenceDialogs", "静默 1 小时");
    case SilenceLength::FourHours:
        return QCoreApplication::translate("SilenceDialogs", "静默 4 小时");
    case SilenceLength::UntilTomorrowMorning:
        return QCoreApplication::translate("SilenceDialogs", "静默到明天 08:00");
    case SilenceLength::UntilLifted:
        return QCoreApplication::translate("SilenceDialogs", "静默直到解除");
    }
    return {};
}

// The end is shown in the machine's local time zone. SilenceEndFor works in the zone of its `now`,
// and showSilenceDialog passes a local one, so the two agree.
QString endText(const std::optional<int64_t>& until) {
    if (!until) {
        return QCoreApplication::translate("SilenceDialogs", "直到解除");
    }
    return QDateTime::fromSecsSinceEpoch(*until).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The save of `silence` (empty: lifted) on the target, then the error if any and the page's report.
void saveSilence(QWidget* window, const SilenceTarget& target, const std::optional<Silence>& silence,
                 const PageReport& report) {
    QPointer<QWidget> guardedWindow(window);
    // With the window as context, the error message and the report are both dropped if it is
    // destroyed first; the save itself still runs.
    SaveThen(
        window,
        [target, silence]() -> Status {
            if (!target.peer) {
                return SetGroupSilence(target.group, silence);
            }
            // The index is looked up here, on the save queue, and not when the silence was chosen,
            // because a save queued earlier may have changed or removed the peer.
            const std::optional<std::string> index = CurrentIndex(target.peer);
            if (!index) {
                return Fail(QT_TRANSLATE_NOOP("CoreText", "节点不存在"));
            }
            return SetPeerSilence(*index, silence);
        },
        [guardedWindow, report](const Status& saved) {
            if (!saved) {
                ShowInformation(QCoreApplication::translate("SilenceDialogs", "错误"), CoreText(saved.error()),
                                guardedWindow);
            }
            report();
        });
}

}  // namespace

std::optional<int64_t> SilenceEndFor(SilenceLength length, const QDateTime& now) {
    switch (length) {
    case SilenceLength::OneHour:
        return now.toSecsSinceEpoch() + 3600;
    case SilenceLength::FourHours:
        return now.toSecsSinceEpoch() + 4 * 3600;
    case SilenceLength::UntilTomorrowMorning:
        // Tomorrow is the next calendar day even just after midnight: begun at 23:30 the silence
        // lasts eight and a half hours, begun at 00:30 thirty-one and a half, unless the clocks
        // change in between.
        return QDateTime(now.date().addDays(1), QTime(8, 0), now.timeZone()).toSecsSinceEpoch();
    case SilenceLength::UntilLifted:
        return std::nullopt;
    }
    return std::nullopt;
}

QString SilenceMarkText(const Silence& silence) {
    QString text = silence.Until
                       ? QCoreApplication::translate("SilenceDialogs", "静默至 %1").arg(endText(silence.Until))
                       : QCoreApplication::translate("SilenceDialogs", "静默中，直到解除");
    // The note is appended and not passed through arg(), so a "%1" typed in it stays as it is.
    if (!silence.Note.empty()) {
        text += QStringLiteral(" · ") + QString::fromStdString(silence.Note);
    }
    return text;
}

QMenu* MakeSilenceMenu(QWidget* window, SilenceTarget target, std::function<bool()> silenced, QObject* receiver,
                       std::function<void()> saved, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("silenceMenu"));
    menu->setAccessibleName(QCoreApplication::translate("SilenceDialogs", "静默：%1").arg(target.shown));
    QPointer<QWidget> guardedWindow(window);
    const PageReport report{receiver, std::move(saved)};
    for (const SilenceLength length : {SilenceLength::OneHour, SilenceLength::FourHours,
                                       SilenceLength::UntilTomorrowMorning, SilenceLength::UntilLifted}) {
        QAction* action = menu->addAction(lengthText(length));
        // The end is worked out when showSilenceDialog runs, so a menu built long ago still counts
        // from the moment of the choice.
        QObject::connect(action, &QAction::triggered, menu, [guardedWindow, target, length, report] {
            showSilenceDialog(guardedWindow, target, length, report.receiver, report.call);
        });
    }
    menu->addSeparator();
    // An empty `silenced` counts as no silence, which leaves this entry disabled whenever the menu
    // opens.
    QAction* lift = menu->addAction(QCoreApplication::translate("SilenceDialogs", "解除静默"));
    lift->setObjectName(QStringLiteral("liftSilence"));
    QObject::connect(lift, &QAction::triggered, menu, [guardedWindow, target, report] {
        LiftSilence(guardedWindow, target, report.receiver, report.call);
    });
    // Whether there is a silence to lift is asked each time the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, menu,
                     [lift, silenced = std::move(silenced)] { lift->setEnabled(silenced && silenced()); });
    return menu;
}

FormDialog* showSilenceDialog(QWidget* window, SilenceTarget target, SilenceLength length, QObject* receiver,
                              std::function<void()> saved) {
    // Taken once, as the dialog opens, so that the end shown is the end saved: one hour chosen at
    // 10:00 and confirmed at 10:05 still ends at 11:00.
    const std::optional<int64_t> until = SilenceEndFor(length, QDateTime::currentDateTime());
    auto* dialog = new FormDialog(QCoreApplication::translate("SilenceDialogs", "静默：%1").arg(target.shown),
                                  QCoreApplication::translate("SilenceDialogs", "静默"),
                                  QCoreApplication::translate("SilenceDialogs", "取消"), window);
    dialog->setObjectName(QStringLiteral("silenceDialog"));
    auto* end = new QLabel(endText(until), dialog);
    end->setObjectName(QStringLiteral("silenceEnd"));
    dialog->addRow(QCoreApplication::translate("SilenceDialogs", "结束时间"), end);
    auto* note = new QLineEdit(dialog);
    note->setObjectName(QStringLiteral("silenceNote"));
    note->setMaxLength(60);
    note->setPlaceholderText(QCoreApplication::translate("SilenceDialogs", "可选，如：升级中"));
    const QString noteRow = QCoreApplication::translate("SilenceDialogs", "备注");
    note->setAccessibleName(noteRow);
    dialog->addRow(noteRow, note, InputValidateNoControl());
    const PageReport report{receiver, std::move(saved)};
    QPointer<QWidget> guardedWindow(window);
    // The note is read on confirmation, and trimming turns one of spaces alone into an empty note,
    // for which SilenceMarkText adds no separator. The dialog is the connection's context and the
    // parent of `note`, so the raw pointer is not used after the dialog has gone.
    QObject::connect(dialog, &FormDialog::confirmed, dialog, [note, until, target, guardedWindow, report] {
        saveSilence(guardedWindow, target, Silence{until, note->text().trimmed().toStdString()}, report);
    });
    dialog->open();
    note->setFocus();
    return dialog;
}

void LiftSilence(QWidget* window, SilenceTarget target, QObject* receiver, std::function<void()> saved) {
    // The nullopt here stands for no silence at all; a Silence whose Until is nullopt is the
    // opposite, one that lasts until it is lifted.
    saveSilence(window, target, std::nullopt, PageReport{receiver, std::move(saved)});
}

}  // namespace stakeboard::ui
