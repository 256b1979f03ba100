#include "ui/panels/community_panel.h"

#include <QLineEdit>
#include <QSlider>

#include "core/utils/amount.h"
#include "ui/helpers/outside_text.h"
#include "ui/panels/panel_parts.h"
#include "ui/panels/panels.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::panels {

namespace {

QString coins(uint64_t units) {
    return QString::fromStdString(utils::FormatUnits(units));
}

// A peer without data counts as a threshold of 0, so the label has a value to show and nothing is
// read through a null pointer.
uint64_t communityDeposit(const Peer& peer) {
    return peer.PeerData ? peer.PeerData->CommunityPeerMiningDeposit : 0;
}

SelectEntry* witnessEntry(QWidget* parent) {
    auto* entry = new SelectEntry({}, parent);
    entry->setObjectName(QStringLiteral("itemWitnessAddr"));
    // The width follows the 16-character minimum set below and not the longest option, so long
    // addresses that arrive later do not stretch the form.
    entry->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    entry->setMinimumContentsLength(16);
    return entry;
}

}  // namespace

// The order of the members matters: the table's rows hold the widget pointers and the address of
// rateLabel_, so table_ is declared last and is built once they all exist.
CommunityPanel::CommunityPanel(QWidget* window, PeerModel* model)
    : OperationPanel(window, model, tr("确认"), QStringLiteral("contentAdd")),
      typeSelect_(new Select({}, nullptr, this)),
      itemPayload_(MakeEntry("itemPayload", QString(), this)),
      itemWitnessAddr_(witnessEntry(this)),
      itemMount_(MakeValueLabel("itemMount", QString(), this)),
      communityName_(MakeValueLabel("communityName", QString(), this)),
      itemWitnessAddrLabel_(MakeValueLabel("itemWitnessAddrLabel", QString(), this)),
      itemRewardsMount_(MakeValueLabel("itemRewardsMount", QString(), this)),
      itemRate_(MakeRateSlider("itemRate", this)),
      rateLabel_(InitialRateLabel()),
      itemGas_(MakeEntry("itemGas", DefaultGasText(), this)),
      itemAddr_(MakeValueLabel("itemAddr", OwnAddressText(chosenAddress()), this)),
      itemPwd_(MakePasswordEntry("itemPwd", this)),
      table_(makeTable()) {
    setObjectName(QStringLiteral("communityPanel"));
    // The options come from the table in its own order, which is what lets the selected index find
    // the entry again through entryAt.
    typeSelect_->setOptions(table_.texts());
    typeSelect_->setObjectName(QStringLiteral("typeSelect"));
    // Deposit and withdrawal share this label and the same threshold. The reward has a label of
    // its own, so no operation here has to stop the following.
    followThreshold(itemMount_, communityDeposit);
    // The operations share these widgets, so the form is told which ones to keep before the
    // selection below brings up the first rows.
    form()->keep({typeSelect_, itemPayload_, itemWitnessAddr_, itemMount_, communityName_, itemWitnessAddrLabel_,
                  itemRewardsMount_, itemRate_, itemGas_, itemAddr_, itemPwd_});
    tip()->setObjectName(QStringLiteral("itemTip"));
    confirmButton()->setObjectName(QStringLiteral("itemBtn"));
    setPasswordEntry(itemPwd_);
    setOperationSelect(typeSelect_);

    typeSelect_->setChangeHandler([this](const QString&) { operationChanged(); });
    // Starts on an operation the role may choose: a community node gets the withdrawal, and any
    // other role the deposit, whose rule excludes just Role::Community.
    typeSelect_->setSelected(
        table_.at(role() == Role::Community ? Operation::CommunityWithdraw : Operation::CommunityDeposit).text);
    connect(confirmButton(), &QPushButton::clicked, this, &CommunityPanel::confirm);
    // The text goes into the member, which the deposit's row points to, and into the row on
    // screen. Without the first a rebuilt row would show an old share, and without the second the
    // visible label would not move with the slider.
    connect(itemRate_, &QSlider::valueChanged, this, [this](int value) {
        rateLabel_ = RateLabel(value);
        form()->setRowLabel(itemRate_, rateLabel_);
    });
}

