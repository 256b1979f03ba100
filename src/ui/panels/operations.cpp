#include "ui/panels/operations.h"

namespace stakeboard::ui::panels {

Role RoleFromCode(int64_t code) {
    switch (code) {
    case 1:
        return Role::Witness;
    case 2:
        return Role::Community;
    case 3:
        return Role::Light;
    case 4:
        return Role::Ordinary;
    default:
        return Role::None;
    }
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
