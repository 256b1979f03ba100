#include "ui/dialogs/peer_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <algorithm>
#include <vector>

#include "core/group_operations.h"
#include "core/peer_operations.h"
#include "rpc/client.h"
#include "ui/custom_theme.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/outside_text.h"
#include "ui/helpers/page_report.h"
#include "ui/helpers/validators.h"
#include "ui/models/history_store.h"
#include "ui/models/registry_reads.h"
#include "ui/widgets/button.h"
#include "ui/widgets/form_dialog.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::peerui {

namespace {

QString errorTitle() {
    return QCoreApplication::translate("PeerDialogs", "错误");
}

QString incomplete() {
    return QCoreApplication::translate("PeerDialogs", "节点配置信息不完整！");
}

// The form dialogs' titles are padded with blanks so that they open wide enough for their entries.
const QString TitlePadding = QString(45, QLatin1Char(' '));
QString testing() {
    return QCoreApplication::translate("PeerDialogs", "正在测试节点连接...");
}

// Peers whose removal is under way. GUI thread only.
QSet<QString>& removing() {
    static QSet<QString> indexes;
    return indexes;
}

// The six rows of the add and edit dialogs.
struct PeerForm {
    FormDialog* dialog = nullptr;
    QLineEdit* name = nullptr;
    // Shows each group as GroupNameText and holds its stored name as the option's value: a group of the
    // operator's that reads like the default group's translation is still a group of its own.
    Select* group = nullptr;
    QLineEdit* ip = nullptr;
    QLineEdit* port = nullptr;
    QLineEdit* rpcUser = nullptr;
    QLineEdit* rpcPwd = nullptr;

    // The texts of the form, taken once on confirm.
    struct Values {
        std::string name;
        std::string group;
        std::string ip;
        std::string port;
        std::string rpcUser;
        std::string rpcPwd;

        bool complete() const {
            return !name.empty() && !group.empty() && !ip.empty() && !port.empty() && !rpcUser.empty() &&
                   !rpcPwd.empty();
        }
        std::string endpoint() const { return ip + ":" + port; }
        // A new record as the peer operations take it: fresh live data, index = endpoint.
        std::shared_ptr<Peer> record(bool actived) const {
            auto peer = std::make_shared<Peer>();
            peer->Index = endpoint();
            peer->Endpoint = endpoint();
            peer->Name = name;
            peer->Group = group;
            peer->RpcUser = rpcUser;
            peer->RpcPwd = rpcPwd;
            peer->Actived = actived;
            peer->IsDeleting = false;
            peer->PeerData = std::make_shared<PeerData>();
            return peer;
        }
    };

    Values values() const {
        return Values{name->text().toStdString(), group->selectedValue().toStdString(), ip->text().toStdString(),
                      port->text().toStdString(), rpcUser->text().toStdString(),        rpcPwd->text().toStdString()};
    }

