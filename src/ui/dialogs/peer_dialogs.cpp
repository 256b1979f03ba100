#include "ui/dialogs/peer_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <algorithm>
#include <vector>

#include "core/group_operations.h"
#include "core/keyring_passwords.h"
#include "core/peer_operations.h"
#include "core/utils/endpoint.h"
#include "rpc/certificate_probe.h"
#include "rpc/client.h"
#include "ui/custom_theme.h"
#include "ui/helpers/background.h"
#include "ui/helpers/core_text.h"
#include "ui/helpers/formatters.h"
#include "ui/helpers/outside_text.h"
#include "ui/helpers/page_report.h"
#include "ui/helpers/peer_form_check.h"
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
    // The certificate row, its caption beside it, the certificate's text and the trust box.
    QWidget* certificate = nullptr;
    QLabel* certificateCaption = nullptr;
    QLabel* certificateText = nullptr;
    QCheckBox* trust = nullptr;
    // The pin the form saves with the peer (the stored one at first), and the fingerprint of the certificate
    // shown in the row, which "信任此证书" stands for. Shared by the form's copies; GUI thread only.
    std::shared_ptr<std::string> pin = std::make_shared<std::string>();
    std::shared_ptr<std::string> shown = std::make_shared<std::string>();

    // The texts of the form, taken once on confirm.
    struct Values {
        std::string name;
        std::string group;
        std::string ip;
        std::string port;
        std::string rpcUser;
        std::string rpcPwd;
        std::string tlsPin;  // kept only for an https endpoint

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
            peer->TlsPin = tlsPin;
            peer->Actived = actived;
            peer->IsDeleting = false;
            peer->PeerData = std::make_shared<PeerData>();
            return peer;
        }
    };

    Values values() const {
        Values taken{name->text().toStdString(),
                     group->selectedValue().toStdString(),
                     ip->text().toStdString(),
                     port->text().toStdString(),
                     rpcUser->text().toStdString(),
                     rpcPwd->text().toStdString(),
                     {}};
        const Result<utils::Endpoint> parsed = utils::ParseEndpoint(taken.endpoint());
        taken.tlsPin = parsed && parsed->tls ? *pin : std::string();
        return taken;
    }

    // While the credential test runs, nothing in the form can change and it cannot be confirmed again.
    void setBusy(bool busy) const {
        for (QWidget* widget : std::initializer_list<QWidget*>{name, group, ip, port, rpcUser, rpcPwd, trust}) {
            widget->setEnabled(!busy);
        }
        dialog->setBusy(busy, busy ? testing() : QString());
    }

    // Shows the certificate the node presented, with the pin it replaces when there is one, and asks.
    void askTrust(const rpc::CertificateProbe& probe) const {
        QString text;
        if (probe.refusal == rpc::TlsRefusal::PinChanged) {
            text = QCoreApplication::translate("PeerDialogs", "节点证书已变更，原先信任的指纹：%1")
                       .arg(QString::fromStdString(*pin)) +
                   QLatin1Char('\n');
        }
        const rpc::CertificateInfo& shownCertificate = probe.certificate;
        text += QCoreApplication::translate("PeerDialogs",
                                            "指纹（SHA-256）：%1\n主题：%2\n有效期：%3 至 %4\n"
                                            "核对指纹无误后勾选“信任此证书”，再确认")
                    .arg(QString::fromStdString(shownCertificate.fingerprint),
                         QString::fromStdString(shownCertificate.subject),
                         QString::fromStdString(shownCertificate.notBefore),
                         QString::fromStdString(shownCertificate.notAfter));
        certificateText->setText(text);
        *shown = shownCertificate.fingerprint;
        trust->setChecked(false);
        certificate->setVisible(true);
        certificateCaption->setVisible(true);
        dialog->adjustSize();  // the whole certificate in view: the row grew
        trust->setFocus();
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

    const auto [ip, port] = SplitFormEndpoint(QString::fromStdString(initial.Endpoint));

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

    *form.pin = initial.TlsPin;
    form.certificate = new QWidget(form.dialog);
    form.certificate->setObjectName(QString::fromLatin1(CertificateRow));
    auto* certificateLayout = new QVBoxLayout(form.certificate);
    certificateLayout->setContentsMargins(0, 0, 0, 0);
    form.certificateText = new QLabel(form.certificate);
    form.certificateText->setObjectName(QString::fromLatin1(CertificateText));
    form.certificateText->setTextFormat(Qt::PlainText);  // the subject is the node's text
    form.certificateText->setWordWrap(true);
    form.certificateText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    form.trust = new QCheckBox(QCoreApplication::translate("PeerDialogs", "信任此证书"), form.certificate);
    form.trust->setObjectName(QString::fromLatin1(TrustCertificate));
    form.trust->setAccessibleName(form.trust->text());
    certificateLayout->addWidget(form.certificateText);
    certificateLayout->addWidget(form.trust);
    form.dialog->addRow(QCoreApplication::translate("PeerDialogs", "证书"), form.certificate);
    form.certificateText->setAccessibleName(QCoreApplication::translate("PeerDialogs", "证书"));
    for (QLabel* label : form.dialog->findChildren<QLabel*>()) {
        if (label->buddy() == form.certificate) {
            form.certificateCaption = label;
        }
    }
    form.certificate->setVisible(false);
    form.certificateCaption->setVisible(false);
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
        [endpoint = values.endpoint(), user = values.rpcUser, pwd = values.rpcPwd, pin = values.tlsPin] {
            return rpc::CheckPeerRpcPass(endpoint, user, pwd, pin);
        },
        std::move(done));
}

