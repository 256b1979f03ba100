#include "ui/panels/transfer_panel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>

#include <iterator>
#include <string_view>

#include "core/transfer.h"
#include "core/utils/amount.h"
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
    // The stretch of 1 gives the entry all the spare width; the right-hand control has none and
    // keeps its preferred size.
    layout->addWidget(centre, 1);
    layout->addWidget(right);
    return row;
}

// The freeze units' texts as marked for translation, in the order of FreezeUnits (the core's own table,
// which stays free of Qt). The select shows them translated; the core is always handed its own text.
constexpr const char* FreezeUnitSources[] = {
    QT_TRANSLATE_NOOP("stakeboard::ui::panels::TransferPanel", "分钟"),
    QT_TRANSLATE_NOOP("stakeboard::ui::panels::TransferPanel", "小时"),
    QT_TRANSLATE_NOOP("stakeboard::ui::panels::TransferPanel", "天"),
    QT_TRANSLATE_NOOP("stakeboard::ui::panels::TransferPanel", "月(30天)"),
};

constexpr bool marksEveryFreezeUnit() {
    // Compared first, so the loop below cannot index past the end of the shorter table.
    if (std::size(FreezeUnitSources) != std::size(FreezeUnits)) {
        return false;
    }
    for (size_t i = 0; i < std::size(FreezeUnits); ++i) {
        // string_view compares the characters; comparing bare pointers would not tell whether the
        // two texts are equal.
        if (std::string_view(FreezeUnitSources[i]) != FreezeUnits[i].text) {
            return false;
        }
    }
    return true;
}
static_assert(marksEveryFreezeUnit(), "every freeze unit is marked for translation, in the core's order");

// The core's text of the unit at `index` of the select; "" when none is chosen.
std::string freezeUnitAt(int index) {
    // The position picks the unit, so a translated select still yields the core's text: index 1
    // gives "小时" in any language. This relies on the select being filled in the order of
    // FreezeUnits.
    return index >= 0 && static_cast<size_t>(index) < std::size(FreezeUnits)
               ? std::string(FreezeUnits[static_cast<size_t>(index)].text)
               : std::string();
}

}  // namespace

TransferPanel::TransferPanel(QWidget* window, PeerModel* model)
    : OperationPanel(window, model, tr("确认转账"), QStringLiteral("contentCopy")) {
    setObjectName(QStringLiteral("sendToAddrPanel"));
    sendToAddrAddr_ = new SelectEntry(recipientOptions(), this);
    sendToAddrAddr_->setObjectName(QStringLiteral("sendToAddrAddr"));
    // Labels hold whole addresses: the entry must not ask for their width.
    sendToAddrAddr_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sendToAddrAddr_->setMinimumContentsLength(16);
    pasteBtn_ = new Button(tr("粘贴"), QString(), Importance::Medium, this);
    pasteBtn_->setObjectName(QStringLiteral("pasteBtn"));
    sendToAddrMount_ = MakeEntry("sendToAddrMount", QStringLiteral("0"), this);
    sendToAddrGas_ = MakeEntry("sendToAddrGas", DefaultGasText(), this);
    frozenTime_ = MakeEntry("frozenTime", QString(), this);
    QStringList units;
    for (const FreezeUnit& unit : FreezeUnits) {
        // Found under this class's translation context, the one FreezeUnitSources marks its texts
        // for; a unit not marked there would show untranslated.
        units << tr(unit.text);
    }
    // The change handler does nothing because the unit is read only when the transfer is
    // confirmed.
    frozenTimeSelect_ = new Select(
        units, [](const QString&) {}, this);
    frozenTimeSelect_->setObjectName(QStringLiteral("frozenTimeSelect"));
    frozenTimeSelect_->setSelected(units.front());
    frozenTimeSelect_->setAccessibleName(tr("冻结单位"));
    sendToAddrPwd_ = MakePasswordEntry("sendToAddrPwd", this);
    confirmButton()->setObjectName(QStringLiteral("sendToAddrBtn"));
    tip()->setObjectName(QStringLiteral("sendToAddrTip"));
    setPasswordEntry(sendToAddrPwd_);

    // The field here is a container holding entry and button, so the entry is passed as well, as
    // the control the label names.
    form()->addRow(tr("地址"), pair(sendToAddrAddr_, pasteBtn_, this), sendToAddrAddr_);
    form()->addRow(tr("金额"), sendToAddrMount_);
    form()->addRow(FeeLabel(), sendToAddrGas_);
    form()->addRow(tr("冻结时间"), pair(frozenTime_, frozenTimeSelect_, this), frozenTime_);
    form()->addRow(PasswordLabel(), sendToAddrPwd_);

    connect(pasteBtn_, &QPushButton::clicked, this, &TransferPanel::paste);
    connect(confirmButton(), &QPushButton::clicked, this, &TransferPanel::confirm);
    // Connected last, so nothing the constructor does to the entry can run recipientChanged.
    connect(sendToAddrAddr_, &QComboBox::editTextChanged, this, &TransferPanel::recipientChanged);
}

