#include "ui/panels/names_panel.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include <mutex>

#include "core/registry.h"
#include "core/utils/amount.h"
#include "core/utils/text.h"
#include "ui/custom_theme.h"
#include "ui/helpers/background.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/lookups.h"
#include "ui/helpers/outside_text.h"
#include "ui/panels/panel_parts.h"
#include "ui/panels/panels.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/select.h"
#include "ui/widgets/text_object.h"

namespace stakeboard::ui::panels {

namespace {

// Widgets made for one rebuild of the form (the name rows) carry this property; the next rebuild deletes them.
constexpr const char* TransientRow = "namesTransientRow";

QString joined(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts) {
        list << QString::fromStdString(text);
    }
    return list.join(QLatin1Char(','));
}

uint64_t nameDeposit(const Peer& peer) { return peer.PeerData ? peer.PeerData->NameDepositMin : 0; }

// One name of the list: the name on the left, a details button on the right; both open the name dialog.
QWidget* nameListRow(QWidget* window, const std::shared_ptr<Peer>& peer, const QString& name, Select* typeSelect,
                     QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("nameRow"));
    row->setProperty(TransientRow, true);
    // A "&" in a button's text marks a mnemonic unless doubled.
    auto* nameBtn = new Button(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")), QString(),
                               Importance::Low, row);
    nameBtn->setObjectName(QStringLiteral("nameBtn"));
    nameBtn->setLeadingAlignment(true);
    nameBtn->setAccessibleName(name);
    Button* menuBtn = MakeIconButton(QStringLiteral("menu"), Importance::Low, QStringLiteral("详情 ") + name, row);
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

    QPointer<QWidget> guardedWindow(window);
    QPointer<Select> guardedSelect(typeSelect);
    const auto open = [guardedWindow, peer, name, guardedSelect, row] {
        showNamesDialog(guardedWindow, peer, name, guardedSelect, row);
    };
    QObject::connect(nameBtn, &QPushButton::clicked, row, open);
    QObject::connect(menuBtn, &QPushButton::clicked, row, open);
    return row;
}

// What the dialogs show of a name, with the peer's figures read when the dialog is made.
struct NameFacts {
    QString name;  // as the operator chose it: the dialog's title and the name sent
    rpc::Nameinfo info;
    uint64_t deposit = 0;  // base units
    DomainExpiration expiry;
};

NameFacts nameFacts(const std::shared_ptr<Peer>& peer, const QString& name, const rpc::Nameinfo& info) {
    uint64_t highest = 0;
    uint64_t blockTime = 0;
    uint64_t deposit = 0;
    {
        std::lock_guard lock(registryLock);
        if (peer->PeerData) {
            highest = peer->PeerData->HighestBlock;
            blockTime = peer->PeerData->BlockTime;
            deposit = peer->PeerData->NameDepositMin;
        }
    }
    return NameFacts{name, info, deposit,
                     calculateDomainExpirationTime(highest, info.NameOfValidity, info.Height, blockTime)};
}

TextObject* detailText(const QString& text, QWidget* parent) {
    return new TextObject(text, ForegroundColor(), parent);
}

TextObject* expiryText(const NameFacts& facts, QWidget* parent) {
    auto* text = new TextObject(FormatExpirationTime(facts.expiry.expiry),
                                facts.expiry.expired ? colours::Red : ForegroundColor(), parent);
    text->setObjectName(QStringLiteral("expiryText"));
    return text;
}

// The details of a name: captions on the left, their values beside them, row for row.
class NameDetails {
public:
    explicit NameDetails(QWidget* parent) : widget_(new QWidget(parent)), grid_(new QGridLayout(widget_)) {
        widget_->setObjectName(QStringLiteral("details"));
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setColumnStretch(1, 1);
    }

    QWidget* widget() const { return widget_; }

