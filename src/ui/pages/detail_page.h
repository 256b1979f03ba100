#pragma once

#include <QWidget>

#include <memory>
#include <stop_token>

#include "core/records.h"

namespace stakeboard::ui {
class Accordion;
class FormDialog;
class PageContainer;
class Select;
}  // namespace stakeboard::ui

// The detail page of one peer: its name, group and endpoint; the chosen wallet address with its role,
// main address, balances and stake; the node's heights; the wallet panels that fit the address's role;
// copying the address, creating a new one, and the way back to the node page. GUI thread only.
namespace stakeboard::ui::peerui {

// Builds the page of `peer` into `rightContent` and registers its live widgets for the refresh loop.
// Returns the page (object name "detailPage").
QWidget* showDetailPage(std::stop_token context, QWidget* window, PageContainer* rightContent,
                        const std::shared_ptr<Peer>& peer);

// Replaces the sections of `accordion` with freshly built panels for the role of the peer's default
// address, all closed. While a panel's wallet operation is out, `addressSelect` (when given) is locked.
Accordion* getAccordionItemByRole(QWidget* window, Accordion* accordion, const std::shared_ptr<Peer>& peer,
                                  Select* addressSelect = nullptr);

// The new-address dialog (object name "newAddrDialog"): a name and the wallet password, sent to the node
// in the background; the result is shown in an information dialog even if the dialog was dismissed.
FormDialog* showNewAddrDialog(QWidget* window, const std::shared_ptr<Peer>& peer);

}  // namespace stakeboard::ui::peerui
