#include "ui/panels/light_panel.h"

#include <QLineEdit>

#include "core/utils/amount.h"
#include "core/utils/text.h"
#include "ui/panels/panels.h"
#include "ui/panels/panel_parts.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::panels {

std::map<std::string, std::string> csMap;

namespace {

const QString Deposit = QStringLiteral("质押");
const QString Withdraw = QStringLiteral("取消质押");
const QString Vote = QStringLiteral("投票");
const QString Unvote = QStringLiteral("取消投票");
const QString Reward = QStringLiteral("提取奖励");
const QString AlreadyLight = QStringLiteral("已是轻节点身份无法质押！");

QString notLight(const QString& operation) {
    return QStringLiteral("不是轻节点身份无权限操作") + operation + QStringLiteral("！");
}

QString amountText(uint64_t units) { return QString::fromStdString(utils::FormatUnits(units)); }

uint64_t lightDeposit(const Peer& peer) { return peer.PeerData ? peer.PeerData->LightPeerMiningDeposit : 0; }

}  // namespace

PanelForm* updateLightFormContent(PanelForm* form, Select* typeSelect, SelectEntry* addrEntry, QLineEdit* itemPayload,
                                  QLineEdit* voteEntry, QLabel* nameLabel, QLabel* addrLabel, QLabel* amountLabel,
                                  QLabel* communityAddrLabel, QLineEdit* itemGas, QLineEdit* itemPwd) {
    form->clear();
    const QString chosen = typeSelect->selected();
    if (chosen == Vote) {
        form->addRow(QStringLiteral("类型"), typeSelect);
        form->addRow(QStringLiteral("社区节点名称"), nameLabel);
        form->addRow(QStringLiteral("社区节点地址"), addrEntry);
        form->addRow(QStringLiteral("轻节点地址"), addrLabel);
        form->addRow(QStringLiteral("投票数"), voteEntry);
    } else if (chosen == Deposit) {
        form->addRow(QStringLiteral("类型"), typeSelect);
        form->addRow(QStringLiteral("轻节点名称"), itemPayload);
        form->addRow(QStringLiteral("轻节点地址"), addrLabel);
        form->addRow(QStringLiteral("质押金额"), amountLabel);
    } else if (chosen == Unvote) {
        form->addRow(QStringLiteral("类型"), typeSelect);
        form->addRow(QStringLiteral("社区点名称"), nameLabel);
        form->addRow(QStringLiteral("社区节点地址"), communityAddrLabel);
        form->addRow(QStringLiteral("轻节点地址"), addrLabel);
        form->addRow(QStringLiteral("取消投票数"), voteEntry);
    } else if (chosen == Withdraw) {
        form->addRow(QStringLiteral("类型"), typeSelect);
        form->addRow(QStringLiteral("轻节点名称"), nameLabel);
        form->addRow(QStringLiteral("轻节点地址"), addrLabel);
        form->addRow(QStringLiteral("取消质押金额"), amountLabel);
    } else if (chosen == Reward) {
        form->addRow(QStringLiteral("类型"), typeSelect);
        form->addRow(QStringLiteral("轻节点地址"), addrLabel);
        form->addRow(QStringLiteral("可提取金额"), amountLabel);
    } else {
        form->addRow(QString(), MakeValueLabel("", QString(), form));
        return form;
    }
    form->addRow(QStringLiteral("燃料费(Vorn)"), itemGas);
    form->addRow(QStringLiteral("密码"), itemPwd);
    return form;
}