    // A row; `value` may be null (a caption standing alone).
    void add(QWidget* caption, QWidget* value) {
        grid_->addWidget(caption, row_, 0);
        if (value != nullptr) {
            grid_->addWidget(value, row_, 1);
        }
        ++row_;
    }
    void add(const QString& caption, const QString& value) {
        add(detailText(caption, widget_), detailText(value, widget_));
    }
    // `caption` beside the first of `values` and an empty caption beside each further one, then `trailing`
    // (may be null) in a row of its own. With no values the caption's row holds `trailing`, or an empty
    // value when `emptyValue` is set, or nothing.
    void addList(const QString& caption, const std::vector<std::string>& values, QWidget* trailing, bool emptyValue) {
        if (values.empty()) {
            add(detailText(caption, widget_),
                trailing != nullptr ? trailing : emptyValue ? detailText(QString(), widget_) : nullptr);
            return;
        }
        for (size_t i = 0; i < values.size(); ++i) {
            add(i == 0 ? caption : QString(), QString::fromStdString(values[i]));
        }
        if (trailing != nullptr) {
            add(detailText(QString(), widget_), trailing);
        }
    }

private:
    QWidget* widget_;
    QGridLayout* grid_;
    int row_ = 0;
};

// Both dialogs' details; they differ in the expiry row and in the edit row after the payment addresses.
QWidget* nameDetails(const NameFacts& facts, QWidget* expiryCaption, QWidget* expiryValue, QWidget* editRow,
                     QWidget* parent) {
    NameDetails details(parent);
    details.add(QStringLiteral("拥有者:"), QString::fromStdString(facts.info.Owner));
    details.add(QStringLiteral("注册块高度:"), QString::number(facts.info.Height));
    details.add(QStringLiteral("有效块数量:"), QString::number(facts.info.NameOfValidity));
    details.add(expiryCaption, expiryValue);
    details.add(QStringLiteral("冻结金额:"), QString::fromStdString(utils::FormatUnits(facts.deposit)));
    details.addList(QStringLiteral("节点地址:"), facts.info.NetIds, nullptr, true);
    details.addList(QStringLiteral("收款地址:"), facts.info.AddrCoins, editRow, false);
    return details.widget();
}

// A dialog over `window` titled with a name, deleted when closed.
QDialog* nameDialog(const char* objectName, const QString& name, QWidget* window) {
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // "[*]" in a window title stands for the modified mark; doubled it is shown as written.
    dialog->setWindowTitle(QString(name).replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
    dialog->setMinimumWidth(420);
    return dialog;
}

// What both dialogs have under their form: the tip, the busy sign, "取消" and "确认", and their node calls.
struct DialogFoot {
    Tip* tip;
    Button* cancel;
    Button* confirm;
    OperationCalls* calls;
};

DialogFoot dialogFoot(QDialog* dialog, QWidget* window, const std::shared_ptr<Peer>& peer, QLineEdit* password,
                      QVBoxLayout* layout) {
    auto* tip = new Tip(dialog);
    tip->setObjectName(QStringLiteral("itemTip"));
    QProgressBar* busy = MakeBusyBar(dialog);
    auto* cancel = new Button(QStringLiteral("取消"), QString(), Importance::Medium, dialog);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    auto* confirm = new Button(QStringLiteral("确认"), QString(), Importance::High, dialog);
    confirm->setObjectName(QStringLiteral("itemBtn"));
    auto* calls = new OperationCalls(window, peer, tip, confirm, busy, dialog);
    calls->setPasswordEntry(password);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);

    layout->addWidget(tip);
    layout->addWidget(busy);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    return DialogFoot{tip, cancel, confirm, calls};
}

