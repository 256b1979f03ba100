#include "ui/panels/witness_panel.h"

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
const QString AlreadyWitness = QStringLiteral("已是见证人身份无法质押！");
const QString NotWitness = QStringLiteral("不是见证人身份无法取消质押！");

uint64_t witnessDeposit(const Peer& peer) { return peer.PeerData ? peer.PeerData->WitnessPeerMiningDeposit : 0; }

}  // namespace

PanelForm* updateDepositFormContent(PanelForm* form, Select* typeSelect, QLabel* depositinMount,
                                    QLineEdit* depositinPayload, QLineEdit* depositinGas, QLineEdit* depositinPwd,
                                    QSlider* depositinRate, const QString& rateLabel) {
    form->clear();
    const QString chosen = typeSelect->selected();
    if (chosen == Deposit) {
        form->addRow(QStringLiteral("类型"), typeSelect);
        form->addRow(QStringLiteral("见证人名称"), depositinPayload);
        form->addRow(QStringLiteral("质押金额"), depositinMount);
        form->addRow(QStringLiteral("燃料费(Vorn)"), depositinGas);
        form->addRow(rateLabel, depositinRate);
        form->addRow(QStringLiteral("密码"), depositinPwd);
    } else if (chosen == Withdraw) {
        form->addRow(QStringLiteral("类型"), typeSelect);
        form->addRow(QStringLiteral("取消质押金额"), depositinMount);
        form->addRow(QStringLiteral("燃料费(Vorn)"), depositinGas);
        form->addRow(QStringLiteral("密码"), depositinPwd);
    } else {
        form->addRow(QString(), MakeValueLabel("", QString(), form));
    }
    return form;
}

WitnessPanel::WitnessPanel(QWidget* window, std::shared_ptr<Peer> peer)
    : OperationPanel(window, std::move(peer), QStringLiteral("确认"), QStringLiteral("contentAdd")) {
    setObjectName(QStringLiteral("depositinPanel"));
    typeSelect_ = new Select({Deposit, Withdraw}, nullptr, this);
    typeSelect_->setObjectName(QStringLiteral("typeSelect"));
    depositinPayload_ = MakeEntry("depositinPayload", QString(), this);
    depositinMount_ = MakeValueLabel("depositinMount", QString(), this);
    followThreshold(depositinMount_, witnessDeposit);
    depositinGas_ = MakeEntry("depositinGas", DefaultGasText(), this);
    rateLabel_ = InitialRateLabel();
    depositinRate_ = MakeRateSlider("depositinRate", this);
    depositinPwd_ = MakePasswordEntry("depositinPwd", this);
    form()->keep({typeSelect_, depositinPayload_, depositinMount_, depositinGas_, depositinRate_, depositinPwd_});
    tip()->setObjectName(QStringLiteral("depositinTip"));
    confirmButton()->setObjectName(QStringLiteral("depositinBtn"));
    setPasswordEntry(depositinPwd_);
    setOperationSelect(typeSelect_);

    typeSelect_->setChangeHandler([this](const QString& text) { operationChanged(text); });
    typeSelect_->setSelected(isWitness() ? Withdraw : Deposit);
    connect(confirmButton(), &QPushButton::clicked, this, &WitnessPanel::confirm);
    connect(depositinRate_, &QSlider::valueChanged, this,
            [this](int value) {
                rateLabel_ = RateLabel(value);
                form()->setRowLabel(depositinRate_, rateLabel_);
            });
}

bool WitnessPanel::isWitness() const {
    return readPeer([](const Peer& p) { return DefaultRole(p) == 1; });
}

void WitnessPanel::operationChanged(const QString& text) {
    const bool witness = isWitness();
    if (witness && text == Deposit) {
        typeSelect_->setSelectedSilently(Withdraw);
        ShowRoleRefusal(AlreadyWitness, mainWindow());
        return;
    }
    if (!witness && text == Withdraw) {
        typeSelect_->setSelectedSilently(Deposit);
        ShowRoleRefusal(NotWitness, mainWindow());
        return;
    }
    newGeneration();
    depositinPwd_->clear();
    updateDepositFormContent(form(), typeSelect_, depositinMount_, depositinPayload_, depositinGas_, depositinPwd_,
                             depositinRate_, rateLabel_);
}

void WitnessPanel::confirm() {
    const bool witness = isWitness();
    const QString chosen = typeSelect_->selected();
    if (witness && chosen == Deposit) {
        typeSelect_->setSelected(Withdraw);
        ShowRoleRefusal(AlreadyWitness, mainWindow());
        return;
    }
    if (!witness && chosen == Withdraw) {
        typeSelect_->setSelected(Deposit);
        ShowRoleRefusal(NotWitness, mainWindow());
        return;
    }
    const std::string password = depositinPwd_->text().toStdString();
    Result<uint64_t> gas = utils::ParseAmount(depositinGas_->text().toStdString(), "燃料费");
    if (!gas) {
        tip()->showOutcome(Outcome::Failure(gas.error()));
        return;
    }
    // The deposit as the panel shows it at this moment; the label follows the node's figure tick by tick.
    const uint64_t amount = shownThreshold();
    const auto describe = [](const Status& done) {
        return done ? Outcome::Success(QStringLiteral("操作成功")) : Outcome::Failure(done.error());
    };
    if (chosen == Deposit) {
        transact<Status>(
            [password, payload = depositinPayload_->text().toStdString(), amount, fee = *gas,
             rate = static_cast<double>(depositinRate_->value())](const rpc::peerHTTPPolling& node) {
                return node.Depositin(password, payload, amount, fee, rate);
            },
            describe);
    } else {
        transact<Status>(
            [password, amount, fee = *gas](const rpc::peerHTTPPolling& node) {
                return node.Depositout(std::string(), password, amount, fee);
            },
            describe);
    }
}

QWidget* contentOfDepositinItem(QWidget* window, const std::shared_ptr<Peer>& peer) {
    return new WitnessPanel(window, peer);
}

}  // namespace stakeboard::ui::panels
