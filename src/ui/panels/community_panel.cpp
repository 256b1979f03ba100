#include "ui/panels/community_panel.h"

#include <QLineEdit>
#include <QSlider>

#include "core/utils/amount.h"
#include "core/utils/text.h"
#include "ui/panels/panels.h"
#include "ui/panels/panel_parts.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::panels {

namespace {

const QString Deposit = QStringLiteral("质押");
const QString Withdraw = QStringLiteral("取消质押");
const QString Reward = QStringLiteral("提取奖励");
const QString AlreadyCommunity = QStringLiteral("已是社区节点身份无法质押！");

QString notCommunity(const QString& operation) {
    return QStringLiteral("不是社区节点身份无权限操作") + operation + QStringLiteral("！");
}

QString coins(uint64_t units) { return QString::fromStdString(utils::FormatUnits(units)); }

uint64_t communityDeposit(const Peer& peer) { return peer.PeerData ? peer.PeerData->CommunityPeerMiningDeposit : 0; }

}  // namespace

PanelForm* updateCommunityFormContent(PanelForm* form, Select* typeSelect, QLabel* itemAddr, QSlider* itemRate,
                                      const QString& rateLabel, QLineEdit* itemGas, QLineEdit* itemPwd, QLineEdit* itemPayload,
                                      SelectEntry* itemWitnessAddr, QLabel* communityName,
                                      QLabel* itemWitnessAddrLabel, QLabel* itemMount, QLabel* itemRewardsMount) {
    form->clear();
    const QString chosen = typeSelect->selected();
    if (chosen != Deposit && chosen != Withdraw && chosen != Reward) {
        form->addRow(QString(), MakeValueLabel("", QString(), form));
        return form;
    }
    form->addRow(QStringLiteral("类型"), typeSelect);
    if (chosen == Deposit) {
        form->addRow(QStringLiteral("社区节点名称"), itemPayload);
        form->addRow(QStringLiteral("社区地址"), itemAddr);
        form->addRow(QStringLiteral("见证人地址"), itemWitnessAddr);
        form->addRow(QStringLiteral("质押金额"), itemMount);
        form->addRow(rateLabel, itemRate);
    } else if (chosen == Withdraw) {
        form->addRow(QStringLiteral("社区节点名称"), communityName);
        form->addRow(QStringLiteral("社区地址"), itemAddr);
        form->addRow(QStringLiteral("见证人地址"), itemWitnessAddrLabel);
        form->addRow(QStringLiteral("取消质押金额"), itemMount);
    } else {
        form->addRow(QStringLiteral("社区节点名称"), communityName);
        form->addRow(QStringLiteral("社区地址"), itemAddr);
        form->addRow(QStringLiteral("可提取金额"), itemRewardsMount);
    }
    form->addRow(QStringLiteral("燃料费(Vorn)"), itemGas);
    form->addRow(QStringLiteral("密码"), itemPwd);
    return form;
}

CommunityPanel::CommunityPanel(QWidget* window, std::shared_ptr<Peer> peer)
    : OperationPanel(window, std::move(peer), QStringLiteral("确认"), QStringLiteral("contentAdd")) {
    setObjectName(QStringLiteral("communityPanel"));
    typeSelect_ = new Select({Deposit, Withdraw, Reward}, nullptr, this);
    typeSelect_->setObjectName(QStringLiteral("typeSelect"));
    itemPayload_ = MakeEntry("itemPayload", QString(), this);
    itemWitnessAddr_ = new SelectEntry({}, this);
    itemWitnessAddr_->setObjectName(QStringLiteral("itemWitnessAddr"));
    itemWitnessAddr_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    itemWitnessAddr_->setMinimumContentsLength(16);
    itemMount_ = MakeValueLabel("itemMount", QString(), this);
    followThreshold(itemMount_, communityDeposit);
    communityName_ = MakeValueLabel("communityName", QString(), this);
    itemWitnessAddrLabel_ = MakeValueLabel("itemWitnessAddrLabel", QString(), this);
    itemRewardsMount_ = MakeValueLabel("itemRewardsMount", QString(), this);
    rateLabel_ = InitialRateLabel();
    itemRate_ = MakeRateSlider("itemRate", this);
    itemGas_ = MakeEntry("itemGas", DefaultGasText(), this);
    itemAddr_ = MakeValueLabel("itemAddr", readPeer([](const Peer& p) { return OwnAddressText(p); }), this);
    itemPwd_ = MakePasswordEntry("itemPwd", this);
    form()->keep({typeSelect_, itemPayload_, itemWitnessAddr_, itemMount_, communityName_, itemWitnessAddrLabel_,
                  itemRewardsMount_, itemRate_, itemGas_, itemAddr_, itemPwd_});
    tip()->setObjectName(QStringLiteral("itemTip"));
    confirmButton()->setObjectName(QStringLiteral("itemBtn"));
    setPasswordEntry(itemPwd_);
    setOperationSelect(typeSelect_);

    typeSelect_->setChangeHandler([this](const QString& text) { operationChanged(text); });
    typeSelect_->setSelected(role() == 2 ? Withdraw : Deposit);
    connect(confirmButton(), &QPushButton::clicked, this, &CommunityPanel::confirm);
    connect(itemRate_, &QSlider::valueChanged, this,
            [this](int value) {
                rateLabel_ = RateLabel(value);
                form()->setRowLabel(itemRate_, rateLabel_);
            });
}

