#include "ui/panels/operations.h"

#include <QCoreApplication>

namespace stakeboard::ui::panels {

QString DepositText() {
    return QCoreApplication::translate("Operations", "质押");
}

QString WithdrawText() {
    return QCoreApplication::translate("Operations", "取消质押");
}

QString RewardText() {
    return QCoreApplication::translate("Operations", "提取奖励");
}

QString Translated(const char* context, const QString& source) {
    return QCoreApplication::translate(context, source.toUtf8().constData());
}

std::optional<RoleRefusal> CheckRole(const RoleRule& rule, Role role, Moment moment) {
    if (!rule.mayChoose.contains(role)) {
        return RoleRefusal{rule.choiceRefusal, true};
    }
    if (moment == Moment::Confirming && !rule.mayConfirm.contains(role)) {
        return RoleRefusal{rule.confirmRefusal, false};
    }
    return std::nullopt;
}

}  // namespace stakeboard::ui::panels