// The name dialog for a name the node has just described.
QDialog* openNamesDialog(QWidget* window, const std::shared_ptr<Peer>& peer, const NameFacts& facts,
                         QPointer<Select> typeSelect) {
    QDialog* dialog = nameDialog("namesDialog", facts.name, window);
    QLineEdit* nodes = MakeEntry("netIdsEntry", joined(facts.info.NetIds), dialog);
    QLineEdit* coins = MakeEntry("addrCoinsEntry", joined(facts.info.AddrCoins), dialog);
    QLineEdit* gas = MakeEntry("itemGas", DefaultGasText(), dialog);
    QLineEdit* password = MakePasswordEntry("itemPwd", dialog);

    auto* renew = new Button(QStringLiteral("续费"), QString(), Importance::High, dialog);
    renew->setObjectName(QStringLiteral("renewBtn"));
    auto* expiry = new QWidget(dialog);
    auto* expiryRow = new QHBoxLayout(expiry);
    expiryRow->setContentsMargins(0, 0, 0, 0);
    expiryRow->addWidget(expiryText(facts, expiry));
    expiryRow->addWidget(new QLabel(QStringLiteral(" "), expiry));
    expiryRow->addWidget(renew);
    expiryRow->addStretch();
    auto* expiryCaption = new QLabel(QStringLiteral("过期时间:"), dialog);

    Button* edit = MakeIconButton(QStringLiteral("documentCreate"), Importance::Medium,
                                  QStringLiteral("编辑 ") + facts.name, dialog);
    edit->setObjectName(QStringLiteral("editBtn"));
    auto* editRow = new QWidget(dialog);
    auto* editLayout = new QHBoxLayout(editRow);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->addStretch();
    editLayout->addWidget(edit);

    auto* editForm = new PanelForm(dialog);
    editForm->setObjectName(QStringLiteral("editForm"));
    editForm->addRow(QStringLiteral("节点地址"), nodes);
    editForm->addRow(QStringLiteral("收款地址"), coins);
    editForm->addRow(QStringLiteral("Gas"), gas);
    editForm->addRow(QStringLiteral("密码"), password);
    editForm->hide();

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(nameDetails(facts, expiryCaption, expiry, editRow, dialog));
    layout->addWidget(editForm);
    const DialogFoot foot = dialogFoot(dialog, window, peer, password, layout);
    foot.confirm->hide();

    QObject::connect(edit, &QPushButton::clicked, dialog, [editForm, confirm = foot.confirm] {
        editForm->show();
        confirm->show();
    });
    QPointer<QWidget> guardedWindow(window);
    rpc::Nameinfo renewed = facts.info;
    renewed.Name = facts.name.toStdString();
    QObject::connect(renew, &QPushButton::clicked, dialog, [dialog, guardedWindow, peer, renewed] {
        dialog->close();
        showNamesDismissDialog(guardedWindow, peer, renewed);
    });
    QObject::connect(foot.confirm, &QPushButton::clicked, dialog, [=, owner = facts.info.Owner,
                                                                   name = facts.name.toStdString()] {
        Result<uint64_t> fee = utils::ParseAmount(gas->text().toStdString(), "燃料费");
        if (!fee) {
            foot.tip->showOutcome(Outcome::Failure(fee.error()));
            return;
        }
        foot.calls->transact<Status>(
            [owner, name, pwd = password->text().toStdString(), netIds = nodes->text().toStdString(),
             addrCoins = coins->text().toStdString(), fee = *fee](const rpc::peerHTTPPolling& node) {
                return node.NameInUpdate(owner, pwd, name, netIds, fee, addrCoins);
            },
            [](const Status& done) {
                return done ? Outcome::Success(QStringLiteral("更新域名(身份标识)成功")) : Outcome::Failure(done.error());
            },
            [dialog, typeSelect](const Outcome& outcome) {
                if (!outcome.success) {
                    return;
                }
                // Choosing the list anew reloads it, even when the list is the current choice.
                if (typeSelect) {
                    typeSelect->setSelectedSilently(QString());
                    typeSelect->setSelected(NamesListMode);
                }
                dialog->close();
            });
    });
    dialog->open();
    return dialog;
}

}  // namespace

