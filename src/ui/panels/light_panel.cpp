#include "ui/panels/light_panel.h"

#include <QLineEdit>

#include "core/utils/amount.h"
#include "ui/helpers/outside_text.h"
#include "ui/panels/panel_parts.h"
#include "ui/panels/panels.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::panels {

namespace {

QString amountText(uint64_t units) {
    return QString::fromStdString(utils::FormatUnits(units));
}

// Gives 0 while the peer has no data, so both the label and a withdrawal confirmed early get a
// number.
uint64_t lightDeposit(const Peer& peer) {
    return peer.PeerData ? peer.PeerData->LightPeerMiningDeposit : 0;
}

SelectEntry* communityEntry(QWidget* parent) {
    auto* entry = new SelectEntry({}, parent);
    entry->setObjectName(QStringLiteral("addrEntry"));
    // Keeps the field at the width of 16 characters however long the listed addresses are.
    entry->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    entry->setMinimumContentsLength(16);
    return entry;
}

// The node calls take the kind of vote as a 16-bit number, and a scoped enum does not convert by
// itself.
uint16_t code(VoteType type) {
    return static_cast<uint16_t>(type);
}

}  // namespace

// table_ comes after the widgets in the class, so the rows built by makeTable hold pointers that
// are already set.
LightPanel::LightPanel(QWidget* window, PeerModel* model)
    : OperationPanel(window, model, tr("确认"), QStringLiteral("contentAdd")),
      typeSelect_(new Select({}, nullptr, this)),
      itemPayload_(MakeEntry("itemPayload", QString(), this)),
      nameLabel_(MakeValueLabel("nameLabel", QString(), this)),
      addrLabel_(MakeValueLabel("addrLabel", OwnAddressText(chosenAddress()), this)),
      addrEntry_(communityEntry(this)),
      communityAddrLabel_(MakeValueLabel("communityAddrLabel", QString(), this)),
      amountLabel_(MakeValueLabel("amountLabel", QString(), this)),
      voteEntry_(MakeEntry("voteEntry", QString(), this)),
      itemGas_(MakeEntry("itemGas", DefaultGasText(), this)),
      itemPwd_(MakePasswordEntry("itemPwd", this)),
      table_(makeTable()) {
    setObjectName(QStringLiteral("lightPanel"));
    // Taking the options from the table keeps index and entry in step, which current() relies on.
    typeSelect_->setOptions(table_.texts());
    typeSelect_->setObjectName(QStringLiteral("typeSelect"));
    form()->keep({typeSelect_, itemPayload_, nameLabel_, addrLabel_, addrEntry_, communityAddrLabel_, amountLabel_,
                  voteEntry_, itemGas_, itemPwd_});
    tip()->setObjectName(QStringLiteral("itemTip"));
    confirmButton()->setObjectName(QStringLiteral("itemBtn"));
    setPasswordEntry(itemPwd_);
    setOperationSelect(typeSelect_);

    // The handler is in place before the first selection, so that opening the panel can take the
    // same path as a later choice.
    typeSelect_->setChangeHandler([this](const QString&) { operationChanged(); });
    // Picks the opening operation by role so that the role rule does not refuse it: Role::Light
    // starts on the withdrawal, the others on the deposit.
    typeSelect_->setSelected(
        table_.at(role() == Role::Light ? Operation::LightWithdraw : Operation::LightDeposit).text);
    connect(confirmButton(), &QPushButton::clicked, this, &LightPanel::confirm);
}

