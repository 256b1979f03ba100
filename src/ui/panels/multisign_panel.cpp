#include "ui/panels/multisign_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <map>
#include <string>
#include <vector>

#include "core/utils/amount.h"
#include "ui/helpers/outside_text.h"
#include "ui/panels/panel_parts.h"
#include "ui/panels/panels.h"
#include "ui/widgets/button.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::panels {

namespace {

// The row's label and the accessible name of each key field share this text, so both stay the same
// in any translation.
QString participantsLabel() {
    return MultSignPanel::tr("参与账户公钥");
}

// The success line: the new address when the node named it.
Outcome created(const QString& choice, const rpc::RespCreateMultsign& reply) {
    if (reply.MultAddress) {
        return Outcome::Success(MultSignPanel::tr("%1成功,多签地址:%2").arg(choice, NodeLabelText(*reply.MultAddress)));
    }
    return Outcome::Success(MultSignPanel::tr("%1成功").arg(choice));
}

// The label of the chosen address's public key.
QLabel* keyLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("pukLabel"));
    // The key comes from the node, so it is shown as it is and not interpreted as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A key is one long word: it must not widen the panel past the window. What does not fit is cut off
    // on screen; the tooltip and a selection still give the whole key.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// `top` above `bottom`, in a widget of their own.
QWidget* stacked(QWidget* top, QWidget* bottom, QWidget* parent) {
    // Adding the two to the layout makes them children of the new widget, which from then on owns
    // them in place of the parent they were created with.
    auto* both = new QWidget(parent);
    auto* layout = new QVBoxLayout(both);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(bottom);
    return both;
}

}  // namespace

// The table starts empty because its rows need widgets that are created in the body; makeTable may
// run only after the name, key, fee and password fields exist.
MultSignPanel::MultSignPanel(QWidget* window, PeerModel* model)
    : OperationPanel(window, model, tr("确认"), QStringLiteral("contentAdd")), table_({}) {
    setObjectName(QStringLiteral("multSignPanel"));
    typeSelect_ = new Select({}, nullptr, this);
    typeSelect_->setObjectName(QStringLiteral("typeSelect"));
    nameEntry_ = MakeEntry("nameEntry", QString(), this);
    pukLabel_ = keyLabel(this);
    addressListContainer_ = new QWidget(this);
    addressListContainer_->setObjectName(QStringLiteral("addressListContainer"));
    addressList_ = new QVBoxLayout(addressListContainer_);
    addressList_->setContentsMargins(0, 0, 0, 0);
    addAddressButton_ = new Button(tr("添加参与账户公钥"), QStringLiteral("contentAdd"), Importance::Medium, this);
    addAddressButton_->setObjectName(QStringLiteral("addAddressButton"));
    itemGas_ = MakeEntry("itemGas", DefaultGasText(), this);
    itemPwd_ = MakePasswordEntry("itemPwd", this);
    tip()->setObjectName(QStringLiteral("itemTip"));
    confirmButton()->setObjectName(QStringLiteral("itemBtn"));
    setPasswordEntry(itemPwd_);
    setOperationSelect(typeSelect_);

    table_ = makeTable(stacked(addressListContainer_, addAddressButton_, this));
    typeSelect_->setOptions(table_.texts());
    // The pointer leads into table_, so the table must not be assigned again after this line. A
    // change of choice leaves the rows alone.
    showRows(&table_.at(Operation::MultSignCreate).rows);  // the one operation's rows, for good

    // Two rows from the start, the smallest number that deleteAddressRow leaves and confirm
    // accepts.
    addAddressRow();
    addAddressRow();
    connect(addAddressButton_, &QPushButton::clicked, this, &MultSignPanel::addAddressRow);
    typeSelect_->setChangeHandler([this](const QString&) { choiceChanged(); });
    typeSelect_->setSelected(table_.at(Operation::MultSignCreate).text);
    connect(confirmButton(), &QPushButton::clicked, this, &MultSignPanel::confirm);
}

// The participants widget is the stacked list and add button, passed in because the class keeps no
// pointer to it. The rule is left at its default, and confirm in this panel does not ask for the
// role.
OperationTable<MultSignPanel::Send> MultSignPanel::makeTable(QWidget* participants) {
    return OperationTable<Send>({
        {Operation::MultSignCreate,
         Translated("stakeboard::ui::panels::MultSignPanel", CreateMultSignMode),
         RoleRule{},
         {{TypeLabel(), typeSelect_},
          {tr("多签地址名称"), nameEntry_},
          {tr("发起账户公钥"), pukLabel_},
          {participantsLabel(), participants, nullptr, addressListContainer_},
          {FeeLabel(), itemGas_},
          {PasswordLabel(), itemPwd_}},
         [](const rpc::peerHTTPPolling& node, const Input& in) {
             return node.CreateMultsignAddress(in.source, in.password, in.name, in.fee, in.keys);
         }},
    });
}

// Reads the fields in the order they stand on screen, which is the order the keys are sent in. A
// row without such a field would add a null, so callers have to test each pointer.
QList<QLineEdit*> MultSignPanel::addressEntries() const {
    QList<QLineEdit*> entries;
    for (int i = 0; i < addressList_->count(); ++i) {
        if (QWidget* row = addressList_->itemAt(i)->widget()) {
            entries << row->findChild<QLineEdit*>(QStringLiteral("addressEntry"));
        }
    }
    return entries;
}