    // While the credential test runs, nothing in the form can change and it cannot be confirmed again.
    void setBusy(bool busy) const {
        for (QWidget* widget : std::initializer_list<QWidget*>{name, group, ip, port, rpcUser, rpcPwd}) {
            widget->setEnabled(!busy);
        }
        dialog->setBusy(busy, busy ? testing() : QString());
    }
};

QLineEdit* entry(const char* objectName, const QString& text, QWidget* parent) {
    auto* line = new QLineEdit(text, parent);
    line->setObjectName(QString::fromLatin1(objectName));
    return line;
}

PeerForm makeForm(const QString& title, const QString& confirmText, const char* objectName, QWidget* window,
                  const Peer& initial, const QString& chosenGroup) {
    PeerForm form;
    form.dialog =
        new FormDialog(title + TitlePadding, confirmText, QCoreApplication::translate("PeerDialogs", "取消"), window);
    form.dialog->setObjectName(QString::fromLatin1(objectName));
    form.dialog->setCloseOnConfirm(false);

    // The endpoint splits at its first ":"; the port runs to the next ":" or the end.
    const QString endpoint = QString::fromStdString(initial.Endpoint);
    const qsizetype colon = endpoint.indexOf(QLatin1Char(':'));
    const QString ip = colon < 0 ? endpoint : endpoint.left(colon);
    const QString port = colon < 0 ? QString() : endpoint.mid(colon + 1).section(QLatin1Char(':'), 0, 0);

    QStringList groups;
    QStringList groupNames;
    for (const std::string& group : PeerGroupNames()) {
        groupNames << QString::fromStdString(group);
        groups << GroupNameText(group);
    }

    form.name = entry(NameEntry, QString::fromStdString(initial.Name), form.dialog);
    form.group = new Select(
        {}, [](const QString&) {}, form.dialog);
    form.group->setOptions(groups, groupNames);
    form.group->setObjectName(QString::fromLatin1(GroupSelect));
    form.group->setSelectedValue(chosenGroup);  // no choice when the group is gone
    form.ip = entry(IpEntry, ip, form.dialog);
    form.port = entry(PortEntry, port, form.dialog);
    form.rpcUser = entry(RpcUserEntry, QString::fromStdString(initial.RpcUser), form.dialog);
    form.rpcPwd = entry(RpcPasswordEntry, QString::fromStdString(initial.RpcPwd), form.dialog);
    form.rpcPwd->setEchoMode(QLineEdit::Password);

    form.dialog->addRow(QCoreApplication::translate("PeerDialogs", "名称"), form.name, InputValidateName(30));
    form.dialog->addRow(QCoreApplication::translate("PeerDialogs", "分组"), form.group);
    form.dialog->addRow(QCoreApplication::translate("PeerDialogs", "IP地址"), form.ip, InputValidateIP());
    form.dialog->addRow(QCoreApplication::translate("PeerDialogs", "端口"), form.port, InputValidatePort());
    // The credentials travel in request headers: a pasted line break must never reach one.
    form.dialog->addRow(QCoreApplication::translate("PeerDialogs", "RPC账号"), form.rpcUser,
                        InputValidateBoth(InputValidateNotEmpty(), InputValidateNoControl()));
    form.dialog->addRow(QCoreApplication::translate("PeerDialogs", "RPC密码"), form.rpcPwd,
                        InputValidateBoth(InputValidateNotEmpty(), InputValidateNoControl()));
    return form;
}

void showError(const Status& status, QWidget* window) {
    if (!status) {
        ShowInformation(errorTitle(), CoreText(status.error()), window);
    }
}

void showConnectionError(const std::string& name, const Status& status, QWidget* window) {
    ShowInformation(QCoreApplication::translate("PeerDialogs", "%1:连接异常").arg(QString::fromStdString(name)),
                    NodeText(status.error()), window);
}

// Runs the credential test in the background; `done` gets its result on the GUI thread unless `owner` is
// gone by then.
void testCredentials(const PeerForm::Values& values, QObject* owner, std::function<void(const Status&)> done) {
    RunThen(
        owner,
        [endpoint = values.endpoint(), user = values.rpcUser, pwd = values.rpcPwd] {
            return rpc::CheckPeerRpcPass(endpoint, user, pwd);
        },
        std::move(done));
}

}  // namespace

bool IsRemoving(const std::string& index) {
    return removing().contains(QString::fromStdString(index));
}

FormDialog* showAddPeerDialog(QWidget* window, QObject* receiver, std::function<void()> saved) {
    PeerForm form =
        makeForm(QCoreApplication::translate("PeerDialogs", "添加节点"),
                 QCoreApplication::translate("PeerDialogs", "添加"), "addPeerDialog", window, Peer{},
                 QString::fromUtf8(DefaultGroupName.data(), static_cast<qsizetype>(DefaultGroupName.size())));
    QPointer<QWidget> guardedWindow(window);
    const PageReport report{receiver, std::move(saved)};
    QObject::connect(form.dialog, &FormDialog::confirmed, form.dialog, [form, guardedWindow, report] {
        const PeerForm::Values values = form.values();
        if (!values.complete()) {
            form.dialog->accept();
            ShowInformation(errorTitle(), incomplete(), guardedWindow);
            return;
        }
        form.setBusy(true);
        // The test belongs to the dialog: dismissing the dialog meanwhile abandons the add.
        QPointer<FormDialog> dialog(form.dialog);
        testCredentials(values, form.dialog, [values, dialog, guardedWindow, report](const Status& tested) {
            if (!dialog || !dialog->isVisible()) {
                return;
            }
            dialog->accept();
            if (!tested) {
                showConnectionError(values.name, tested, guardedWindow);
                return;
            }
            SaveThen(
                guardedWindow, [record = values.record(true)] { return AddPeerRecorded(record); },
                [guardedWindow, report](const Status& added) {
                    showError(added, guardedWindow);
                    report();
                });
        });
    });
    form.dialog->open();
    form.name->setFocus();
    return form.dialog;
}

