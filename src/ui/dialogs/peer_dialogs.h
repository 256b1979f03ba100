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
namespace stakeboard::ui::peerui {

// Object names of the form rows, for tests and accessibility.
inline constexpr const char* NameEntry = "name";
inline constexpr const char* GroupSelect = "group";
inline constexpr const char* IpEntry = "ip";
inline constexpr const char* PortEntry = "port";
inline constexpr const char* RpcUserEntry = "rpcUser";
inline constexpr const char* RpcPasswordEntry = "rpcPwd";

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
