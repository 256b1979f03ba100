/*
 * Builds the checkbox for desktop notifications and ties a checkbox to a save that can fail: the
 * box changes at once and is put back, with the error as its tooltip, if the save fails.
 */
#include "ui/notifications/notify_switch.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPointer>
#include <QSignalBlocker>

#include "core/preferences.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"

namespace stakeboard::ui::notifications {

QCheckBox* MakeNotifySwitch(QWidget* parent) {
    auto* box = new QCheckBox(QCoreApplication::translate("NotifySwitch", "桌面通知"), parent);
    box->setObjectName(QStringLiteral("desktopNotify"));
    box->setAccessibleName(QCoreApplication::translate("NotifySwitch", "桌面通知"));
    box->setToolTip(QCoreApplication::translate("NotifySwitch", "节点离线、停滞或恢复时发送桌面通知"));
    box->setChecked(DesktopNotifyOn());
    // Connected after setChecked, so that showing the stored value does not start a save.
    SaveWhenToggled(box, [](bool on) { return SetDesktopNotify(on); });
    return box;
}

void SaveWhenToggled(QCheckBox* box, std::function<Status(bool)> save) {
    QObject::connect(box, &QCheckBox::toggled, box, [box, save = std::move(save)](bool on) {
        // Becomes null when the box is destroyed; the callback tests it before touching the box.
        QPointer<QCheckBox> guarded(box);
        SaveThen(
            box, [save, on] { return save(on); },
            [guarded, on](const Status& saved) {
                if (!saved && guarded) {
                    // Without the blocker, putting the box back would emit toggled and start
                    // another save.
                    const QSignalBlocker quiet(guarded);
                    guarded->setChecked(!on);
                    guarded->setToolTip(CoreText(saved.error()));
                }
            });
    });
}

}  // namespace stakeboard::ui::notifications