// Everything but the deposit needs Role::Light and falls back to the deposit; the deposit shuts
// that role out and falls back to the withdrawal. A refused choice therefore lands on an operation
// its role may choose. The refusal is built from the operation's text: for 投票 it reads
// 不是轻节点身份无权限操作投票！
OperationTable<LightPanel::Send> LightPanel::makeTable() {
    const Roles light{Role::Light};
    const QString vote = tr("投票");
    const QString unvote = tr("取消投票");
    const auto notLight = [](const QString& operation) { return tr("不是轻节点身份无权限操作%1！").arg(operation); };
    return OperationTable<Send>({
        {Operation::LightDeposit,
         DepositText(),
         RoleRule{Roles::Any().except(Role::Light),
                  Operation::LightWithdraw,
                  tr("已是轻节点身份无法质押！"),
                  {Role::Ordinary},
                  tr("无权限操作轻节点质押！")},
         {{TypeLabel(), typeSelect_},
          {tr("轻节点名称"), itemPayload_},
          {tr("轻节点地址"), addrLabel_},
          {tr("质押金额"), amountLabel_},
          {FeeLabel(), itemGas_},
          {PasswordLabel(), itemPwd_}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             // A light node's deposit names no other node and has no reward share, hence the empty
             // string and the 0.
             return node.VoteIn(code(VoteType::LightNode), in.address, std::string(), in.password, in.amount, in.fee, 0,
                                in.payload);
         }},
        {Operation::LightWithdraw,
         WithdrawText(),
         RoleRule{light, Operation::LightDeposit, notLight(WithdrawText())},
         {{TypeLabel(), typeSelect_},
          {tr("轻节点名称"), nameLabel_},
          {tr("轻节点地址"), addrLabel_},
          {tr("取消质押金额"), amountLabel_},
          {FeeLabel(), itemGas_},
          {PasswordLabel(), itemPwd_}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             return node.VoteOut(code(VoteType::LightNode), in.address, in.password, std::string(), in.amount, in.fee);
         }},
        {Operation::LightVote,
         vote,
         RoleRule{light, Operation::LightDeposit, notLight(vote)},
         {{TypeLabel(), typeSelect_},
          {tr("社区节点名称"), nameLabel_},
          {tr("社区节点地址"), addrEntry_},
          {tr("轻节点地址"), addrLabel_},
          {tr("投票数"), voteEntry_},
          {FeeLabel(), itemGas_},
          {PasswordLabel(), itemPwd_}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             // The same call as for the deposit, told apart by VoteType::Vote: here the community
             // node's address is filled in, the amount is a number of votes and the payload is
             // empty.
             return node.VoteIn(code(VoteType::Vote), in.address, in.community, in.password, in.amount, in.fee, 0,
                                std::string());
         }},
        {Operation::LightUnvote,
         unvote,
         RoleRule{light, Operation::LightDeposit, notLight(unvote)},
         {{TypeLabel(), typeSelect_},
          {tr("社区点名称"), nameLabel_},
          {tr("社区节点地址"), communityAddrLabel_},
          {tr("轻节点地址"), addrLabel_},
          {tr("取消投票数"), voteEntry_},
          {FeeLabel(), itemGas_},
          {PasswordLabel(), itemPwd_}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             // The community address in this operation's rows is for reading; the call gets the
             // light node's own address and the number of votes.
             return node.VoteOut(code(VoteType::Vote), in.address, in.password, std::string(), in.amount, in.fee);
         }},
        {Operation::LightReward,
         RewardText(),
         RoleRule{light, Operation::LightDeposit, notLight(RewardText())},
         {{TypeLabel(), typeSelect_},
          {tr("轻节点地址"), addrLabel_},
          {tr("可提取金额"), amountLabel_},
          {FeeLabel(), itemGas_},
          {PasswordLabel(), itemPwd_}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             return node.CommunityDistribute(in.address, in.password, in.fee);
         }},
    });
}

const OperationTable<LightPanel::Send>::Entry* LightPanel::current() const {
    return table_.entryAt(typeSelect_->selectedIndex());
}

// Gives the figure on screen while the label follows the threshold, so that what is sent matches
// what the user saw.
uint64_t LightPanel::deposit() const {
    // Before a withdrawal's details arrive the label shows no threshold yet: the node's figure of now.
    return followsThreshold() ? shownThreshold() : readPeer(lightDeposit);
}

// Resets the panel for the choice and then either follows the threshold or looks up details.
// Without a valid choice the details are still asked for, but detailArrived then writes nothing.
void LightPanel::operationChanged() {
    const OperationTable<Send>::Entry* chosen = current();
    // A refused choice goes on with the operation it went back to.
    if (chosen != nullptr && !roleAllows(table_, *chosen, role(), Moment::Choosing, typeSelect_)) {
        chosen = &table_.at(chosen->rule.fallback);
    }
    newGeneration();
    nameLabel_->clear();
    // Has to come before the label is written: a reward or a pending lookup must not have its
    // amount replaced by a threshold that is still being followed.
    stopFollowing();
    amountLabel_->setText(QStringLiteral("0"));
    tip()->clear();
    // Once the name lookup is installed, this also runs it. An empty text matches no listed node,
    // so the name stays blank.
    addrEntry_->setText(QString());
    voteEntry_->clear();
    communityAddrLabel_->clear();
    // A deposit needs nothing from the node's records, so the threshold is shown right away.
    if (chosen != nullptr && chosen->operation == Operation::LightDeposit) {
        followThreshold(amountLabel_, lightDeposit);
    } else {
        lookUpDetail();
    }
    itemPwd_->clear();
    showRows(chosen != nullptr ? &chosen->rows : nullptr);
}

