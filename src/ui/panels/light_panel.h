#pragma once

#include <map>
#include <memory>
#include <string>

#include "ui/panels/operation_panel.h"

class QLabel;
class QLineEdit;

namespace stakeboard::ui {
class Select;
class SelectEntry;
}  // namespace stakeboard::ui

namespace stakeboard::ui::panels {

// Community node address → name, as the last vote operation listed them; shared by every light node panel.
// GUI thread only.
extern std::map<std::string, std::string> csMap;

// The light node: "质押" makes an ordinary address a light node, "取消质押" takes the deposit back, "投票"
// casts votes for a community node, "取消投票" withdraws votes, "提取奖励" withdraws the reward. Choosing an
// operation other than the deposit looks up the light node's details (and, to vote, the community nodes).
class LightPanel : public OperationPanel {
    Q_OBJECT
public:
    LightPanel(QWidget* window, std::shared_ptr<Peer> peer);

    Select* typeSelect() const { return typeSelect_; }
    QLineEdit* payload() const { return itemPayload_; }
    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* addrLabel() const { return addrLabel_; }
    SelectEntry* addrEntry() const { return addrEntry_; }
    QLabel* communityAddrLabel() const { return communityAddrLabel_; }
    QLabel* amountLabel() const { return amountLabel_; }
    QLineEdit* voteEntry() const { return voteEntry_; }
    QLineEdit* gas() const { return itemGas_; }
    QLineEdit* password() const { return itemPwd_; }

private:
    int64_t role() const;
    // The deposit threshold a deposit or withdrawal sends: as shown while the label follows it.
    uint64_t deposit() const;
    void operationChanged(const QString& text);
    void detailArrived(const rpc::RespLightInfo& info);
    void listCommunityNodes();
    void confirm();

    Select* typeSelect_;
    QLineEdit* itemPayload_;
    QLabel* nameLabel_;
    QLabel* addrLabel_;
    SelectEntry* addrEntry_;
    QLabel* communityAddrLabel_;
    QLabel* amountLabel_;
    QLineEdit* voteEntry_;
    QLineEdit* itemGas_;
    QLineEdit* itemPwd_;
    bool nameLookupInstalled_ = false;
};

// Empties `form` and fills it with the rows of the operation chosen in `typeSelect`.
PanelForm* updateLightFormContent(PanelForm* form, Select* typeSelect, SelectEntry* addrEntry, QLineEdit* itemPayload,
                                  QLineEdit* voteEntry, QLabel* nameLabel, QLabel* addrLabel, QLabel* amountLabel,
                                  QLabel* communityAddrLabel, QLineEdit* itemGas, QLineEdit* itemPwd);

}  // namespace stakeboard::ui::panels
