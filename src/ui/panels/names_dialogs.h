#pragma once

#include <QPointer>
#include <QString>

#include <memory>

#include "core/records.h"
#include "rpc/records.h"

class QDialog;
class QWidget;

namespace stakeboard::ui {
class Select;
}  // namespace stakeboard::ui

// The dialogs the names panel opens for one name. They may outlive the panel. GUI thread only.
namespace stakeboard::ui::panels {

// The name dialog of `name`: looks the name up on the peer's node in the background and, once it answers,
// opens a dialog over `window` with the name's details, its expiry with a renew button, and a hidden form
// to change its node and payment lists ("namesinupdate"); a failed lookup shows "错误" instead. `origin`
// (may be null) is disabled while the lookup is out. After an update the list is reloaded through
// `typeSelect` if that select still exists; nothing else of the panel is touched.
void showNamesDialog(QWidget* window, const std::shared_ptr<Peer>& peer, const QString& name,
                     QPointer<Select> typeSelect, QWidget* origin = nullptr);

// The renewal dialog of the name `info` (as the node last reported it): its details and a fee and password
// form for "namesinrenew"; closes itself after a renewal. Opened over `window`.
QDialog* showNamesDismissDialog(QWidget* window, const std::shared_ptr<Peer>& peer, const rpc::Nameinfo& info);

}  // namespace stakeboard::ui::panels