// An answer without a record is passed on as a default one, so detailArrived has a single path.
// With an empty community address it means that no vote has been cast.
void LightPanel::lookUpDetail() {
    query<Result<std::optional<rpc::RespLightInfo>>>(
        [address = chosenAddressText()](const rpc::peerHTTPPolling& node) { return node.GetLightNodeDetail(address); },
        [this](const Result<std::optional<rpc::RespLightInfo>>& detail) {
            if (!detail) {
                tip()->showOutcome(Outcome::LookupFailure(detail.error()));
                return;
            }
            detailArrived(detail->value_or(rpc::RespLightInfo{}));
        });
}

void LightPanel::detailArrived(const rpc::RespLightInfo& info) {
    const OperationTable<Send>::Entry* chosen = current();
    switch (chosen != nullptr ? chosen->operation : Operation::LightDeposit) {
    case Operation::LightVote:
        communityNames_.clear();
        if (!info.CommunityAddr.empty()) {
            // Votes go to the community node already voted for. The address first: its name lookup, if an
            // earlier vote installed one, would otherwise blank the name with the emptied table.
            addrEntry_->setOptions({});
            addrEntry_->setText(QString::fromStdString(info.CommunityAddr));
            nameLabel_->setText(NodeLabelText(info.CommunityName));
            return;
        }
        listCommunityNodes();
        break;
    case Operation::LightUnvote:
        if (info.CommunityAddr.empty()) {
            typeSelect_->setSelected(table_.at(Operation::LightVote).text);
            ShowRoleRefusal(tr("未投过票无法取消投票！"), mainWindow());
            return;
        }
        nameLabel_->setText(NodeLabelText(info.CommunityName));
        communityAddrLabel_->setText(NodeLabelText(info.CommunityAddr));
        break;
    case Operation::LightWithdraw:
        nameLabel_->setText(NodeLabelText(info.Name));
        followThreshold(amountLabel_, lightDeposit);
        break;
    case Operation::LightReward:
        amountLabel_->setText(amountText(info.FrozenReward));
        break;
    default:
        break;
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
                communityNames_[community.Address] = community.Name;
            }
            addrEntry_->setOptions(addresses);
            if (!nameLookupInstalled_) {
                nameLookupInstalled_ = true;
                connect(addrEntry_, &QComboBox::editTextChanged, this, [this](const QString& typed) {
                    const auto found = communityNames_.find(typed.toStdString());
                    nameLabel_->setText(found == communityNames_.end() ? QString() : NodeLabelText(found->second));
                });
            }
        });
}

void LightPanel::confirm() {
    const OperationTable<Send>::Entry* chosen = current();
    if (chosen == nullptr || !roleAllows(table_, *chosen, role(), Moment::Confirming, typeSelect_)) {
        return;
    }
    Result<uint64_t> gas = utils::ParseAmount(itemGas_->text().toStdString(), QT_TRANSLATE_NOOP("CoreText", "燃料费"));
    if (!gas) {
        tip()->showOutcome(Outcome::Failure(gas.error()));
        return;
    }
    const bool votes = chosen->operation == Operation::LightVote || chosen->operation == Operation::LightUnvote;
    uint64_t amount = 0;
    if (votes) {
        Result<uint64_t> count =
            utils::ParseAmount(voteEntry_->text().toStdString(), QT_TRANSLATE_NOOP("CoreText", "投票数"));
        if (!count) {
            tip()->showOutcome(Outcome::Failure(count.error()));
            return;
        }
        amount = *count;
    }
    const std::string address = chosenAddressText();
    const std::string password = itemPwd_->text().toStdString();
    // A deposit or its withdrawal sends the threshold as the panel shows it at this moment.
    const Input input{address,
                      password,
                      votes ? amount : deposit(),
                      *gas,
                      addrEntry_->text().toStdString(),
                      itemPayload_->text().toStdString()};
    const bool reward = chosen->operation == Operation::LightReward;
    transact<Status>(
        MakeJournalEntry(OperationName(chosen->operation), input.address, input.community, input.payload, input.amount,
                         input.fee),
        [send = chosen->send, input](const rpc::peerHTTPPolling& node) { return send(node, input); },
        [text = chosen->text](const Status& done) {
            return done ? Outcome::Success(tr("%1成功").arg(text)) : Outcome::Failure(done.error());
        },
        [this, reward](const Outcome& outcome) {
            if (outcome.success && reward) {
                amountLabel_->setText(QStringLiteral("0"));
            }
        });
}

// Each call builds a new panel, so nothing typed in an earlier one comes back.
QWidget* contentOfLightItem(QWidget* window, PeerModel* model) {
    return new LightPanel(window, model);
}

}  // namespace stakeboard::ui::panels