QStringList TransferPanel::recipientOptions() const {
    // The own address is fetched while the capture is set up, before readPeer runs, so the
    // callback works on a copy and does not call back into the panel.
    return readPeer([own = chosenAddressText()](const Peer& p) { return getAddrTextStrs(p, own); });
}

void TransferPanel::recipientChanged(const QString& text) {
    // Refreshed on every edit, so the offered labels follow the peer's present data and not the
    // data from when the panel was built.
    sendToAddrAddr_->setOptions(recipientOptions());
    const std::string typed = text.toStdString();
    const QString address =
        QString::fromStdString(readPeer([&typed](const Peer& p) { return getAddressByAddressNameOut(typed, p); }));
    // A text that already equals its lookup result is left untouched; only a differing one, such
    // as a label replaced by its address, is written back.
    if (address != sendToAddrAddr_->text()) {
        // Writing the address changes the edit text; unblocked, that signal would run this slot
        // again from inside itself.
        const QSignalBlocker blocker(sendToAddrAddr_);
        sendToAddrAddr_->setText(address);
    }
}

// All three figures go into one arg() call, which fills the markers in a single pass, so a
// translation may reorder them. The two amounts have the same type, so the compiler will not
// notice if a caller swaps them.
QString TransferPanel::successText(uint64_t gasUnits, uint64_t amountUnits, uint64_t frozenHeight) {
    // The core's TransferSuccessText, with the figures formatted the same way, in the window's language.
    return tr("转账成功!使用手续费:%1,转账数量:%2,冻结高度:%3")
        .arg(QString::fromStdString(utils::FormatUnits(gasUnits)),
             QString::fromStdString(utils::FormatUnits(amountUnits)), QString::number(frozenHeight));
}

void TransferPanel::paste() {
    // Keeps recipientChanged from running, so a pasted label is not turned into an address and is
    // sent as it stands unless the user edits it afterwards.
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
                              frozenTime_->text().toStdString(), freezeUnitAt(frozenTimeSelect_->selectedIndex())};
    Result<TransferPlan> plan = PlanTransfer(input, chain.blockHeight, chain.blockTime);
    if (!plan) {
        tip()->showOutcome(Outcome::Failure(plan.error()));
        return;
    }
    const std::string password = sendToAddrPwd_->text().toStdString();
    const TransferPlan sent = *plan;
    transact<Result<rpc::RespSendToAddress>>(
        MakeJournalEntry("transfer", chain.source, recipient, {}, sent.amount, sent.gas,
                         sent.frozenHeight > 0 ? std::optional<uint64_t>(sent.frozenHeight) : std::nullopt),
        [source = chain.source, recipient, password, sent](const rpc::peerHTTPPolling& node) {
            return node.SendToAddress(source, recipient, password, sent.frozenHeight, sent.amount, sent.gas);
        },
        [sent](const Result<rpc::RespSendToAddress>& reply) {
            return reply ? Outcome::Success(successText(reply->G, sent.amount, sent.frozenHeight))
                         : Outcome::Failure(reply.error());
        });
}

QWidget* contentOfSendToAddrItem(QWidget* window, PeerModel* model) {
    return new TransferPanel(window, model);
}

}  // namespace stakeboard::ui::panels
