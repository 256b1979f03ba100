#pragma once

#include <QWidget>

#include <memory>

#include "core/records.h"

// The six wallet panels of the detail page. Each constructor builds a fresh panel (a card) for `peer`;
// `window` is the main window, parent of the panel's dialogs and owner of the clipboard. GUI thread only.
namespace stakeboard::ui::panels {

// "转账": transfers from the default address. Registers its recipient entry as the peer's
// PeerInfo_AddressSelectEntry.
QWidget* contentOfSendToAddrItem(QWidget* window, const std::shared_ptr<Peer>& peer);
// "见证人": the witness deposit.
QWidget* contentOfDepositinItem(QWidget* window, const std::shared_ptr<Peer>& peer);
// "社区节点": the community node deposit and reward.
QWidget* contentOfCommunityItem(QWidget* window, const std::shared_ptr<Peer>& peer);
// "轻节点": the light node deposit, votes and reward.
QWidget* contentOfLightItem(QWidget* window, const std::shared_ptr<Peer>& peer);
// "域名(身份标识)": the wallet's names.
QWidget* contentOfNamesItem(QWidget* window, const std::shared_ptr<Peer>& peer);
// "多签账户": multi-signature addresses.
QWidget* contentMultSignItem(QWidget* window, const std::shared_ptr<Peer>& peer);

}  // namespace stakeboard::ui::panels
