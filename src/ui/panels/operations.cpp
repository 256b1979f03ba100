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

const char* OperationName(Operation operation) {
    switch (operation) {
    case Operation::WitnessDeposit:
        return "witness_deposit";
    case Operation::WitnessWithdraw:
        return "witness_withdraw";
    case Operation::CommunityDeposit:
        return "community_deposit";
    case Operation::CommunityWithdraw:
        return "community_withdraw";
    case Operation::CommunityReward:
        return "community_reward";
    case Operation::LightDeposit:
        return "light_deposit";
    case Operation::LightWithdraw:
        return "light_withdraw";
    case Operation::LightVote:
        return "light_vote";
    case Operation::LightUnvote:
        return "light_unvote";
    case Operation::LightReward:
        return "light_reward";
    case Operation::NamesList:
        return "names_list";
    case Operation::NamesRegister:
        return "names_register";
    case Operation::NamesCancel:
        return "names_cancel";
    case Operation::NamesTransfer:
        return "names_transfer";
    case Operation::MultSignCreate:
        break;
    }
    return "multisign_create";
}

std::optional<RoleRefusal> CheckRole(const RoleRule& rule, Role role, Moment moment) {
    // Tested at both moments, so a role that changed after the choice is still refused on
    // confirming: Witness against Any().except(Witness) gets choiceRefusal and true.
    if (!rule.mayChoose.contains(role)) {
        return RoleRefusal{rule.choiceRefusal, true};
    }
    if (moment == Moment::Confirming && !rule.mayConfirm.contains(role)) {
        return RoleRefusal{rule.confirmRefusal, false};
    }
    return std::nullopt;
}

}  // namespace stakeboard::ui::panels