int64_t CommunityPanel::role() const {
    return readPeer([](const Peer& p) { return DefaultRole(p); });
}

void CommunityPanel::operationChanged(const QString& chosen) {
    QString text = chosen;
    const int64_t code = role();
    if (code == 2 && text == Deposit) {
        typeSelect_->setSelectedSilently(Withdraw);
        ShowRoleRefusal(AlreadyCommunity, mainWindow());
        text = Withdraw;
    } else if (code != 2 && (text == Withdraw || text == Reward)) {
        typeSelect_->setSelectedSilently(Deposit);
        ShowRoleRefusal(notCommunity(text), mainWindow());
        text = Deposit;
    }
    newGeneration();
    communityName_->clear();
    itemWitnessAddrLabel_->clear();
    itemRewardsMount_->clear();
    tip()->clear();
    if (text == Withdraw || text == Reward) {
        const std::string address = readPeer([](const Peer& p) { return DefaultAddressOf(p); });
        query<Result<std::optional<rpc::RespCommunityInfo>>>(
            [address](const rpc::peerHTTPPolling& node) { return node.GetCommunityNodeDetail(address); },
            [this](const Result<std::optional<rpc::RespCommunityInfo>>& detail) {
                if (!detail) {
                    tip()->showOutcome(Outcome::LookupFailure(detail.error()));
                    return;
                }
                const rpc::RespCommunityInfo info = detail->value_or(rpc::RespCommunityInfo{});
                communityName_->setText(QString::fromStdString(info.Name));
                itemWitnessAddrLabel_->setText(QString::fromStdString(info.WitnessAddr));
                itemRewardsMount_->setText(coins(info.FrozenReward));
            });
    } else {
        query<Result<std::vector<rpc::WitnessVO>>>(
            [](const rpc::peerHTTPPolling& node) { return node.GetWitnessesList(); },
            [this](const Result<std::vector<rpc::WitnessVO>>& witnesses) {
                if (!witnesses) {
                    tip()->showOutcome(Outcome::LookupFailure(witnesses.error()));
                    return;
                }
                QStringList addresses;
                for (const rpc::WitnessVO& witness : *witnesses) {
                    addresses << QString::fromStdString(witness.Addr);
                }
                itemWitnessAddr_->setOptions(addresses);
            });
    }
    itemPwd_->clear();
    updateCommunityFormContent(form(), typeSelect_, itemAddr_, itemRate_, rateLabel_, itemGas_, itemPwd_, itemPayload_,
                               itemWitnessAddr_, communityName_, itemWitnessAddrLabel_, itemMount_,
                               itemRewardsMount_);
}

void CommunityPanel::confirm() {
    const int64_t code = role();
    const QString chosen = typeSelect_->selected();
    if (code == 2 && chosen == Deposit) {
        typeSelect_->setSelected(Withdraw);
        ShowRoleRefusal(AlreadyCommunity, mainWindow());
        return;
    }
    if (code != 4 && chosen == Deposit) {
        ShowRoleRefusal(QStringLiteral("无权限操作社区节点质押！"), mainWindow());
        return;
    }
    if (code != 2 && (chosen == Withdraw || chosen == Reward)) {
        typeSelect_->setSelected(Deposit);
        ShowRoleRefusal(notCommunity(chosen), mainWindow());
        return;
    }
    Result<uint64_t> gas = utils::ParseAmount(itemGas_->text().toStdString(), "燃料费");
    if (!gas) {
        tip()->showOutcome(Outcome::Failure(gas.error()));
        return;
    }
    struct Values {
        std::string address;
        uint64_t deposit = 0;  // as the panel shows it at this moment
    };
    const Values values{readPeer(DefaultAddressOf), shownThreshold()};
    const std::string password = itemPwd_->text().toStdString();
    const auto describe = [chosen](const Status& done) {
        return done ? Outcome::Success(chosen + QStringLiteral("成功")) : Outcome::Failure(done.error());
    };
    if (chosen == Deposit) {
        transact<Status>(
            [values, password, witness = itemWitnessAddr_->text().toStdString(), fee = *gas,
             rate = static_cast<double>(itemRate_->value()),
             payload = itemPayload_->text().toStdString()](const rpc::peerHTTPPolling& node) {
                return node.VoteIn(1, values.address, witness, password, values.deposit, fee, rate, payload);
            },
            describe);
    } else if (chosen == Withdraw) {
        transact<Status>(
            [values, password, fee = *gas](const rpc::peerHTTPPolling& node) {
                return node.VoteOut(1, values.address, password, std::string(), values.deposit, fee);
            },
            describe);
    } else {
        transact<Status>(
            [values, password, fee = *gas](const rpc::peerHTTPPolling& node) {
                return node.CommunityDistribute(values.address, password, fee);
            },
            describe, [this](const Outcome& outcome) {
                if (outcome.success) {
                    itemRewardsMount_->setText(QStringLiteral("0"));
                }
            });
    }
}

QWidget* contentOfCommunityItem(QWidget* window, const std::shared_ptr<Peer>& peer) {
    return new CommunityPanel(window, peer);
}

}  // namespace stakeboard::ui::panels
