#include "ui/panels/names_dialogs.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/utils/amount.h"
#include "core/utils/text.h"
#include "ui/custom_theme.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/outside_text.h"
#include "ui/models/registry_reads.h"
#include "ui/panels/names_panel.h"
#include "ui/panels/operation_panel.h"
#include "ui/panels/panel_parts.h"
#include "ui/widgets/button.h"
#include "ui/widgets/card.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/select.h"
#include "ui/widgets/text_object.h"

namespace stakeboard::ui::panels {

namespace {

// Gives the comma-separated text that an entry holds: "a" and "b" become "a,b", and an empty list
// becomes an empty text. The update sends the entry's text to the node in this same form, without
// splitting it again.
QString joined(const std::vector<std::string>& texts) {
    QStringList list;
    for (const std::string& text : texts) {
        list << QString::fromStdString(text);
    }
    return list.join(QLatin1Char(','));
}

// What the dialogs show of a name, with the peer's figures read when the dialog is made.
struct NameFacts {
    QString name;  // as the operator chose it: the dialog's title and the name sent
    rpc::Nameinfo info;
    uint64_t deposit = 0;  // base units
    // Worked out once, when the facts are gathered; an open dialog does not count down.
    DomainExpiration expiry;
};

NameFacts nameFacts(const std::shared_ptr<Peer>& peer, const QString& name, const rpc::Nameinfo& info) {
    struct Figures {
        uint64_t highest = 0;
        uint64_t blockTime = 0;
        uint64_t deposit = 0;
    };
    const auto [highest, blockTime, deposit] = ReadPeer(*peer, [](const Peer& stored) {
        return stored.PeerData
                   ? Figures{stored.PeerData->HighestBlock, stored.PeerData->BlockTime, stored.PeerData->NameDepositMin}
                   : Figures{};
    });
    return NameFacts{name, info, deposit,
                     calculateDomainExpirationTime(highest, info.NameOfValidity, info.Height, blockTime)};
}

TextObject* detailText(const QString& text, QWidget* parent) {
    return new TextObject(text, ForegroundColor(), parent);
}

// Red marks an expiry that has already passed. The colour is settled here, together with the text,
// and neither is refreshed later.
TextObject* expiryText(const NameFacts& facts, QWidget* parent) {
    auto* text = new TextObject(FormatExpirationTime(facts.expiry.expiry),
                                facts.expiry.expired ? colours::Red : ForegroundColor(), parent);
    text->setObjectName(QStringLiteral("expiryText"));
    return text;
}

// The details of a name: captions on the left, their values beside them, row for row.
class NameDetails {
public:
    // The object is a short-lived builder: widget_ belongs to `parent` and grid_ to widget_, so
    // both remain after it is gone. widget_ has to stay declared before grid_, because members are
    // initialised in declaration order and grid_ is built on widget_.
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
            add(detailText(caption, widget_), trailing != nullptr ? trailing
                                              : emptyValue        ? detailText(QString(), widget_)
                                                                  : nullptr);
            return;
        }
        for (size_t i = 0; i < values.size(); ++i) {
            add(i == 0 ? caption : QString(), NodeLabelText(values[i]));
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
    details.add(QCoreApplication::translate("NamesDialogs", "拥有者:"), NodeLabelText(facts.info.Owner));
    details.add(QCoreApplication::translate("NamesDialogs", "注册块高度:"), QString::number(facts.info.Height));
    details.add(QCoreApplication::translate("NamesDialogs", "有效块数量:"), QString::number(facts.info.NameOfValidity));
    details.add(expiryCaption, expiryValue);
    details.add(QCoreApplication::translate("NamesDialogs", "冻结金额:"),
                QString::fromStdString(utils::FormatUnits(facts.deposit)));
    details.addList(QCoreApplication::translate("NamesDialogs", "节点地址:"), facts.info.NetIds, nullptr, true);
    details.addList(QCoreApplication::translate("NamesDialogs", "收款地址:"), facts.info.AddrCoins, editRow, false);
    return details.widget();
}

// A dialog over `window` titled with a name, deleted when closed.
QDialog* nameDialog(const char* objectName, const QString& name, QWidget* window) {
    // `window` may be null; the dialog then has no owner, and WA_DeleteOnClose alone frees it.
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

// Makes the foot's widgets as children of the dialog and appends them to `layout`, so callers must
// have added the details and the form before calling this. The result is a bundle of pointers that
// can be copied freely, since the dialog owns what they point to.
DialogFoot dialogFoot(QDialog* dialog, QWidget* window, const std::shared_ptr<Peer>& peer, QLineEdit* password,
                      QVBoxLayout* layout) {
    auto* tip = new Tip(dialog);
    tip->setObjectName(QStringLiteral("itemTip"));
    QProgressBar* busy = MakeBusyBar(dialog);
    auto* cancel =
        new Button(QCoreApplication::translate("NamesDialogs", "取消"), QString(), Importance::Medium, dialog);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    auto* confirm =
        new Button(QCoreApplication::translate("NamesDialogs", "确认"), QString(), Importance::High, dialog);
    confirm->setObjectName(QStringLiteral("itemBtn"));
    // The calls object is given the tip, the confirm button and the busy bar, so those three have
    // to exist first.
    auto* calls = new OperationCalls(window, peer, tip, confirm, busy, dialog);
    calls->setPasswordEntry(password);
    // Cancelling goes through close(), which WA_DeleteOnClose follows with deletion; merely hiding
    // the dialog would leave it in memory.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);

    layout->addWidget(tip);
    layout->addWidget(busy);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    return DialogFoot{tip, cancel, confirm, calls};
}

// The entries of the name dialog's update form, filled with the name's lists as the node gave them.
struct UpdateEntries {
    QLineEdit* nodes;
    QLineEdit* coins;
    QLineEdit* gas;
    QLineEdit* password;
};

// Both lists are prefilled because an update sends both: an operator who edits one sends the other
// back as the node gave it.
UpdateEntries updateEntries(const NameFacts& facts, QDialog* dialog) {
    return UpdateEntries{MakeEntry("netIdsEntry", joined(facts.info.NetIds), dialog),
                         MakeEntry("addrCoinsEntry", joined(facts.info.AddrCoins), dialog),
                         MakeEntry("itemGas", DefaultGasText(), dialog), MakePasswordEntry("itemPwd", dialog)};
}

// The expiry value of the name dialog: the expiry, a blank, and `renew`.
QWidget* expiryWithRenew(const NameFacts& facts, Button* renew, QDialog* dialog) {
    auto* expiry = new QWidget(dialog);
    auto* expiryRow = new QHBoxLayout(expiry);
    expiryRow->setContentsMargins(0, 0, 0, 0);
    expiryRow->addWidget(expiryText(facts, expiry));
    expiryRow->addWidget(new QLabel(QStringLiteral(" "), expiry));
    // The layout moves `renew` under this row's widget, although it was made as a child of the
    // dialog.
    expiryRow->addWidget(renew);
    expiryRow->addStretch();
    return expiry;
}

// The row after the payment addresses: `edit` on the right.
QWidget* editButtonRow(Button* edit, QDialog* dialog) {
    auto* editRow = new QWidget(dialog);
    auto* editLayout = new QHBoxLayout(editRow);
    editLayout->setContentsMargins(0, 0, 0, 0);
    editLayout->addStretch();
    editLayout->addWidget(edit);
    return editRow;
}

// The update form, hidden until the edit button is pressed.
PanelForm* updateForm(const UpdateEntries& entries, QDialog* dialog) {
    auto* editForm = new PanelForm(dialog);
    editForm->setObjectName(QStringLiteral("editForm"));
    editForm->addRow(QCoreApplication::translate("NamesDialogs", "节点地址"), entries.nodes);
    editForm->addRow(QCoreApplication::translate("NamesDialogs", "收款地址"), entries.coins);
    editForm->addRow(QCoreApplication::translate("NamesDialogs", "Gas"), entries.gas);
    editForm->addRow(QCoreApplication::translate("NamesDialogs", "密码"), entries.password);
    // The confirm button is hidden separately in openNamesDialog, and the edit button shows both
    // again, so the two have to be kept in step.
    editForm->hide();
    return editForm;
}

// "确认" of the name dialog: sends "namesinupdate" and, after a success, reloads the list through
// `typeSelect` (while it exists) and closes the dialog.
void sendUpdateOnConfirm(QDialog* dialog, const DialogFoot& foot, const UpdateEntries& entries, const NameFacts& facts,
                         QPointer<Select> typeSelect) {
    QObject::connect(
        foot.confirm, &QPushButton::clicked, dialog, [=, owner = facts.info.Owner, name = facts.name.toStdString()] {
            Result<uint64_t> fee =
                utils::ParseAmount(entries.gas->text().toStdString(), QT_TRANSLATE_NOOP("CoreText", "燃料费"));
            if (!fee) {
                foot.tip->showOutcome(Outcome::Failure(fee.error()));
                return;
            }
            foot.calls->transact<Status>(
                MakeJournalEntry("names_update", owner, entries.coins->text().toStdString(), name, 0, *fee),
                [owner, name, pwd = entries.password->text().toStdString(),
                 netIds = entries.nodes->text().toStdString(), addrCoins = entries.coins->text().toStdString(),
                 fee = *fee](const rpc::peerHTTPPolling& node) {
                    return node.NameInUpdate(owner, pwd, name, netIds, fee, addrCoins);
                },
                [](const Status& done) {
                    return done
                               ? Outcome::Success(QCoreApplication::translate("NamesDialogs", "更新域名(身份标识)成功"))
                               : Outcome::Failure(done.error());
                },
                [dialog, typeSelect](const Outcome& outcome) {
                    if (!outcome.success) {
                        return;
                    }
                    // Choosing the list anew reloads it, even when the list is the current choice.
                    if (typeSelect) {
                        typeSelect->setSelectedSilently(QString());
                        typeSelect->setSelected(typeSelect->options().value(NamesListPosition));
                    }
                    dialog->close();
                });
        });
}

// The name dialog for a name the node has just described.
QDialog* openNamesDialog(QWidget* window, const std::shared_ptr<Peer>& peer, const NameFacts& facts,
                         QPointer<Select> typeSelect) {
    QDialog* dialog = nameDialog("namesDialog", facts.name, window);
    const UpdateEntries entries = updateEntries(facts, dialog);
    auto* renew = new Button(QCoreApplication::translate("NamesDialogs", "续费"), QString(), Importance::High, dialog);
    renew->setObjectName(QStringLiteral("renewBtn"));
    QWidget* expiry = expiryWithRenew(facts, renew, dialog);
    auto* expiryCaption = new QLabel(QCoreApplication::translate("NamesDialogs", "过期时间:"), dialog);
    Button* edit = MakeIconButton(QStringLiteral("documentCreate"), Importance::Medium,
                                  QCoreApplication::translate("NamesDialogs", "编辑 %1").arg(facts.name), dialog);
    edit->setObjectName(QStringLiteral("editBtn"));
    QWidget* editRow = editButtonRow(edit, dialog);
    PanelForm* editForm = updateForm(entries, dialog);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(nameDetails(facts, expiryCaption, expiry, editRow, dialog));
    layout->addWidget(editForm);
    const DialogFoot foot = dialogFoot(dialog, window, peer, entries.password, layout);
    // There is nothing to confirm until the edit button reveals the form.
    foot.confirm->hide();

    QObject::connect(edit, &QPushButton::clicked, dialog, [editForm, confirm = foot.confirm] {
        editForm->show();
        confirm->show();
    });
    QPointer<QWidget> guardedWindow(window);
    rpc::Nameinfo renewed = facts.info;
    // The second dialog takes both its title and the name it sends from info.Name, so the name the
    // operator chose is put there, whatever the node's record holds.
    renewed.Name = facts.name.toStdString();
    // close() only schedules the deletion of a WA_DeleteOnClose dialog, so the captures are still
    // alive for the call that follows it.
    QObject::connect(renew, &QPushButton::clicked, dialog, [dialog, guardedWindow, peer, renewed] {
        dialog->close();
        showNamesDismissDialog(guardedWindow, peer, renewed);
    });
    sendUpdateOnConfirm(dialog, foot, entries, facts, typeSelect);
    // open() shows the dialog as window-modal and returns at once, unlike exec(), so the handlers
    // above must already be connected and must not rely on locals of this function.
    dialog->open();
    return dialog;
}

}  // namespace

void showNamesDialog(QWidget* window, const std::shared_ptr<Peer>& peer, const QString& name,
                     QPointer<Select> typeSelect, QWidget* origin) {
    const rpc::peerHTTPPolling node = PeerClient(*peer);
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
                ShowInformation(QCoreApplication::translate("NamesDialogs", "错误"), NodeText(found.error()),
                                guardedWindow);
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
    form->addRow(QCoreApplication::translate("NamesDialogs", "Gas"), gas);
    form->addRow(QCoreApplication::translate("NamesDialogs", "密码"), password);

    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(nameDetails(facts, detailText(QCoreApplication::translate("NamesDialogs", "过期时间:"), dialog),
                                  expiryText(facts, dialog), nullptr, dialog));
    layout->addWidget(form);
    const DialogFoot foot = dialogFoot(dialog, window, peer, password, layout);

    QObject::connect(foot.confirm, &QPushButton::clicked, dialog, [=, owner = info.Owner, name = info.Name] {
        Result<uint64_t> fee = utils::ParseAmount(gas->text().toStdString(), QT_TRANSLATE_NOOP("CoreText", "燃料费"));
        if (!fee) {
            foot.tip->showOutcome(Outcome::Failure(fee.error()));
            return;
        }
        foot.calls->transact<Status>(
            MakeJournalEntry("names_renew", owner, {}, name, 0, *fee),
            [owner, name, pwd = password->text().toStdString(), fee = *fee](const rpc::peerHTTPPolling& node) {
                return node.NameInRenew(owner, pwd, name, fee);
            },
            [](const Status& done) {
                return done ? Outcome::Success(QCoreApplication::translate("NamesDialogs", "续费域名(身份标识)成功"))
                            : Outcome::Failure(done.error());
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

}  // namespace stakeboard::ui::panels
