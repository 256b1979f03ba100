#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/panels/operation_panel.h"

class QLabel;
class QLineEdit;
class QSlider;

namespace stakeboard::ui {
class PeerModel;
class Select;
class SelectEntry;
}  // namespace stakeboard::ui

namespace stakeboard::ui::panels {

// The community node: "质押" makes an ordinary address a community node behind a chosen witness,
// "取消质押" takes the deposit back, "提取奖励" withdraws the node's reward. Choosing an operation looks up
// the witnesses (to choose from) or the node's own details.
class CommunityPanel : public OperationPanel {
    Q_OBJECT
public:
    CommunityPanel(QWidget* window, PeerModel* model);

    Select* typeSelect() const { return typeSelect_; }
    QLineEdit* payload() const { return itemPayload_; }
    SelectEntry* witnessAddress() const { return itemWitnessAddr_; }
    QLabel* amount() const { return itemMount_; }
    QLabel* communityName() const { return communityName_; }
    QLabel* witnessAddressLabel() const { return itemWitnessAddrLabel_; }
    QLabel* rewards() const { return itemRewardsMount_; }
    QSlider* rate() const { return itemRate_; }
    QLineEdit* gas() const { return itemGas_; }
    QLabel* ownAddress() const { return itemAddr_; }
    QLineEdit* password() const { return itemPwd_; }

private:
    // What a confirmation sends, read from the rows when it is pressed.
    struct Input {
        std::string address;   // the chosen address
        uint64_t deposit = 0;  // as the panel shows it
        std::string password;
        std::string witness;
        uint64_t fee = 0;
        double rate = 0;
        std::string payload;
    };
    using Send = Status (*)(const rpc::peerHTTPPolling&, const Input&);

    OperationTable<Send> makeTable();
    void operationChanged();
    void lookUpDetail();
    void lookUpWitnesses();
    void confirm();

    Select* typeSelect_;
    QLineEdit* itemPayload_;
    SelectEntry* itemWitnessAddr_;
    QLabel* itemMount_;
    QLabel* communityName_;
    QLabel* itemWitnessAddrLabel_;
    QLabel* itemRewardsMount_;
    QSlider* itemRate_;
    QString rateLabel_;  // the reward-share row's label, kept across rebuilt rows
    QLineEdit* itemGas_;
    QLabel* itemAddr_;
    QLineEdit* itemPwd_;
    OperationTable<Send> table_;
};

}  // namespace stakeboard::ui::panels
