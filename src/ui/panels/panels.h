#pragma once

#include <QWidget>

#include <memory>

#include "core/records.h"

// The six wallet panels of the detail page. Each constructor builds a fresh panel (a card) for the peer of
// `model`, the visit's peer model, which must outlive it (the page owns both); `window` is the main window,
// parent of the panel's dialogs and owner of the clipboard. GUI thread only.
namespace stakeboard::ui {
class PeerModel;
}  // namespace stakeboard::ui

namespace stakeboard::ui::panels {

// "转账": transfers from the chosen address.
QWidget* contentOfSendToAddrItem(QWidget* window, PeerModel* model);
// "见证人": the witness deposit.
QWidget* contentOfDepositinItem(QWidget* window, PeerModel* model);
// "社区节点": the community node deposit and reward.
QWidget* contentOfCommunityItem(QWidget* window, PeerModel* model);
// "轻节点": the light node deposit, votes and reward.
QWidget* contentOfLightItem(QWidget* window, PeerModel* model);
// "域名(身份标识)": the wallet's names.
QWidget* contentOfNamesItem(QWidget* window, PeerModel* model);
// "多签账户": multi-signature addresses.
QWidget* contentMultSignItem(QWidget* window, PeerModel* model);

}  // namespace stakeboard::ui::panels
