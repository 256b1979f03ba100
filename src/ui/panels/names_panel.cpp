#include "ui/panels/names_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/utils/amount.h"
#include "ui/helpers/lookups.h"
#include "ui/panels/names_dialogs.h"
#include "ui/panels/panel_parts.h"
#include "ui/panels/panels.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::panels {

namespace {

// Widgets made for one rebuild of the form (the name rows) carry this property; the next rebuild deletes them.
constexpr const char* TransientRow = "namesTransientRow";

// Supplies the figure that the amount label follows; a peer without PeerData counts as a deposit
// of 0. It takes no lock itself.
uint64_t nameDeposit(const Peer& peer) {
    return peer.PeerData ? peer.PeerData->NameDepositMin : 0;
}

// One name of the list: the name on the left, a details button on the right; both open the name dialog.
QWidget* nameListRow(QWidget* window, const std::shared_ptr<Peer>& peer, const QString& name, Select* typeSelect,
                     QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("nameRow"));
    row->setProperty(TransientRow, true);
    // A "&" in a button's text marks a mnemonic unless doubled.
    auto* nameBtn =
        new Button(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")), QString(), Importance::Low, row);
    nameBtn->setObjectName(QStringLiteral("nameBtn"));
    nameBtn->setLeadingAlignment(true);
    // Takes the name as written, not the button's doubled form: for "a&b" the button text is
    // "a&&b", which a screen reader should not be given.
    nameBtn->setAccessibleName(name);
    Button* menuBtn = MakeIconButton(QStringLiteral("menu"), Importance::Low, NamesPanel::tr("详情 %1").arg(name), row);
    menuBtn->setObjectName(QStringLiteral("menuBtn"));

    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(MakeSeparator(row));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(nameBtn);
    buttons->addStretch();
    buttons->addWidget(menuBtn);
    layout->addLayout(buttons);

    // The lookup and its dialog can outlast this panel, so the window and the select travel as
    // QPointers, while the shared pointer keeps the peer alive.
    QPointer<QWidget> guardedWindow(window);
    QPointer<Select> guardedSelect(typeSelect);
    const auto open = [guardedWindow, peer, name, guardedSelect, row] {
        // The row is the origin, so both of its buttons are disabled while the lookup is out. It
        // can be captured as a plain pointer because it is also the context of the two
        // connections, which end with it.
        showNamesDialog(guardedWindow, peer, name, guardedSelect, row);
    };
    QObject::connect(nameBtn, &QPushButton::clicked, row, open);
    QObject::connect(menuBtn, &QPushButton::clicked, row, open);
    return row;
}

}  // namespace

// The order matters: table_ starts empty because its rows point at widgets that makeRows has yet
// to create, and the select can offer its options only after the table is built.
NamesPanel::NamesPanel(QWidget* window, PeerModel* model)
    : OperationPanel(window, model, tr("确认"), QStringLiteral("contentAdd")), table_({}) {
    setObjectName(QStringLiteral("namesPanel"));
    makeRows();
    table_ = makeTable();
    rows_.typeSelect->setOptions(table_.texts());
    followThreshold(rows_.amountLabel, nameDeposit);
    // showNames clears the form and adds the same widgets again, so a widget that is to be used by
    // a later rebuild belongs in this list.
    form()->keep({rows_.typeSelect, rows_.addrEntry, rows_.itemNameEntry, rows_.itemAddrNodes, rows_.itemAddrCoins,
                  rows_.itemNameSelect, rows_.amountLabel, rows_.itemGas, rows_.itemPwd});
    tip()->setObjectName(QStringLiteral("itemTip"));
    confirmButton()->setObjectName(QStringLiteral("itemBtn"));
    setPasswordEntry(rows_.itemPwd);
    setOperationSelect(rows_.typeSelect);

    // The name dialog reloads the list by choosing the option at NamesListPosition, so moving the
    // list within the table has to move that constant too.
    Q_ASSERT(table_.indexOf(Operation::NamesList) == NamesListPosition);
    rows_.typeSelect->setChangeHandler([this](const QString&) { modeChanged(); });
    // Chosen after the handler is set, so that modeChanged runs and builds the first form.
    rows_.typeSelect->setSelected(table_.at(Operation::NamesList).text);
    rows_.itemNameSelect->setChangeHandler([this](const QString& name) { nameChosen(name); });
    connect(confirmButton(), &QPushButton::clicked, this, &NamesPanel::confirm);
}

