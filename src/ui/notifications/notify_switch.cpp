#include "ui/notifications/notify_switch.h"

#include <QCheckBox>
#include <QPointer>
#include <QSignalBlocker>

#include "core/preferences.h"
#include "ui/helpers/background.h"

namespace stakeboard::ui::notifications {

QCheckBox* MakeNotifySwitch(QWidget* parent) {
    auto* box = new QCheckBox(QStringLiteral("桌面通知"), parent);
    box->setObjectName(QStringLiteral("desktopNotify"));
    box->setAccessibleName(QStringLiteral("桌面通知"));
    box->setToolTip(QStringLiteral("节点离线、停滞或恢复时发送桌面通知"));
    box->setChecked(DesktopNotifyOn());
    QObject::connect(box, &QCheckBox::toggled, box, [box](bool on) {
        QPointer<QCheckBox> guarded(box);
        SaveThen(
            box, [on] { return SetDesktopNotify(on); },
            [guarded, on](const Status& saved) {
                if (!saved && guarded) {
                    const QSignalBlocker quiet(guarded);
                    guarded->setChecked(!on);
                    guarded->setToolTip(QString::fromStdString(saved.error().message));
                }
            });
    });
    return box;
}

}  // namespace stakeboard::ui::notifications