LightPanel::LightPanel(QWidget* window, std::shared_ptr<Peer> peer)
    : OperationPanel(window, std::move(peer), QStringLiteral("确认"), QStringLiteral("contentAdd")) {
    setObjectName(QStringLiteral("lightPanel"));
    typeSelect_ = new Select({Deposit, Withdraw, Vote, Unvote, Reward}, nullptr, this);
    typeSelect_->setObjectName(QStringLiteral("typeSelect"));
    itemPayload_ = MakeEntry("itemPayload", QString(), this);
    nameLabel_ = MakeValueLabel("nameLabel", QString(), this);
    addrLabel_ = MakeValueLabel("addrLabel", readPeer([](const Peer& p) { return OwnAddressText(p); }), this);
    addrEntry_ = new SelectEntry({}, this);
    addrEntry_->setObjectName(QStringLiteral("addrEntry"));
    addrEntry_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    addrEntry_->setMinimumContentsLength(16);
    communityAddrLabel_ = MakeValueLabel("communityAddrLabel", QString(), this);
    amountLabel_ = MakeValueLabel("amountLabel", QString(), this);
    voteEntry_ = MakeEntry("voteEntry", QString(), this);
    itemGas_ = MakeEntry("itemGas", DefaultGasText(), this);
    itemPwd_ = MakePasswordEntry("itemPwd", this);
    form()->keep({typeSelect_, itemPayload_, nameLabel_, addrLabel_, addrEntry_, communityAddrLabel_, amountLabel_,
                  voteEntry_, itemGas_, itemPwd_});
    tip()->setObjectName(QStringLiteral("itemTip"));
    confirmButton()->setObjectName(QStringLiteral("itemBtn"));
    setPasswordEntry(itemPwd_);
    setOperationSelect(typeSelect_);

    typeSelect_->setChangeHandler([this](const QString& text) { operationChanged(text); });
    typeSelect_->setSelected(role() == 3 ? Withdraw : Deposit);
    connect(confirmButton(), &QPushButton::clicked, this, &LightPanel::confirm);
}

int64_t LightPanel::role() const {
    return readPeer([](const Peer& p) { return DefaultRole(p); });
}

uint64_t LightPanel::deposit() const {
    // Before a withdrawal's details arrive the label shows no threshold yet: the node's figure of now.
    return followsThreshold() ? shownThreshold() : readPeer(lightDeposit);
}

void LightPanel::operationChanged(const QString& chosen) {
    QString text = chosen;
    const int64_t code = role();
    if (code == 3 && text == Deposit) {
        typeSelect_->setSelectedSilently(Withdraw);
        ShowRoleRefusal(AlreadyLight, mainWindow());
        text = Withdraw;
    } else if (code != 3 && (text == Withdraw || text == Vote || text == Unvote || text == Reward)) {
        typeSelect_->setSelectedSilently(Deposit);
        ShowRoleRefusal(notLight(text), mainWindow());
        text = Deposit;
    }
    newGeneration();
    nameLabel_->clear();
    stopFollowing();
    amountLabel_->setText(QStringLiteral("0"));
    tip()->clear();
    addrEntry_->setText(QString());
    voteEntry_->clear();
    communityAddrLabel_->clear();
    if (text == Deposit) {
        followThreshold(amountLabel_, lightDeposit);
    } else {
        const std::string address = readPeer([](const Peer& p) { return DefaultAddressOf(p); });
        query<Result<std::optional<rpc::RespLightInfo>>>(
            [address](const rpc::peerHTTPPolling& node) { return node.GetLightNodeDetail(address); },
            [this](const Result<std::optional<rpc::RespLightInfo>>& detail) {
                if (!detail) {
                    tip()->showOutcome(Outcome::LookupFailure(detail.error()));
                    return;
                }
                detailArrived(detail->value_or(rpc::RespLightInfo{}));
            });
    }
    itemPwd_->clear();
    updateLightFormContent(form(), typeSelect_, addrEntry_, itemPayload_, voteEntry_, nameLabel_, addrLabel_,
                           amountLabel_, communityAddrLabel_, itemGas_, itemPwd_);
}

void LightPanel::detailArrived(const rpc::RespLightInfo& info) {
    const QString chosen = typeSelect_->selected();
    if (chosen == Vote) {
        csMap.clear();
        if (!info.CommunityAddr.empty()) {
            // Votes go to the community node already voted for. The address first: its name lookup, if an earlier
            // vote installed one, would otherwise blank the name with the emptied table.
            addrEntry_->setOptions({});
            addrEntry_->setText(QString::fromStdString(info.CommunityAddr));
            nameLabel_->setText(QString::fromStdString(info.CommunityName));
            return;
        }
        listCommunityNodes();
    } else if (chosen == Unvote) {
        if (info.CommunityAddr.empty()) {
            typeSelect_->setSelected(Vote);
            ShowRoleRefusal(QStringLiteral("未投过票无法取消投票！"), mainWindow());
            return;
        }
        nameLabel_->setText(QString::fromStdString(info.CommunityName));
        communityAddrLabel_->setText(QString::fromStdString(info.CommunityAddr));
    } else if (chosen == Withdraw) {
        nameLabel_->setText(QString::fromStdString(info.Name));
        followThreshold(amountLabel_, lightDeposit);
    } else if (chosen == Reward) {
        amountLabel_->setText(amountText(info.FrozenReward));
    }
}