// Rows count from 0, and a number out of range gives null: with two rows, 1 finds the second
// button, while 2 or -1 finds none.
QPushButton* MultSignPanel::deleteButton(int row) const {
    QLayoutItem* item = row >= 0 && row < addressList_->count() ? addressList_->itemAt(row) : nullptr;
    return item != nullptr && item->widget() != nullptr
               ? item->widget()->findChild<QPushButton*>(QStringLiteral("deleteButton"))
               : nullptr;
}

// The row is the parent of its field and button, so deleting the row later removes all three. The
// object names set here are what addressEntries and deleteButton search for.
void MultSignPanel::addAddressRow() {
    auto* row = new QWidget(addressListContainer_);
    row->setObjectName(QStringLiteral("participantRow"));
    QLineEdit* addressEntry = MakeEntry("addressEntry", QString(), row);
    addressEntry->setPlaceholderText(tr("输入参与账户公钥"));
    addressEntry->setAccessibleName(participantsLabel());
    Button* deleteBtn =
        MakeIconButton(QStringLiteral("contentRemove"), Importance::Medium, tr("删除参与账户公钥"), row);
    deleteBtn->setObjectName(QStringLiteral("deleteButton"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(addressEntry, 1);
    layout->addWidget(deleteBtn);
    // The row is also the connection's context, so the connection ends with it and the captured
    // pointer is not used after the row is gone.
    connect(deleteBtn, &QPushButton::clicked, row, [this, row] { deleteAddressRow(row); });
    addressList_->addWidget(row);
    // Qt tabs through widgets in the order of their creation, which would put a row added later
    // behind the fee and password fields.
    form()->refreshTabOrder();
}

// Leaves at least two rows: with three the deletion goes through, with two it is refused with a
// message.
void MultSignPanel::deleteAddressRow(QWidget* row) {
    if (addressList_->count() <= 2) {
        ShowInformation(tr("提示"), tr("至少输入2个参与账户公钥！"), mainWindow());
        return;
    }
    // The row's own button is still delivering this click: the row goes once control is back in the loop.
    addressList_->removeWidget(row);
    // The row has left the layout but still exists as a child of the container, so it is hidden
    // until the event loop deletes it. The count has already dropped, so a second click on another
    // row is measured against the right number.
    row->hide();
    row->deleteLater();
}

void MultSignPanel::choiceChanged() {
    newGeneration();
    nameEntry_->clear();
    showKey(QString());
    tip()->clear();
    const bool actived = readPeer([](const Peer& p) { return p.Actived; });
    if (!actived || table_.entryAt(typeSelect_->selectedIndex()) == nullptr) {
        return;
    }
    query<Result<std::map<std::string, std::string>>>(
        [address = chosenAddressText()](const rpc::peerHTTPPolling& node) { return node.GetPublicKey(address); },
        [this](const Result<std::map<std::string, std::string>>& keys) {
            QString puk;
            if (!keys) {
                tip()->showOutcome(Outcome::LookupFailure(keys.error()));
            } else if (const auto found = keys->find("puk"); found != keys->end()) {
                puk = QString::fromStdString(found->second);
            }
            showKey(puk);
        });
}

void MultSignPanel::showKey(const QString& puk) {
    const QString shown = CutText(puk, OutsideTextLimit);
    pukLabel_->setText(shown);
    pukLabel_->setToolTip(PlainToolTip(puk));  // a key that looks like markup is shown, not rendered
    // A screen reader hears the key itself: without a description of its own, the label would describe
    // itself by its tooltip, whose markup only keeps the key from being rendered.
    pukLabel_->setAccessibleDescription(shown);
}

void MultSignPanel::confirm() {
    Result<uint64_t> gas = utils::ParseAmount(itemGas_->text().toStdString(), QT_TRANSLATE_NOOP("CoreText", "燃料费"));
    if (!gas) {
        tip()->showOutcome(Outcome::Failure(gas.error()));
        return;
    }
    std::vector<std::string> keys;
    for (QLineEdit* addressEntry : addressEntries()) {
        if (addressEntry != nullptr && !addressEntry->text().isEmpty()) {
            keys.push_back(addressEntry->text().toStdString());
        }
    }
    if (keys.size() < 2) {
        tip()->showRefusal(tr("至少输入2个参与账户公钥"));
        return;
    }
    const OperationTable<Send>::Entry& chosen = table_.at(Operation::MultSignCreate);
    const Input input{chosenAddressText(), itemPwd_->text().toStdString(), nameEntry_->text().toStdString(), *gas,
                      keys};
    std::string participants;
    for (const std::string& key : keys) {
        participants += (participants.empty() ? "" : ",") + key;
    }
    transact<Result<rpc::RespCreateMultsign>>(
        MakeJournalEntry(OperationName(Operation::MultSignCreate), input.source, participants, input.name, 0,
                         input.fee),
        [send = chosen.send, input](const rpc::peerHTTPPolling& node) { return send(node, input); },
        [choice = typeSelect_->selected()](const Result<rpc::RespCreateMultsign>& reply) {
            return reply ? created(choice, *reply) : Outcome::Failure(reply.error());
        });
}

// Each call gives a new panel, which starts with two empty participant rows.
QWidget* contentMultSignItem(QWidget* window, PeerModel* model) {
    return new MultSignPanel(window, model);
}

}  // namespace stakeboard::ui::panels
