#pragma once

#include <memory>

#include "ui/panels/operation_panel.h"

class QLabel;
class QLineEdit;
class QSlider;

namespace stakeboard::ui {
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
    CommunityPanel(QWidget* window, std::shared_ptr<Peer> peer);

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
    int64_t role() const;
    void operationChanged(const QString& text);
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
};

// Empties `form` and fills it with the rows of the operation chosen in `typeSelect`; the reward-share row is
// labelled `rateLabel`.
PanelForm* updateCommunityFormContent(PanelForm* form, Select* typeSelect, QLabel* itemAddr, QSlider* itemRate,
                                      const QString& rateLabel, QLineEdit* itemGas, QLineEdit* itemPwd, QLineEdit* itemPayload,
                                      SelectEntry* itemWitnessAddr, QLabel* communityName,
                                      QLabel* itemWitnessAddrLabel, QLabel* itemMount, QLabel* itemRewardsMount);

}  // namespace stakeboard::ui::panels