void NamesPanel::makeRows() {
    rows_.typeSelect = new Select({}, nullptr, this);
    rows_.typeSelect->setObjectName(QStringLiteral("typeSelect"));
    rows_.addrEntry = MakeEntry("addrEntry", QString(), this);
    rows_.itemNameEntry = MakeEntry("itemNameEntry", QString(), this);
    rows_.itemAddrNodes = MakeEntry("itemAddrNodes", QString(), this);
    rows_.itemAddrCoins = MakeEntry("itemAddrCoins", QString(), this);
    rows_.itemNameSelect = new Select({}, nullptr, this);
    rows_.itemNameSelect->setObjectName(QStringLiteral("itemNameSelect"));
    rows_.amountLabel = new QLabel(this);
    rows_.amountLabel->setObjectName(QStringLiteral("amountLabel"));
    // Keeps Qt from guessing at rich text in what the label is given.
    rows_.amountLabel->setTextFormat(Qt::PlainText);
    rows_.itemGas = MakeEntry("itemGas", DefaultGasText(), this);
    rows_.itemPwd = MakePasswordEntry("itemPwd", this);
}

OperationTable<NamesPanel::Send> NamesPanel::makeTable() const {
    const QString name = tr("域名(身份标识)");
    const QString address = tr("质押地址");
    return OperationTable<Send>({
        // The names themselves follow the type row (showNames).
        {Operation::NamesList,
         Translated(NamesContext, NamesListMode),
         RoleRule{},
         {{TypeLabel(), rows_.typeSelect}},
         nullptr},
        {Operation::NamesRegister,
         Translated(NamesContext, NamesRegisterMode),
         RoleRule{},
         {{TypeLabel(), rows_.typeSelect},
          {address, rows_.addrEntry},
          {name, rows_.itemNameEntry},
          {tr("解析节点(逗号分隔)"), rows_.itemAddrNodes},
          {tr("解析收款地址(逗号分隔)"), rows_.itemAddrCoins},
          {tr("质押金额"), rows_.amountLabel},
          {FeeLabel(), rows_.itemGas},
          {PasswordLabel(), rows_.itemPwd}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             return node.NameInReg(in.address, in.password, in.name, in.netIds, in.amount, in.fee, in.addrCoins);
         }},
        {Operation::NamesCancel,
         Translated(NamesContext, NamesCancelMode),
         RoleRule{},
         {{TypeLabel(), rows_.typeSelect},
          {address, rows_.addrEntry},
          {name, rows_.itemNameSelect},
          {tr("取消质押金额"), rows_.amountLabel},
          {FeeLabel(), rows_.itemGas},
          {PasswordLabel(), rows_.itemPwd}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             return node.NameOut(in.address, in.password, in.name, in.fee);
         }},
        {Operation::NamesTransfer,
         Translated(NamesContext, NamesTransferMode),
         RoleRule{},
         {{TypeLabel(), rows_.typeSelect},
          {name, rows_.itemNameSelect},
          {tr("转移地址"), rows_.addrEntry},
          {tr("转移质押金额"), rows_.amountLabel},
          {FeeLabel(), rows_.itemGas},
          {PasswordLabel(), rows_.itemPwd}},
         // A name that left the wallet since it was offered goes out as the empty name.
         [](const rpc::peerHTTPPolling& node, const Input& in) -> Status {
             Result<std::vector<rpc::Nameinfo>> names = node.GetNames();
             if (!names) {
                 Error lookup = names.error();
                 lookup.outcomeUnknown = false;  // the transfer itself was not sent
                 return std::unexpected(std::move(lookup));
             }
             return node.NameInTransfer(in.address, in.password, getNameinfoWithName(in.name, *names).Name, in.fee);
         }},
    });
}

// Rebuilds the whole form for the current choice. `names` matters only to the list operation;
// other operations get their names through itemNameSelect.
void NamesPanel::showNames(const std::vector<rpc::Nameinfo>& names) {
    PanelForm* rows = form();
    QList<QWidget*> transient;
    for (QWidget* child : rows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->property(TransientRow).toBool()) {
            transient << child;
        }
    }
    rows->clear();
    // The old rows are deleted after the form has been cleared of them. The deletion is immediate,
    // so showNames must not be called straight from a click on one of these rows, which would
    // destroy the button still handling it.
    qDeleteAll(transient);

    const OperationTable<Send>::Entry* chosen = table_.entryAt(rows_.typeSelect->selectedIndex());
    // With nothing chosen the form gets a single blank row, marked like the name rows so that the
    // next rebuild removes it.
    if (chosen == nullptr) {
        auto* empty = new QLabel(rows);
        empty->setProperty(TransientRow, true);
        rows->addRow(QString(), empty);
        return;
    }
    for (const FormRow& row : chosen->rows) {
        rows->addRow(row.text(), row.field, row.named);
    }
    if (chosen->operation == Operation::NamesList) {
        for (const rpc::Nameinfo& info : names) {
            rows->addRow(QString(),
                         nameListRow(mainWindow(), peer(), QString::fromStdString(info.Name), rows_.typeSelect, rows));
        }
    }
}

