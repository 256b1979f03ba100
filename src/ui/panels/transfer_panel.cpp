#include "ui/panels/transfer_panel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>

#include "core/transfer.h"
#include "ui/helpers/lookups.h"
#include "ui/panels/panel_parts.h"
#include "ui/panels/panels.h"
#include "ui/widgets/button.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::panels {

namespace {

// An entry and the control to its right, the entry taking the room.
QWidget* pair(QWidget* centre, QWidget* right, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(centre, 1);
    layout->addWidget(right);
    return row;
}

QStringList freezeUnitTexts() {
    QStringList texts;
    for (const FreezeUnit& unit : FreezeUnits) {
        texts << QString::fromUtf8(unit.text);
    }
    return texts;
}

}  // namespace

TransferPanel::TransferPanel(QWidget* window, PeerModel* model)
    : OperationPanel(window, model, QStringLiteral("确认转账"), QStringLiteral("contentCopy")) {
    setObjectName(QStringLiteral("sendToAddrPanel"));
    sendToAddrAddr_ = new SelectEntry(recipientOptions(), this);
    sendToAddrAddr_->setObjectName(QStringLiteral("sendToAddrAddr"));
    // Labels hold whole addresses: the entry must not ask for their width.
    sendToAddrAddr_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sendToAddrAddr_->setMinimumContentsLength(16);
    pasteBtn_ = new Button(QStringLiteral("粘贴"), QString(), Importance::Medium, this);
    pasteBtn_->setObjectName(QStringLiteral("pasteBtn"));
    sendToAddrMount_ = MakeEntry("sendToAddrMount", QStringLiteral("0"), this);
    sendToAddrGas_ = MakeEntry("sendToAddrGas", DefaultGasText(), this);
    frozenTime_ = MakeEntry("frozenTime", QString(), this);
    frozenTimeSelect_ = new Select(
        freezeUnitTexts(), [](const QString&) {}, this);
    frozenTimeSelect_->setObjectName(QStringLiteral("frozenTimeSelect"));
    frozenTimeSelect_->setSelected(QString::fromUtf8(FreezeUnits[0].text));
    frozenTimeSelect_->setAccessibleName(QStringLiteral("冻结单位"));
    sendToAddrPwd_ = MakePasswordEntry("sendToAddrPwd", this);
    confirmButton()->setObjectName(QStringLiteral("sendToAddrBtn"));
    tip()->setObjectName(QStringLiteral("sendToAddrTip"));
    setPasswordEntry(sendToAddrPwd_);

    form()->addRow(QStringLiteral("地址"), pair(sendToAddrAddr_, pasteBtn_, this), sendToAddrAddr_);
    form()->addRow(QStringLiteral("金额"), sendToAddrMount_);
    form()->addRow(QStringLiteral("燃料费(Vorn)"), sendToAddrGas_);
    form()->addRow(QStringLiteral("冻结时间"), pair(frozenTime_, frozenTimeSelect_, this), frozenTime_);
    form()->addRow(QStringLiteral("密码"), sendToAddrPwd_);

    connect(pasteBtn_, &QPushButton::clicked, this, &TransferPanel::paste);
    connect(confirmButton(), &QPushButton::clicked, this, &TransferPanel::confirm);
    connect(sendToAddrAddr_, &QComboBox::editTextChanged, this, &TransferPanel::recipientChanged);
}

QStringList TransferPanel::recipientOptions() const {
    return readPeer([own = chosenAddressText()](const Peer& p) { return getAddrTextStrs(p, own); });
}

void TransferPanel::recipientChanged(const QString& text) {
    sendToAddrAddr_->setOptions(recipientOptions());
    const std::string typed = text.toStdString();
    const QString address =
        QString::fromStdString(readPeer([&typed](const Peer& p) { return getAddressByAddressNameOut(typed, p); }));
    if (address != sendToAddrAddr_->text()) {
        const QSignalBlocker blocker(sendToAddrAddr_);
        sendToAddrAddr_->setText(address);
    }
}

void TransferPanel::paste() {
    const QSignalBlocker blocker(sendToAddrAddr_);
    sendToAddrAddr_->setText(QGuiApplication::clipboard()->text());
}

void TransferPanel::confirm() {
    struct Chain {
        std::string source;
        uint64_t blockHeight = 0;
        uint64_t blockTime = 0;
    };
    Chain chain = readPeer([](const Peer& p) {
        Chain values;
        if (p.PeerData) {
            values.blockHeight = p.PeerData->BlockHeight;
            values.blockTime = p.PeerData->BlockTime;
        }
        return values;
    });
    chain.source = chosenAddressText();
    const std::string recipient = sendToAddrAddr_->text().toStdString();
    const TransferInput input{sendToAddrMount_->text().toStdString(), sendToAddrGas_->text().toStdString(),
                              frozenTime_->text().toStdString(), frozenTimeSelect_->selected().toStdString()};
    Result<TransferPlan> plan = PlanTransfer(input, chain.blockHeight, chain.blockTime);
    if (!plan) {
        tip()->showOutcome(Outcome::Failure(plan.error()));
        return;
    }
    const std::string password = sendToAddrPwd_->text().toStdString();
    const TransferPlan sent = *plan;
    transact<Result<rpc::RespSendToAddress>>(
        [source = chain.source, recipient, password, sent](const rpc::peerHTTPPolling& node) {
            return node.SendToAddress(source, recipient, password, sent.frozenHeight, sent.amount, sent.gas);
        },
        [sent](const Result<rpc::RespSendToAddress>& reply) {
            return reply ? Outcome::Success(TransferSuccessText(reply->G, sent.amount, sent.frozenHeight))
                         : Outcome::Failure(reply.error());
        });
}

QWidget* contentOfSendToAddrItem(QWidget* window, PeerModel* model) {
    return new TransferPanel(window, model);
}

}  // namespace stakeboard::ui::panels