FormDialog* showEditPeerDialog(QWidget* window, const std::shared_ptr<Peer>& peer, QObject* receiver,
                               std::function<void()> saved) {
    const Peer initial = ReadPeer(*peer, [](const Peer& stored) {
        Peer values;
        values.Index = stored.Index;
        values.Name = stored.Name;
        values.Group = stored.Group;
        values.Endpoint = stored.Endpoint;
        values.RpcUser = stored.RpcUser;
        values.RpcPwd = stored.RpcPwd;
        return values;
    });
    PeerForm form = makeForm(QCoreApplication::translate("PeerDialogs", "编辑节点"),
                             QCoreApplication::translate("PeerDialogs", "保存"), "editPeerDialog", window, initial,
                             QString::fromStdString(initial.Group));
    QPointer<QWidget> guardedWindow(window);
    const PageReport report{receiver, std::move(saved)};
    QObject::connect(form.dialog, &FormDialog::confirmed, form.dialog, [form, peer, guardedWindow, report] {
        const PeerForm::Values values = form.values();
        if (!values.complete()) {
            form.dialog->accept();
            ShowInformation(errorTitle(), incomplete(), guardedWindow);
            return;
        }
        const std::string current = ReadPeer(*peer, [](const Peer& stored) { return stored.Index; });
        // While the edit is being saved the dialog can neither be confirmed again nor cancelled; once it is
        // in force the dialog closes at once, as nothing is left to undo, and the cards show the edit.
        form.setBusy(true);
        form.dialog->setBusy(true);  // saving, not testing: no text
        form.dialog->setDismissible(false);
        QPointer<FormDialog> dialog(form.dialog);
        SaveThen(
            guardedWindow, [current, record = values.record(false)] { return UpdatePeerRecorded(current, *record); },
            [values, dialog, guardedWindow, report](const Status& updated) {
                if (dialog) {
                    dialog->accept();
                }
                report();
                if (!updated) {
                    showError(updated, guardedWindow);
                    return;
                }
                // The test only reports: the edit stands whatever it finds.
                testCredentials(values, guardedWindow, [values, guardedWindow](const Status& tested) {
                    if (!tested) {
                        showConnectionError(values.name, tested, guardedWindow);
                    }
                });
            });
    });
    form.dialog->open();
    form.name->setFocus();
    return form.dialog;
}

QDialog* showRemovePeerDialog(QWidget* window, const std::shared_ptr<Peer>& peer, QObject* receiver,
                              std::function<void()> started, std::function<void()> done) {
    const auto [index, name] = ReadPeer(
        *peer, [](const Peer& stored) { return std::make_pair(stored.Index, QString::fromStdString(stored.Name)); });
    QPointer<QWidget> guardedWindow(window);
    const PageReport reportStart{receiver, std::move(started)};
    const PageReport reportDone{receiver, std::move(done)};
    return ShowConfirm(
        QCoreApplication::translate("PeerDialogs", "操作节点"),
        QCoreApplication::translate("PeerDialogs", "确定移除节点(%1)?").arg(name),
        QCoreApplication::translate("PeerDialogs", "确定"), QCoreApplication::translate("PeerDialogs", "取消"),
        [index, guardedWindow, reportStart, reportDone](bool confirmed) {
            const QString key = QString::fromStdString(index);
            if (!confirmed || removing().contains(key)) {
                return;
            }
            removing().insert(key);
            // The card shows the removal under way and cannot start a second one.
            reportStart();
            // The removal waits about a second for the poller to let go of the peer: never on the GUI thread.
            // Its result is applied even when the page was left meanwhile, so the watcher belongs to the
            // application.
            RunThen(
                qApp, [index] { return RemovePeerRecorded(index); },
                [key, guardedWindow, reportDone](const Status& removed) {
                    removing().remove(key);
                    showError(removed, guardedWindow);
                    reportDone();
                });
        },
        window);
}

}  // namespace stakeboard::ui::peerui
