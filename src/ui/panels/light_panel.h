#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "ui/panels/operation_panel.h"

class QLabel;
class QLineEdit;

namespace stakeboard::ui {
class PeerModel;
class Select;
class SelectEntry;
}  // namespace stakeboard::ui

namespace stakeboard::ui::panels {

// The light node: "质押" makes an ordinary address a light node, "取消质押" takes the deposit back, "投票"
// casts votes for a community node, "取消投票" withdraws votes, "提取奖励" withdraws the reward. Choosing an
// operation other than the deposit looks up the light node's details (and, to vote, the community nodes).
class LightPanel : public OperationPanel {
    Q_OBJECT
public:
    LightPanel(QWidget* window, PeerModel* model);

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
    // What a confirmation sends, read from the rows when it is pressed.
    struct Input {
        std::string address;  // the chosen address
        std::string password;
        uint64_t amount = 0;  // votes, or the deposit as the panel shows it
        uint64_t fee = 0;
        std::string community;  // the community node voted for
        std::string payload;
    };
    using Send = Status (*)(const rpc::peerHTTPPolling&, const Input&);

    OperationTable<Send> makeTable();
    // The deposit threshold a deposit or withdrawal sends: as shown while the label follows it.
    uint64_t deposit() const;
    void operationChanged();
    void lookUpDetail();
    void detailArrived(const rpc::RespLightInfo& info);
    void listCommunityNodes();
    void confirm();
    // The entry of the current choice, or null while it is none of the table's.
    const OperationTable<Send>::Entry* current() const;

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
    OperationTable<Send> table_;
    // Community node address → name, as the last listing of the community nodes gave them.
    std::map<std::string, std::string> communityNames_;
    bool nameLookupInstalled_ = false;
};

}  // namespace stakeboard::ui::panels
