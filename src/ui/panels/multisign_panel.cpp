#include "ui/panels/multisign_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/utils/amount.h"
#include "ui/helpers/outside_text.h"
#include "ui/panels/panel_parts.h"
#include "ui/panels/panels.h"
#include "ui/widgets/button.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::panels {

namespace {

const QString ParticipantsLabel = QStringLiteral("参与账户公钥");

// The success line: the new address when the node named it as a text.
Outcome created(const QString& choice, const std::map<std::string, nlohmann::json>& reply) {
    const auto address = reply.find("mult_address");
    if (address != reply.end() && address->second.is_string()) {
        return Outcome::Success(choice + QStringLiteral("成功,多签地址:") +
                                QString::fromStdString(address->second.get<std::string>()));
    }
    return Outcome::Success(choice + QStringLiteral("成功"));
}

}  // namespace

MultSignPanel::MultSignPanel(QWidget* window, std::shared_ptr<Peer> peer)
    : OperationPanel(window, std::move(peer), QStringLiteral("确认"), QStringLiteral("contentAdd")) {
    setObjectName(QStringLiteral("multSignPanel"));
    typeSelect_ = new Select({CreateMultSignMode}, nullptr, this);
    typeSelect_->setObjectName(QStringLiteral("typeSelect"));
    nameEntry_ = MakeEntry("nameEntry", QString(), this);
    pukLabel_ = new QLabel(this);
    pukLabel_->setObjectName(QStringLiteral("pukLabel"));
    pukLabel_->setTextFormat(Qt::PlainText);
    pukLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A key is one long word: it must not widen the panel past the window. What does not fit is cut off
    // on screen; the tooltip and a selection still give the whole key.
    pukLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addressListContainer_ = new QWidget(this);
    addressListContainer_->setObjectName(QStringLiteral("addressListContainer"));
    addressList_ = new QVBoxLayout(addressListContainer_);
    addressList_->setContentsMargins(0, 0, 0, 0);
    addAddressButton_ =
        new Button(QStringLiteral("添加参与账户公钥"), QStringLiteral("contentAdd"), Importance::Medium, this);
    addAddressButton_->setObjectName(QStringLiteral("addAddressButton"));
    itemGas_ = MakeEntry("itemGas", DefaultGasText(), this);
    itemPwd_ = MakePasswordEntry("itemPwd", this);
    tip()->setObjectName(QStringLiteral("itemTip"));
    confirmButton()->setObjectName(QStringLiteral("itemBtn"));
    setPasswordEntry(itemPwd_);
    setOperationSelect(typeSelect_);

    auto* participants = new QWidget(this);
    auto* participantsLayout = new QVBoxLayout(participants);
    participantsLayout->setContentsMargins(0, 0, 0, 0);
    participantsLayout->addWidget(addressListContainer_);
    participantsLayout->addWidget(addAddressButton_);
    form()->addRow(QStringLiteral("类型"), typeSelect_);
    form()->addRow(QStringLiteral("多签地址名称"), nameEntry_);
    form()->addRow(QStringLiteral("发起账户公钥"), pukLabel_);
    form()->addRow(ParticipantsLabel, participants, addressListContainer_);
    form()->addRow(QStringLiteral("燃料费(Vorn)"), itemGas_);
    form()->addRow(QStringLiteral("密码"), itemPwd_);

    addAddressRow();
    addAddressRow();
    connect(addAddressButton_, &QPushButton::clicked, this, &MultSignPanel::addAddressRow);
    typeSelect_->setChangeHandler([this](const QString& choice) { choiceChanged(choice); });
    typeSelect_->setSelected(CreateMultSignMode);
    connect(confirmButton(), &QPushButton::clicked, this, &MultSignPanel::confirm);
}

