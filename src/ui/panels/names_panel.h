#pragma once

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

#include "rpc/records.h"
#include "ui/panels/operation_panel.h"

class QDialog;
class QLabel;
class QLineEdit;

namespace stakeboard::ui {
class Select;
}  // namespace stakeboard::ui

namespace stakeboard::ui::panels {

// The operations of the names panel, in the order its type select offers them.
inline const QString NamesListMode = QStringLiteral("身份标识列表");
inline const QString NamesRegisterMode = QStringLiteral("注册域名(身份标识)");
inline const QString NamesCancelMode = QStringLiteral("注销域名(身份标识)");
inline const QString NamesTransferMode = QStringLiteral("转移域名(转移身份标识)");

// The widgets the names panel's rows are made of; each operation shows some of them.
struct NamesRows {
    Select* typeSelect = nullptr;
    QLineEdit* addrEntry = nullptr;
    QLineEdit* itemNameEntry = nullptr;
    QLineEdit* itemAddrNodes = nullptr;
    QLineEdit* itemAddrCoins = nullptr;
    QLabel* amountLabel = nullptr;
    Select* itemNameSelect = nullptr;
    QLineEdit* itemGas = nullptr;
    QLineEdit* itemPwd = nullptr;
};

// Empties `form` and gives it the rows of the operation chosen in `rows.typeSelect`. In the list the
// wallet's `names` follow the type row, one row each, whose buttons open the name dialog for `peer` over
// `window`. Rows made for one rebuild (the name rows) are deleted by the next. GUI thread only.
PanelForm* updateNamesContent(QWidget* window, PanelForm* form, const std::shared_ptr<Peer>& peer,
                              const std::vector<rpc::Nameinfo>& names, const NamesRows& rows);

// The name dialog of `name`: looks the name up on the peer's node in the background and, once it answers,
// opens a dialog over `window` with the name's details, its expiry with a renew button, and a hidden form
// to change its node and payment lists ("namesinupdate"); a failed lookup shows "错误" instead. `origin`
// (may be null) is disabled while the lookup is out. After an update the list is reloaded through
// `typeSelect` if that select still exists; nothing else of the panel is touched, so the dialog may outlive
// it. GUI thread only.
void showNamesDialog(QWidget* window, const std::shared_ptr<Peer>& peer, const QString& name,
                     QPointer<Select> typeSelect, QWidget* origin = nullptr);

// The renewal dialog of the name `info` (as the node last reported it): its details and a fee and password
// form for "namesinrenew"; closes itself after a renewal. Opened over `window`. GUI thread only.
QDialog* showNamesDismissDialog(QWidget* window, const std::shared_ptr<Peer>& peer, const rpc::Nameinfo& info);

// The names panel: lists the wallet's names, registers, cancels and transfers one. Choosing an operation
// clears the entries and, for an active peer, fetches the names again (the list, or the choices of the name
// select for cancel and transfer); choosing a name fills the address entry with its owner. GUI thread only.
class NamesPanel : public OperationPanel {
    Q_OBJECT
public:
    NamesPanel(QWidget* window, std::shared_ptr<Peer> peer);

    Select* typeSelect() const { return rows_.typeSelect; }
    QLineEdit* addrEntry() const { return rows_.addrEntry; }
    QLineEdit* itemNameEntry() const { return rows_.itemNameEntry; }
    QLineEdit* itemAddrNodes() const { return rows_.itemAddrNodes; }
    QLineEdit* itemAddrCoins() const { return rows_.itemAddrCoins; }
    QLabel* amountLabel() const { return rows_.amountLabel; }
    Select* itemNameSelect() const { return rows_.itemNameSelect; }
    QLineEdit* itemGas() const { return rows_.itemGas; }
    QLineEdit* itemPwd() const { return rows_.itemPwd; }

private:
    void modeChanged(const QString& mode);
    void namesArrived(const QString& mode, const Result<std::vector<rpc::Nameinfo>>& names);
    void nameChosen(const QString& name);
    void confirm();

    NamesRows rows_;
};

}  // namespace stakeboard::ui::panels