// The certificate step of a confirmed form. For a plain endpoint `proceed` runs at once. For an https one a
// handshake alone runs in the background: a certificate the checks accept, or the one shown in the form and
// ticked "信任此证书" (which becomes the form's pin), lets `proceed` run with the values; one that needs the
// operator's choice is shown in the form, which stays open. Any other failure closes the form and is shown as
// a connection failure when `failureEnds`; otherwise `proceed` runs all the same (an edit stands whatever
// its test finds, and the test after the save reports the failure). Nothing runs once the dialog was
// dismissed.
void checkCertificate(const PeerForm& form, QPointer<QWidget> window, bool failureEnds,
                      std::function<void(PeerForm::Values)> proceed) {
    const PeerForm::Values values = form.values();
    const Result<utils::Endpoint> parsed = utils::ParseEndpoint(values.endpoint());
    if (!parsed || !parsed->tls) {
        proceed(values);
        return;
    }
    form.setBusy(true);
    QPointer<FormDialog> dialog(form.dialog);
    RunThen(
        form.dialog,
        [endpoint = values.endpoint(), pin = values.tlsPin] { return rpc::ProbeCertificate(endpoint, pin); },
        [form, dialog, window, values, failureEnds,
         proceed = std::move(proceed)](const Result<rpc::CertificateProbe>& probe) {
            if (!dialog || !dialog->isVisible()) {
                return;
            }
            const bool failed =
                !probe || (probe->refusal != rpc::TlsRefusal::None && probe->refusal != rpc::TlsRefusal::Untrusted &&
                           probe->refusal != rpc::TlsRefusal::PinChanged);
            if (failed && !failureEnds) {
                proceed(form.values());
                return;
            }
            if (!probe) {
                dialog->accept();
                showConnectionError(values.name, std::unexpected(probe.error()), window);
                return;
            }
            const bool choosable =
                probe->refusal == rpc::TlsRefusal::Untrusted || probe->refusal == rpc::TlsRefusal::PinChanged;
            if (choosable && form.trust->isChecked() && *form.shown == probe->certificate.fingerprint) {
                *form.pin = probe->certificate.fingerprint;
            } else if (choosable) {
                form.setBusy(false);
                form.askTrust(*probe);
                return;
            } else if (probe->refusal != rpc::TlsRefusal::None) {
                dialog->accept();
                showConnectionError(values.name, std::unexpected(Error(probe->failure)), window);
                return;
            }
            proceed(form.values());
        });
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
        checkCertificate(form, guardedWindow, true, [form, guardedWindow, report](const PeerForm::Values& checked) {
            form.setBusy(true);
            // The test belongs to the dialog: dismissing the dialog meanwhile abandons the add.
            QPointer<FormDialog> dialog(form.dialog);
            testCredentials(checked, form.dialog, [checked, dialog, guardedWindow, report](const Status& tested) {
                if (!dialog || !dialog->isVisible()) {
                    return;
                }
                dialog->accept();
                if (!tested) {
                    showConnectionError(checked.name, tested, guardedWindow);
                    return;
                }
                SaveThen(
                    guardedWindow, [record = checked.record(true)] { return AddPeerRecorded(record); },
                    [guardedWindow, report](const Status& added) {
                        showError(added, guardedWindow);
                        report();
                    });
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
        values.TlsPin = stored.TlsPin;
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
        checkCertificate(
            form, guardedWindow, false, [form, peer, guardedWindow, report](const PeerForm::Values& checked) {
                const std::string current = ReadPeer(*peer, [](const Peer& stored) { return stored.Index; });
                // While the edit is being saved the dialog can neither be confirmed again nor cancelled; once it is
                // in force the dialog closes at once, as nothing is left to undo, and the cards show the edit.
                form.setBusy(true);
                form.dialog->setBusy(true);  // saving, not testing: no text
                form.dialog->setDismissible(false);
                QPointer<FormDialog> dialog(form.dialog);
                SaveThen(
                    guardedWindow,
                    [current, record = checked.record(false)] { return UpdatePeerRecorded(current, *record); },
                    [checked, dialog, guardedWindow, report](const Status& updated) {
                        if (dialog) {
                            dialog->accept();
                        }
                        report();
                        if (!updated) {
                            showError(updated, guardedWindow);
                            return;
                        }
                        // The test only reports: the edit stands whatever it finds.
                        testCredentials(checked, guardedWindow, [checked, guardedWindow](const Status& tested) {
                            if (!tested) {
                                showConnectionError(checked.name, tested, guardedWindow);
                            }
                        });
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
