#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/records.h"

class QDialog;
class QObject;
class QWidget;

namespace stakeboard::ui {
class FormDialog;
}  // namespace stakeboard::ui

// The add, edit and remove dialogs of the node page. Each opens over `window`, reports failures in
// information dialogs and tells the page that opened it when it is done, so that the page reloads. The
// credential test and the removal's wait run in the background; their results are applied on the GUI thread.
// For an "https://" endpoint both forms first make a TLS handshake alone (rpc::ProbeCertificate): a
// certificate no system CA vouches for, or another than the one trusted, is shown in the form (fingerprint,
// subject, validity) with "信任此证书"; the form goes on, with that certificate as the peer's pin, only once
// the operator ticked it for the certificate shown. No credentials go out before.
namespace stakeboard::ui::peerui {

// Object names of the form rows, for tests and accessibility.
inline constexpr const char* NameEntry = "name";
inline constexpr const char* GroupSelect = "group";
inline constexpr const char* IpEntry = "ip";
inline constexpr const char* PortEntry = "port";
inline constexpr const char* RpcUserEntry = "rpcUser";
inline constexpr const char* RpcPasswordEntry = "rpcPwd";
// The certificate row of an "https://" endpoint: what the node's certificate shows, and the operator's choice
// to trust it. Hidden until a certificate needs that choice.
inline constexpr const char* CertificateRow = "certificate";
inline constexpr const char* CertificateText = "certificateText";
inline constexpr const char* TrustCertificate = "trustCertificate";

// `saved` runs once the add or edit has been tried (whether it failed or not), while `receiver` lives.
FormDialog* showAddPeerDialog(QWidget* window, QObject* receiver, std::function<void()> saved);
FormDialog* showEditPeerDialog(QWidget* window, const std::shared_ptr<Peer>& peer, QObject* receiver,
                               std::function<void()> saved);
// `started` runs when the operator confirmed and the removal is under way (IsRemoving holds from then on),
// `done` when it has ended either way; both only while `receiver` lives.
QDialog* showRemovePeerDialog(QWidget* window, const std::shared_ptr<Peer>& peer, QObject* receiver,
                              std::function<void()> started, std::function<void()> done);

// True while the removal of the peer under `index` is under way (GUI thread only).
bool IsRemoving(const std::string& index);

}  // namespace stakeboard::ui::peerui