PanelForm* updateNamesContent(QWidget* window, PanelForm* form, const std::shared_ptr<Peer>& peer,
                              const std::vector<rpc::Nameinfo>& names, const NamesRows& rows) {
    QList<QWidget*> transient;
    for (QWidget* child : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->property(TransientRow).toBool()) {
            transient << child;
        }
    }
    form->clear();
    qDeleteAll(transient);

    const QString mode = rows.typeSelect->selected();
    if (mode == NamesListMode) {
        form->addRow(QStringLiteral("类型"), rows.typeSelect);
        for (const rpc::Nameinfo& info : names) {
            form->addRow(QString(),
                         nameListRow(window, peer, QString::fromStdString(info.Name), rows.typeSelect, form));
        }
    } else if (mode == NamesRegisterMode) {
        form->addRow(QStringLiteral("类型"), rows.typeSelect);
        form->addRow(QStringLiteral("质押地址"), rows.addrEntry);
        form->addRow(QStringLiteral("域名(身份标识)"), rows.itemNameEntry);
        form->addRow(QStringLiteral("解析节点(逗号分隔)"), rows.itemAddrNodes);
        form->addRow(QStringLiteral("解析收款地址(逗号分隔)"), rows.itemAddrCoins);
        form->addRow(QStringLiteral("质押金额"), rows.amountLabel);
        form->addRow(QStringLiteral("燃料费(Vorn)"), rows.itemGas);
        form->addRow(QStringLiteral("密码"), rows.itemPwd);
    } else if (mode == NamesCancelMode) {
        form->addRow(QStringLiteral("类型"), rows.typeSelect);
        form->addRow(QStringLiteral("质押地址"), rows.addrEntry);
        form->addRow(QStringLiteral("域名(身份标识)"), rows.itemNameSelect);
        form->addRow(QStringLiteral("取消质押金额"), rows.amountLabel);
        form->addRow(QStringLiteral("燃料费(Vorn)"), rows.itemGas);
        form->addRow(QStringLiteral("密码"), rows.itemPwd);
    } else if (mode == NamesTransferMode) {
        form->addRow(QStringLiteral("类型"), rows.typeSelect);
        form->addRow(QStringLiteral("域名(身份标识)"), rows.itemNameSelect);
        form->addRow(QStringLiteral("转移地址"), rows.addrEntry);
        form->addRow(QStringLiteral("转移质押金额"), rows.amountLabel);
        form->addRow(QStringLiteral("燃料费(Vorn)"), rows.itemGas);
        form->addRow(QStringLiteral("密码"), rows.itemPwd);
    } else {
        auto* empty = new QLabel(form);
        empty->setProperty(TransientRow, true);
        form->addRow(QString(), empty);
    }
    return form;
}

void showNamesDialog(QWidget* window, const std::shared_ptr<Peer>& peer, const QString& name,
                     QPointer<Select> typeSelect, QWidget* origin) {
    rpc::peerHTTPPolling node;
    {
        std::lock_guard lock(registryLock);
        node = rpc::NewClient(peer->Endpoint, peer->RpcUser, peer->RpcPwd);
    }
    QPointer<QWidget> guardedWindow(window);
    QPointer<QWidget> guardedOrigin(origin);
    if (origin != nullptr) {
        origin->setEnabled(false);
    }
    QObject* receiver = window != nullptr ? static_cast<QObject*>(window) : QCoreApplication::instance();
    RunThen(
        receiver, [node, wanted = name.toStdString()] { return node.FindName(wanted); },
        [guardedWindow, guardedOrigin, peer, name, typeSelect](const Result<rpc::Nameinfo>& found) {
            if (guardedOrigin) {
                guardedOrigin->setEnabled(true);
            }
            if (!found) {
                ShowInformation(QStringLiteral("错误"), NodeText(found.error().message), guardedWindow);
                return;
            }
            openNamesDialog(guardedWindow, peer, nameFacts(peer, name, *found), typeSelect);
        });
}