void LightPanel::listCommunityNodes() {
    query<Result<std::vector<rpc::CommunityAddrInfo>>>(
        [](const rpc::peerHTTPPolling& node) { return node.GetAllCommunityAddr(); },
        [this](const Result<std::vector<rpc::CommunityAddrInfo>>& nodes) {
            if (!nodes) {
                tip()->showOutcome(Outcome::LookupFailure(nodes.error()));
                return;
            }
            QStringList addresses;
            for (const rpc::CommunityAddrInfo& community : *nodes) {
                addresses << QString::fromStdString(community.Address);
                csMap[community.Address] = community.Name;
            }
            addrEntry_->setOptions(addresses);
            if (!nameLookupInstalled_) {
                nameLookupInstalled_ = true;
                connect(addrEntry_, &QComboBox::editTextChanged, this, [this](const QString& typed) {
                    const auto found = csMap.find(typed.toStdString());
                    nameLabel_->setText(found == csMap.end() ? QString() : QString::fromStdString(found->second));
                });
            }
        });
}

void LightPanel::confirm() {
    const int64_t code = role();
    const QString chosen = typeSelect_->selected();
    if (code == 3 && chosen == Deposit) {
        typeSelect_->setSelected(Withdraw);
        ShowRoleRefusal(AlreadyLight, mainWindow());
        return;
    }
    if (code != 4 && chosen == Deposit) {
        ShowRoleRefusal(QStringLiteral("无权限操作轻节点质押！"), mainWindow());
        return;
    }
    if (code != 3 && chosen != Deposit) {
        typeSelect_->setSelected(Deposit);
        ShowRoleRefusal(notLight(chosen), mainWindow());
        return;
    }
    Result<uint64_t> gas = utils::ParseAmount(itemGas_->text().toStdString(), "燃料费");
    if (!gas) {
        tip()->showOutcome(Outcome::Failure(gas.error()));
        return;
    }
    uint64_t votes = 0;
    if (chosen == Vote || chosen == Unvote) {
        Result<uint64_t> count = utils::ParseAmount(voteEntry_->text().toStdString(), "投票数");
        if (!count) {
            tip()->showOutcome(Outcome::Failure(count.error()));
            return;
        }
        votes = *count;
    }
    const std::string address = readPeer([](const Peer& p) { return DefaultAddressOf(p); });
    const std::string password = itemPwd_->text().toStdString();
    const uint64_t fee = *gas;
    // A deposit or its withdrawal sends the threshold as the panel shows it at this moment.
    const uint64_t amount = chosen == Vote || chosen == Unvote ? votes : deposit();
    const auto describe = [chosen](const Status& done) {
        return done ? Outcome::Success(chosen + QStringLiteral("成功")) : Outcome::Failure(done.error());
    };
    std::function<Status(const rpc::peerHTTPPolling&)> call;
    if (chosen == Vote) {
        call = [address, password, amount, fee, witness = addrEntry_->text().toStdString()](const rpc::peerHTTPPolling& node) {
            return node.VoteIn(2, address, witness, password, amount, fee, 0, std::string());
        };
    } else if (chosen == Deposit) {
        call = [address, password, amount, fee, payload = itemPayload_->text().toStdString()](const rpc::peerHTTPPolling& node) {
            return node.VoteIn(3, address, std::string(), password, amount, fee, 0, payload);
        };
    } else if (chosen == Unvote || chosen == Withdraw) {
        const uint16_t type = chosen == Unvote ? 2 : 3;
        call = [type, address, password, amount, fee](const rpc::peerHTTPPolling& node) {
            return node.VoteOut(type, address, password, std::string(), amount, fee);
        };
    } else {
        call = [address, password, fee](const rpc::peerHTTPPolling& node) {
            return node.CommunityDistribute(address, password, fee);
        };
    }
    transact<Status>(std::move(call), describe, [this, chosen](const Outcome& outcome) {
        if (outcome.success && chosen == Reward) {
            amountLabel_->setText(QStringLiteral("0"));
        }
    });
}

QWidget* contentOfLightItem(QWidget* window, const std::shared_ptr<Peer>& peer) {
    return new LightPanel(window, peer);
}

}  // namespace stakeboard::ui::panels