QList<QLineEdit*> MultSignPanel::addressEntries() const {
    QList<QLineEdit*> entries;
    for (int i = 0; i < addressList_->count(); ++i) {
        if (QWidget* row = addressList_->itemAt(i)->widget()) {
            entries << row->findChild<QLineEdit*>(QStringLiteral("addressEntry"));
        }
    }
    return entries;
}

QPushButton* MultSignPanel::deleteButton(int row) const {
    QLayoutItem* item = row >= 0 && row < addressList_->count() ? addressList_->itemAt(row) : nullptr;
    return item != nullptr && item->widget() != nullptr
               ? item->widget()->findChild<QPushButton*>(QStringLiteral("deleteButton"))
               : nullptr;
}

void MultSignPanel::addAddressRow() {
    auto* row = new QWidget(addressListContainer_);
    row->setObjectName(QStringLiteral("participantRow"));
    QLineEdit* addressEntry = MakeEntry("addressEntry", QString(), row);
    addressEntry->setPlaceholderText(QStringLiteral("输入参与账户公钥"));
    addressEntry->setAccessibleName(ParticipantsLabel);
    Button* deleteBtn =
        MakeIconButton(QStringLiteral("contentRemove"), Importance::Medium, QStringLiteral("删除参与账户公钥"), row);
    deleteBtn->setObjectName(QStringLiteral("deleteButton"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(addressEntry, 1);
    layout->addWidget(deleteBtn);
    connect(deleteBtn, &QPushButton::clicked, row, [this, row] { deleteAddressRow(row); });
    addressList_->addWidget(row);
    form()->refreshTabOrder();
}

void MultSignPanel::deleteAddressRow(QWidget* row) {
    if (addressList_->count() <= 2) {
        ShowInformation(QStringLiteral("提示"), QStringLiteral("至少输入2个参与账户公钥！"), mainWindow());
        return;
    }
    // The row's own button is still delivering this click: the row goes once control is back in the loop.
    addressList_->removeWidget(row);
    row->hide();
    row->deleteLater();
}

void MultSignPanel::choiceChanged(const QString& choice) {
    newGeneration();
    nameEntry_->clear();
    pukLabel_->clear();
    tip()->clear();
    const bool actived = readPeer([](const Peer& p) { return p.Actived; });
    if (!actived || choice != CreateMultSignMode) {
        return;
    }
    query<Result<std::map<std::string, std::string>>>(
        [address = readPeer(DefaultAddressOf)](const rpc::peerHTTPPolling& node) { return node.GetPublicKey(address); },
        [this](const Result<std::map<std::string, std::string>>& keys) {
            QString puk;
            if (!keys) {
                tip()->showOutcome(Outcome::LookupFailure(keys.error()));
            } else if (const auto found = keys->find("puk"); found != keys->end()) {
                puk = QString::fromStdString(found->second);
            }
            pukLabel_->setText(CutText(puk, OutsideTextLimit));
            pukLabel_->setToolTip(PlainToolTip(puk));  // a key that looks like markup is shown, not rendered
        });
}

void MultSignPanel::confirm() {
    Result<uint64_t> gas = utils::ParseAmount(itemGas_->text().toStdString(), "燃料费");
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
        tip()->showRefusal(QStringLiteral("至少输入2个参与账户公钥"));
        return;
    }
    const std::string source = readPeer(DefaultAddressOf);
    transact<Result<std::map<std::string, nlohmann::json>>>(
        [source, password = itemPwd_->text().toStdString(), name = nameEntry_->text().toStdString(), fee = *gas,
         keys](const rpc::peerHTTPPolling& node) {
            return node.CreateMultsignAddress(source, password, name, fee, keys);
        },
        [choice = typeSelect_->selected()](const Result<std::map<std::string, nlohmann::json>>& reply) {
            return reply ? created(choice, *reply) : Outcome::Failure(reply.error());
        });
}

QWidget* contentMultSignItem(QWidget* window, const std::shared_ptr<Peer>& peer) {
    return new MultSignPanel(window, peer);
}

}  // namespace stakeboard::ui::panels