// Resets what belonged to the previous operation, password included, but leaves the fee as typed.
void NamesPanel::modeChanged() {
    newGeneration();
    rows_.addrEntry->clear();
    rows_.itemNameEntry->clear();
    rows_.itemAddrNodes->clear();
    rows_.itemAddrCoins->clear();
    // Emptied without running the handler, since nameChosen would otherwise look up an empty name.
    rows_.itemNameSelect->setSelectedSilently(QString());
    tip()->clear();
    const OperationTable<Send>::Entry* chosen = table_.entryAt(rows_.typeSelect->selectedIndex());
    // The list has nothing to send, so it hides the button. With no operation chosen the button
    // stays visible, and confirm() returns without doing anything.
    confirmButton()->setVisible(chosen == nullptr || chosen->operation != Operation::NamesList);
    rows_.itemPwd->clear();
    // The rows come at once; the names follow when the node has answered.
    showNames({});
    // A registration takes a typed name and needs no list. An inactive peer is not asked, and the
    // form then keeps its rows without names.
    const bool lists = chosen != nullptr && chosen->operation != Operation::NamesRegister;
    if (lists && readPeer([](const Peer& p) { return p.Actived; })) {
        query<Result<std::vector<rpc::Nameinfo>>>(
            [](const rpc::peerHTTPPolling& node) { return node.GetNames(); },
            [this, mode = chosen->operation](const Result<std::vector<rpc::Nameinfo>>& names) {
                // The operation is captured with the query, so the answer is handled for the
                // operation that asked for it.
                namesArrived(mode, names);
            });
    }
}

void NamesPanel::namesArrived(Operation mode, const Result<std::vector<rpc::Nameinfo>>& names) {
    if (!names) {
        tip()->showOutcome(Outcome::LookupFailure(names.error()));
    }
    // A failed lookup goes on with an empty list, so names from an earlier answer do not stay on
    // offer beside the error.
    const std::vector<rpc::Nameinfo> list = names ? *names : std::vector<rpc::Nameinfo>();
    if (mode == Operation::NamesList) {
        showNames(list);
    } else {
        rows_.itemNameSelect->setOptions(getNamesTextStrs(list));
    }
}

// Fills the address entry with the chosen name's owner. The entry is cleared first, so the
// previous name's owner is not left standing while the lookup is out or after it has failed.
void NamesPanel::nameChosen(const QString& name) {
    rows_.addrEntry->clear();
    tip()->clear();
    query<Result<rpc::Nameinfo>>(
        [wanted = name.toStdString()](const rpc::peerHTTPPolling& node) { return node.FindName(wanted); },
        [this, name](const Result<rpc::Nameinfo>& found) {
            // If "a" and then "b" are chosen, the answer for "a" finds "b" selected and is
            // dropped, so the owner of "a" is not paired with "b". A change of operation empties
            // the selection and so drops a late answer as well.
            if (rows_.itemNameSelect->selected() != name) {
                return;  // another name was chosen meanwhile
            }
            if (!found) {
                tip()->showOutcome(Outcome::LookupFailure(found.error()));
                return;
            }
            rows_.addrEntry->setText(QString::fromStdString(found->Owner));
        });
}

void NamesPanel::confirm() {
    const OperationTable<Send>::Entry* chosen = table_.entryAt(rows_.typeSelect->selectedIndex());
    if (chosen == nullptr || chosen->send == nullptr) {
        return;
    }
    Result<uint64_t> gas =
        utils::ParseAmount(rows_.itemGas->text().toStdString(), QT_TRANSLATE_NOOP("CoreText", "燃料费"));
    if (!gas) {
        tip()->showOutcome(Outcome::Failure(gas.error()));
        return;
    }
    const bool registers = chosen->operation == Operation::NamesRegister;
    // A registration sends the deposit as the panel shows it at this moment; the label follows the node's
    // figure tick by tick.
    const Input input{
        rows_.addrEntry->text().toStdString(),
        rows_.itemPwd->text().toStdString(),
        registers ? rows_.itemNameEntry->text().toStdString() : rows_.itemNameSelect->selected().toStdString(),
        rows_.itemAddrNodes->text().toStdString(),
        rows_.itemAddrCoins->text().toStdString(),
        registers ? shownThreshold() : 0,
        *gas};
    transact<Status>(
        MakeJournalEntry(OperationName(chosen->operation), input.address, input.addrCoins, input.name, input.amount,
                         input.fee),
        [send = chosen->send, input](const rpc::peerHTTPPolling& node) { return send(node, input); },
        [mode = chosen->text](const Status& done) {
            return done ? Outcome::Success(tr("%1成功").arg(mode)) : Outcome::Failure(done.error());
        });
}

QWidget* contentOfNamesItem(QWidget* window, PeerModel* model) {
    return new NamesPanel(window, model);
}

}  // namespace stakeboard::ui::panels