QDialog* showNamesDismissDialog(QWidget* window, const std::shared_ptr<Peer>& peer, const rpc::Nameinfo& info) {
    const NameFacts facts = nameFacts(peer, QString::fromStdString(info.Name), info);
    QDialog* dialog = nameDialog("namesDismissDialog", facts.name, window);
    QLineEdit* gas = MakeEntry("itemGas", DefaultGasText(), dialog);
    QLineEdit* password = MakePasswordEntry("itemPwd", dialog);
    auto* form = new PanelForm(dialog);
    form->addRow(QStringLiteral("Gas"), gas);
    form->addRow(QStringLiteral("密码"), password);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(nameDetails(facts, detailText(QStringLiteral("过期时间:"), dialog), expiryText(facts, dialog),
                                  nullptr, dialog));
    layout->addWidget(form);
    const DialogFoot foot = dialogFoot(dialog, window, peer, password, layout);

    QObject::connect(foot.confirm, &QPushButton::clicked, dialog, [=, owner = info.Owner, name = info.Name] {
        Result<uint64_t> fee = utils::ParseAmount(gas->text().toStdString(), "燃料费");
        if (!fee) {
            foot.tip->showOutcome(Outcome::Failure(fee.error()));
            return;
        }
        foot.calls->transact<Status>(
            [owner, name, pwd = password->text().toStdString(), fee = *fee](const rpc::peerHTTPPolling& node) {
                return node.NameInRenew(owner, pwd, name, fee);
            },
            [](const Status& done) {
                return done ? Outcome::Success(QStringLiteral("续费域名(身份标识)成功")) : Outcome::Failure(done.error());
            },
            [dialog](const Outcome& outcome) {
                if (outcome.success) {
                    dialog->close();
                }
            });
    });
    dialog->open();
    return dialog;
}

NamesPanel::NamesPanel(QWidget* window, std::shared_ptr<Peer> peer)
    : OperationPanel(window, std::move(peer), QStringLiteral("确认"), QStringLiteral("contentAdd")) {
    setObjectName(QStringLiteral("namesPanel"));
    rows_.typeSelect =
        new Select({NamesListMode, NamesRegisterMode, NamesCancelMode, NamesTransferMode}, nullptr, this);
    rows_.typeSelect->setObjectName(QStringLiteral("typeSelect"));
    rows_.addrEntry = MakeEntry("addrEntry", QString(), this);
    rows_.itemNameEntry = MakeEntry("itemNameEntry", QString(), this);
    rows_.itemAddrNodes = MakeEntry("itemAddrNodes", QString(), this);
    rows_.itemAddrCoins = MakeEntry("itemAddrCoins", QString(), this);
    rows_.itemNameSelect = new Select({}, nullptr, this);
    rows_.itemNameSelect->setObjectName(QStringLiteral("itemNameSelect"));
    rows_.amountLabel = new QLabel(this);
    rows_.amountLabel->setObjectName(QStringLiteral("amountLabel"));
    rows_.amountLabel->setTextFormat(Qt::PlainText);
    followThreshold(rows_.amountLabel, nameDeposit);
    rows_.itemGas = MakeEntry("itemGas", DefaultGasText(), this);
    rows_.itemPwd = MakePasswordEntry("itemPwd", this);
    form()->keep({rows_.typeSelect, rows_.addrEntry, rows_.itemNameEntry, rows_.itemAddrNodes, rows_.itemAddrCoins,
                  rows_.itemNameSelect, rows_.amountLabel, rows_.itemGas, rows_.itemPwd});
    tip()->setObjectName(QStringLiteral("itemTip"));
    confirmButton()->setObjectName(QStringLiteral("itemBtn"));
    setPasswordEntry(rows_.itemPwd);
    setOperationSelect(rows_.typeSelect);

    rows_.typeSelect->setChangeHandler([this](const QString& mode) { modeChanged(mode); });
    rows_.typeSelect->setSelected(NamesListMode);
    rows_.itemNameSelect->setChangeHandler([this](const QString& name) { nameChosen(name); });
    connect(confirmButton(), &QPushButton::clicked, this, &NamesPanel::confirm);
}