// The fallbacks cannot refuse each other: withdrawal and reward need Role::Community and fall back
// to the deposit, which is open to the other roles, while the deposit falls back to the
// withdrawal. An ordinary address that picks the reward thus lands on the deposit. The lambdas
// must capture nothing, because Send is a plain function pointer; whatever they need has to come
// through Input.
OperationTable<CommunityPanel::Send> CommunityPanel::makeTable() {
    const Roles community{Role::Community};
    const auto notCommunity = [](const QString& operation) {
        return tr("不是社区节点身份无权限操作%1！").arg(operation);
    };
    return OperationTable<Send>({
        {Operation::CommunityDeposit,
         DepositText(),
         RoleRule{Roles::Any().except(Role::Community),
                  Operation::CommunityWithdraw,
                  tr("已是社区节点身份无法质押！"),
                  {Role::Ordinary},
                  tr("无权限操作社区节点质押！")},
         {{TypeLabel(), typeSelect_},
          {tr("社区节点名称"), itemPayload_},
          {tr("社区地址"), itemAddr_},
          {tr("见证人地址"), itemWitnessAddr_},
          {tr("质押金额"), itemMount_},
          {QString(), itemRate_, &rateLabel_},
          {FeeLabel(), itemGas_},
          {PasswordLabel(), itemPwd_}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             // The deposit alone reads witness, rate and payload from the input. They are filled
             // in for the other two operations as well, whose functions ignore them.
             return node.VoteIn(static_cast<uint16_t>(VoteType::CommunityNode), in.address, in.witness, in.password,
                                in.deposit, in.fee, in.rate, in.payload);
         }},
        {Operation::CommunityWithdraw,
         WithdrawText(),
         RoleRule{community, Operation::CommunityDeposit, notCommunity(WithdrawText())},
         {{TypeLabel(), typeSelect_},
          {tr("社区节点名称"), communityName_},
          {tr("社区地址"), itemAddr_},
          {tr("见证人地址"), itemWitnessAddrLabel_},
          {tr("取消质押金额"), itemMount_},
          {FeeLabel(), itemGas_},
          {PasswordLabel(), itemPwd_}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             // The witness shown in this operation's rows is there to be read and is not sent.
             return node.VoteOut(static_cast<uint16_t>(VoteType::CommunityNode), in.address, in.password, std::string(),
                                 in.deposit, in.fee);
         }},
        {Operation::CommunityReward,
         RewardText(),
         RoleRule{community, Operation::CommunityDeposit, notCommunity(RewardText())},
         {{TypeLabel(), typeSelect_},
          {tr("社区节点名称"), communityName_},
          {tr("社区地址"), itemAddr_},
          {tr("可提取金额"), itemRewardsMount_},
          {FeeLabel(), itemGas_},
          {PasswordLabel(), itemPwd_}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             return node.CommunityDistribute(in.address, in.password, in.fee);
         }},
    });
}

// Sets the panel up for the chosen operation. Without a valid choice it acts as for a deposit, but
// hands showRows a null instead of rows.
void CommunityPanel::operationChanged() {
    const OperationTable<Send>::Entry* chosen = table_.entryAt(typeSelect_->selectedIndex());
    // A refused choice goes on with the operation it went back to.
    if (chosen != nullptr && !roleAllows(table_, *chosen, role(), Moment::Choosing, typeSelect_)) {
        chosen = &table_.at(chosen->rule.fallback);
    }
    // The generation changes before the lookup starts, so the lookup belongs to this choice and
    // not to the one before.
    newGeneration();
    // Emptied at once, because the labels would otherwise show the previous lookup's values until
    // an answer comes, and keep them if it fails.
    communityName_->clear();
    itemWitnessAddrLabel_->clear();
    itemRewardsMount_->clear();
    tip()->clear();
    const Operation operation = chosen != nullptr ? chosen->operation : Operation::CommunityDeposit;
    if (operation == Operation::CommunityWithdraw || operation == Operation::CommunityReward) {
        lookUpDetail();
    } else {
        lookUpWitnesses();
    }
    // A password typed for one operation is not carried into the next, while the typed node name
    // and fee stay as they are.
    itemPwd_->clear();
    showRows(chosen != nullptr ? &chosen->rows : nullptr);
}

void CommunityPanel::lookUpDetail() {
    query<Result<std::optional<rpc::RespCommunityInfo>>>(
        [address = chosenAddressText()](const rpc::peerHTTPPolling& node) {
            return node.GetCommunityNodeDetail(address);
        },
        [this](const Result<std::optional<rpc::RespCommunityInfo>>& detail) {
            if (!detail) {
                tip()->showOutcome(Outcome::LookupFailure(detail.error()));
                return;
            }
            const rpc::RespCommunityInfo info = detail->value_or(rpc::RespCommunityInfo{});
            communityName_->setText(NodeLabelText(info.Name));
            itemWitnessAddrLabel_->setText(NodeLabelText(info.WitnessAddr));
            itemRewardsMount_->setText(coins(info.FrozenReward));
        });
}

// The options are replaced as a whole and keep the order of the node's list. After a failure the
// options of an earlier listing stay.
void CommunityPanel::lookUpWitnesses() {
    query<Result<std::vector<rpc::WitnessVO>>>([](const rpc::peerHTTPPolling& node) { return node.GetWitnessesList(); },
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

void CommunityPanel::confirm() {
    const OperationTable<Send>::Entry* chosen = table_.entryAt(typeSelect_->selectedIndex());
    if (chosen == nullptr || !roleAllows(table_, *chosen, role(), Moment::Confirming, typeSelect_)) {
        return;
    }
    Result<uint64_t> gas = utils::ParseAmount(itemGas_->text().toStdString(), QT_TRANSLATE_NOOP("CoreText", "燃料费"));
    if (!gas) {
        tip()->showOutcome(Outcome::Failure(gas.error()));
        return;
    }
    const Input input{chosenAddressText(),
                      shownThreshold(),
                      itemPwd_->text().toStdString(),
                      itemWitnessAddr_->text().toStdString(),
                      *gas,
                      static_cast<double>(itemRate_->value()),
                      itemPayload_->text().toStdString()};
    const bool reward = chosen->operation == Operation::CommunityReward;
    transact<Status>(
        MakeJournalEntry(OperationName(chosen->operation), input.address, input.witness, input.payload, input.deposit,
                         input.fee),
        [send = chosen->send, input](const rpc::peerHTTPPolling& node) { return send(node, input); },
        [text = chosen->text](const Status& done) {
            return done ? Outcome::Success(tr("%1成功").arg(text)) : Outcome::Failure(done.error());
        },
        [this, reward](const Outcome& outcome) {
            if (reward && outcome.success) {
                itemRewardsMount_->setText(QStringLiteral("0"));
            }
        });
}

QWidget* contentOfCommunityItem(QWidget* window, PeerModel* model) {
    return new CommunityPanel(window, model);
}

}  // namespace stakeboard::ui::panels
