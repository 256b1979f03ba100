#pragma once

#include <memory>
#include <stop_token>
#include <string>

#include "core/records.h"

class QDialog;
class QWidget;

namespace stakeboard::ui {
class FormDialog;
class PageContainer;
}  // namespace stakeboard::ui

// The add, edit and remove dialogs of the node page. Each opens over `window`, reports failures in
// information dialogs and rebuilds the cards of `tableContent` afterwards. The credential test and the
// removal's wait run in the background; their results are applied on the GUI thread.
namespace stakeboard::ui::peerui {

class PeerTable;

// Object names of the form rows, for tests and accessibility.
inline constexpr const char* NameEntry = "name";
inline constexpr const char* GroupSelect = "group";
inline constexpr const char* IpEntry = "ip";
inline constexpr const char* PortEntry = "port";
inline constexpr const char* RpcUserEntry = "rpcUser";
inline constexpr const char* RpcPasswordEntry = "rpcPwd";

FormDialog* showAddPeerDialog(std::stop_token context, QWidget* window, PageContainer* rightContent,
                              PeerTable* tableContent);
FormDialog* showEditPeerDialog(std::stop_token context, QWidget* window, PageContainer* rightContent,
                               PeerTable* tableContent, const std::shared_ptr<Peer>& peer);
QDialog* showRemovePeerDialog(std::stop_token context, QWidget* window, PageContainer* rightContent,
                              PeerTable* tableContent, const std::shared_ptr<Peer>& peer);

// True while the removal of the peer under `index` is under way (GUI thread only).
bool IsRemoving(const std::string& index);

}  // namespace stakeboard::ui::peerui