void NamesPanel::modeChanged(const QString& mode) {
    newGeneration();
    rows_.addrEntry->clear();
    rows_.itemNameEntry->clear();
    rows_.itemAddrNodes->clear();
    rows_.itemAddrCoins->clear();
    rows_.itemNameSelect->setSelectedSilently(QString());
    tip()->clear();
    confirmButton()->setVisible(mode != NamesListMode);
    rows_.itemPwd->clear();
    // The rows come at once; the names follow when the node has answered.
    updateNamesContent(mainWindow(), form(), peer(), {}, rows_);
    const bool lists = mode == NamesListMode || mode == NamesCancelMode || mode == NamesTransferMode;
    if (lists && readPeer([](const Peer& p) { return p.Actived; })) {
        query<Result<std::vector<rpc::Nameinfo>>>(
            [](const rpc::peerHTTPPolling& node) { return node.GetNames(); },
            [this, mode](const Result<std::vector<rpc::Nameinfo>>& names) { namesArrived(mode, names); });
    }
}

void NamesPanel::namesArrived(const QString& mode, const Result<std::vector<rpc::Nameinfo>>& names) {
    if (!names) {
        tip()->showOutcome(Outcome::LookupFailure(names.error()));
    }
    const std::vector<rpc::Nameinfo> list = names ? *names : std::vector<rpc::Nameinfo>();
    if (mode == NamesListMode) {
        updateNamesContent(mainWindow(), form(), peer(), list, rows_);
    } else {
        rows_.itemNameSelect->setOptions(getNamesTextStrs(list));
    }
}

void NamesPanel::nameChosen(const QString& name) {
    rows_.addrEntry->clear();
    tip()->clear();
    query<Result<rpc::Nameinfo>>(
        [wanted = name.toStdString()](const rpc::peerHTTPPolling& node) { return node.FindName(wanted); },
        [this, name](const Result<rpc::Nameinfo>& found) {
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
    const QString mode = rows_.typeSelect->selected();
    if (mode != NamesRegisterMode && mode != NamesCancelMode && mode != NamesTransferMode) {
        return;
    }
    Result<uint64_t> gas = utils::ParseAmount(rows_.itemGas->text().toStdString(), "燃料费");
    if (!gas) {
        tip()->showOutcome(Outcome::Failure(gas.error()));
        return;
    }
    const std::string address = rows_.addrEntry->text().toStdString();
    const std::string password = rows_.itemPwd->text().toStdString();
    const uint64_t fee = *gas;
    const auto describe = [mode](const Status& done) {
        return done ? Outcome::Success(mode + QStringLiteral("成功")) : Outcome::Failure(done.error());
    };
    if (mode == NamesRegisterMode) {
        // The deposit as the panel shows it at this moment; the label follows the node's figure tick by tick.
        const uint64_t amount = shownThreshold();
        transact<Status>(
            [address, password, name = rows_.itemNameEntry->text().toStdString(),
             netIds = rows_.itemAddrNodes->text().toStdString(),
             addrCoins = rows_.itemAddrCoins->text().toStdString(), amount, fee](const rpc::peerHTTPPolling& node) {
                return node.NameInReg(address, password, name, netIds, amount, fee, addrCoins);
            },
            describe);
        return;
    }
    const std::string chosen = rows_.itemNameSelect->selected().toStdString();
    if (mode == NamesCancelMode) {
        transact<Status>(
            [address, password, chosen, fee](const rpc::peerHTTPPolling& node) {
                return node.NameOut(address, password, chosen, fee);
            },
            describe);
        return;
    }
    // A name that left the wallet since it was offered goes out as the empty name.
    transact<Status>(
        [address, password, chosen, fee](const rpc::peerHTTPPolling& node) -> Status {
            Result<std::vector<rpc::Nameinfo>> names = node.GetNames();
            if (!names) {
                return std::unexpected(Error{names.error().message});  // the transfer itself was not sent
            }
            return node.NameInTransfer(address, password, getNameinfoWithName(chosen, *names).Name, fee);
        },
        describe);
}

QWidget* contentOfNamesItem(QWidget* window, const std::shared_ptr<Peer>& peer) {
    return new NamesPanel(window, peer);
}

}  // namespace stakeboard::ui::panels
