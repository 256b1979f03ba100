/*
 * Builds a checkbox that switches where the peers' passwords are kept, with one status line below
 * it that two sources share. A toggle runs the move through SaveThen and reports its progress or
 * failure there, and a timer has the waiting peers counted through RunThen and reports their
 * number. The disabled box marks a move under way, during which a count leaves the line alone. A
 * shared flag records whether the text came from a count, so that a count of zero does not wipe a
 * failure's reason.
 */
#include "ui/pages/keyring_row.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "core/keyring_passwords.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"

namespace stakeboard::ui {

namespace {

constexpr int WaitingLookMs = 2000;

// A free function has no tr(), so the translation context is named by hand.
QString waitingText(size_t count) {
    return QCoreApplication::translate("MenuPage", "系统钥匙串不可用：%1 个节点的密码在钥匙串中，解锁前不轮询")
        .arg(static_cast<qulonglong>(count));
}

}  // namespace

QWidget* MakeKeyringRow(QCheckBox** box) {
    auto* row = new QWidget;
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString name = QCoreApplication::translate("MenuPage", "密码保存在系统钥匙串");
    auto* choice = new QCheckBox(name, row);
    choice->setObjectName(QStringLiteral("passwordsInKeyring"));
    choice->setAccessibleName(name);
    choice->setToolTip(QCoreApplication::translate("MenuPage", "RPC 密码保存在桌面的系统钥匙串中，配置文件只保留引用"));
    // Set before toggled is connected, so showing the stored choice does not start a move.
    choice->setChecked(PasswordsInKeyringOn());
    auto* status = new QLabel(row);
    status->setObjectName(QStringLiteral("keyringStatus"));
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    status->hide();
    layout->addWidget(choice);
    layout->addWidget(status);

    // Whether the label shows the waiting peers (and not a failed move's reason, which stays until peers wait).
    QPointer<QCheckBox> guardedBox(choice);
    // The results arrive after this function has returned, perhaps after the row is gone, so the
    // callbacks hold guarded pointers and test them.
    QPointer<QLabel> guardedStatus(status);
    // Shared, because the toggle's and the timer's callbacks both outlive this function and have
    // to see the same value.
    auto showingWaiting = std::make_shared<bool>(false);
    QObject::connect(choice, &QCheckBox::toggled, choice, [guardedBox, guardedStatus, showingWaiting](bool on) {
        // Stops a second toggle while the move runs, and is also the sign by which refresh knows
        // to keep off the line.
        guardedBox->setEnabled(false);
        guardedStatus->setText(QCoreApplication::translate("MenuPage", "正在移动密码…"));
        guardedStatus->show();
        SaveThen(
            guardedBox.data(), [on] { return SetPasswordsInKeyring(on); },
            [guardedBox, guardedStatus, showingWaiting, on](const Status& moved) {
                if (!guardedBox || !guardedStatus) {
                    return;
                }
                guardedBox->setEnabled(true);
                if (moved) {
                    // Whatever the line said is dropped; if peers still wait, the next count
                    // writes its text again.
                    guardedStatus->clear();
                    guardedStatus->hide();
                    return;
                }
                *showingWaiting = false;
                // Without the blocker, putting the box back would emit toggled and start a move
                // the other way. After a failed switch-on, `on` is true and the box returns to
                // unchecked.
                const QSignalBlocker quiet(guardedBox);
                guardedBox->setChecked(!on);
                guardedStatus->setText(CoreText(moved.error()));
                guardedStatus->show();
            });
    });

    auto refresh = [guardedBox, guardedStatus, showingWaiting] {
        RunThen(
            guardedStatus.data(), [] { return PeersAwaitingKeyring().size(); },
            [guardedBox, guardedStatus, showingWaiting](size_t waiting) {
                if (!guardedStatus || !guardedBox || !guardedBox->isEnabled()) {
                    return;  // a move's own line stands until it ends
                }
                if (waiting > 0) {
                    const QString text = waitingText(waiting);
                    if (guardedStatus->text() != text) {
                        guardedStatus->setText(text);
                    }
                    guardedStatus->show();
                    *showingWaiting = true;
                } else if (*showingWaiting) {
                    // Reached when an earlier count had put up its text and now finds none
                    // waiting, for example 3 and then 0.
                    guardedStatus->clear();
                    guardedStatus->hide();
                    *showingWaiting = false;
                }
            });
    };
    // A child of the row, so the looks end when the row is destroyed.
    auto* look = new QTimer(row);
    look->setInterval(WaitingLookMs);
    QObject::connect(look, &QTimer::timeout, status, refresh);
    look->start();
    // The first count starts now; otherwise nothing would show for the first 2000 ms.
    refresh();
    *box = choice;
    // The row has no parent yet, so the caller owns it until it is placed in a layout or given
    // one.
    return row;
}

}  // namespace stakeboard::ui
