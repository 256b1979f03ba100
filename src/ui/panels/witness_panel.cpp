/*
 * Builds one form for two operations, putting up a deposit and taking it back, and sends the
 * chosen one to the node. A table made in the constructor ties each operation to its role rule,
 * its rows and the function that sends it; the selector's index picks the entry. Choosing checks
 * the role and then shows the rows. Confirming checks the role again, parses the fee, copies the
 * fields into an Input and hands it to transact with the entry's send function.
 */
#include "ui/panels/witness_panel.h"

#include <QLineEdit>
#include <QSlider>

#include "core/utils/amount.h"
#include "ui/panels/panel_parts.h"
#include "ui/panels/panels.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::panels {

namespace {

// Gives 0 while the peer has no PeerData, so the label can follow this figure before any data is
// there.
uint64_t witnessDeposit(const Peer& peer) {
    return peer.PeerData ? peer.PeerData->WitnessPeerMiningDeposit : 0;
}

}  // namespace

// The initializers run in the order the header declares the fields, and table_ is last there:
// makeTable() stores the widget pointers and the address of rateLabel_ in its rows, so moving
// table_ up would store pointers not yet set.
WitnessPanel::WitnessPanel(QWidget* window, PeerModel* model)
    : OperationPanel(window, model, tr("确认"), QStringLiteral("contentAdd")),
      typeSelect_(new Select({}, nullptr, this)),
      depositinPayload_(MakeEntry("depositinPayload", QString(), this)),
      depositinMount_(MakeValueLabel("depositinMount", QString(), this)),
      depositinGas_(MakeEntry("depositinGas", DefaultGasText(), this)),
      depositinRate_(MakeRateSlider("depositinRate", this)),
      rateLabel_(InitialRateLabel()),
      depositinPwd_(MakePasswordEntry("depositinPwd", this)),
      table_(makeTable()) {
    setObjectName(QStringLiteral("depositinPanel"));
    typeSelect_->setOptions(table_.texts());
    typeSelect_->setObjectName(QStringLiteral("typeSelect"));
    followThreshold(depositinMount_, witnessDeposit);
    form()->keep({typeSelect_, depositinPayload_, depositinMount_, depositinGas_, depositinRate_, depositinPwd_});
    tip()->setObjectName(QStringLiteral("depositinTip"));
    confirmButton()->setObjectName(QStringLiteral("depositinBtn"));
    setPasswordEntry(depositinPwd_);
    setOperationSelect(typeSelect_);

    typeSelect_->setChangeHandler([this](const QString&) { operationChanged(); });
    // An address that is already a witness starts on the withdrawal and the others on the deposit,
    // the one choice their role rule admits.
    typeSelect_->setSelected(
        table_.at(role() == Role::Witness ? Operation::WitnessWithdraw : Operation::WitnessDeposit).text);
    connect(confirmButton(), &QPushButton::clicked, this, &WitnessPanel::confirm);
    connect(depositinRate_, &QSlider::valueChanged, this, [this](int value) {
        // The deposit row points at rateLabel_, so the text is stored there as well as put on the
        // present row; rows built later then start from the slider's current value.
        rateLabel_ = RateLabel(value);
        form()->setRowLabel(depositinRate_, rateLabel_);
    });
}

OperationTable<WitnessPanel::Send> WitnessPanel::makeTable() {
    return OperationTable<Send>({
        {Operation::WitnessDeposit,
         DepositText(),
         RoleRule{Roles::Any().except(Role::Witness), Operation::WitnessWithdraw, tr("已是见证人身份无法质押！")},
         {{TypeLabel(), typeSelect_},
          {tr("见证人名称"), depositinPayload_},
          {tr("质押金额"), depositinMount_},
          {FeeLabel(), depositinGas_},
          {QString(), depositinRate_, &rateLabel_},
          {PasswordLabel(), depositinPwd_}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             // Send is a plain function pointer, so the lambdas in this table capture nothing and
             // get the values of the form through Input.
             return node.Depositin(in.password, in.payload, in.amount, in.fee, in.rate);
         }},
        {Operation::WitnessWithdraw,
         WithdrawText(),
         RoleRule{{Role::Witness}, Operation::WitnessDeposit, tr("不是见证人身份无法取消质押！")},
         {{TypeLabel(), typeSelect_},
          {tr("取消质押金额"), depositinMount_},
          {FeeLabel(), depositinGas_},
          {PasswordLabel(), depositinPwd_}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             return node.Depositout(std::string(), in.password, in.amount, in.fee);
         }},
    });
}

void WitnessPanel::operationChanged() {
    const OperationTable<Send>::Entry* chosen = table_.entryAt(typeSelect_->selectedIndex());
    // A refused choice keeps the rows (and the password) of the operation it went back to.
    if (chosen != nullptr && !roleAllows(table_, *chosen, role(), Moment::Choosing, typeSelect_)) {
        return;
    }
    newGeneration();
    depositinPwd_->clear();
    showRows(chosen != nullptr ? &chosen->rows : nullptr);
}

void WitnessPanel::confirm() {
    const OperationTable<Send>::Entry* chosen = table_.entryAt(typeSelect_->selectedIndex());
    // The role can change between choosing and confirming, so it is checked again before anything
    // is sent.
    if (chosen != nullptr && !roleAllows(table_, *chosen, role(), Moment::Confirming, typeSelect_)) {
        return;
    }
    const std::string password = depositinPwd_->text().toStdString();
    Result<uint64_t> gas =
        utils::ParseAmount(depositinGas_->text().toStdString(), QT_TRANSLATE_NOOP("CoreText", "燃料费"));
    // The fee is judged before a missing choice is, so a bad fee is reported even when no
    // operation is selected.
    if (!gas) {
        tip()->showOutcome(Outcome::Failure(gas.error()));
        return;
    }
    if (chosen == nullptr) {
        return;
    }
    // The deposit as the panel shows it at this moment; the label follows the node's figure tick by tick.
    const Input input{password, depositinPayload_->text().toStdString(), shownThreshold(), *gas,
                      static_cast<double>(depositinRate_->value())};
    // The lambda captures copies: editing the fields or a new deposit figure after this point does
    // not alter what is sent.
    transact<Status>(
        MakeJournalEntry(OperationName(chosen->operation), chosenAddressText(), {}, input.payload, input.amount,
                         input.fee),
        [send = chosen->send, input](const rpc::peerHTTPPolling& node) { return send(node, input); },
        [](const Status& done) { return done ? Outcome::Success(tr("操作成功")) : Outcome::Failure(done.error()); });
}

QWidget* contentOfDepositinItem(QWidget* window, PeerModel* model) {
    return new WitnessPanel(window, model);
}

}  // namespace stakeboard::ui::panels
