#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rpc/records.h"
#include "ui/panels/operation_panel.h"

class QLabel;
class QLineEdit;

namespace stakeboard::ui {
class PeerModel;
class Select;
}  // namespace stakeboard::ui

namespace stakeboard::ui::panels {

// The operations of the names panel, in the order its type select offers them: the source texts, which the
// select shows in the window's language (context NamesContext).
inline constexpr const char* NamesContext = "stakeboard::ui::panels::NamesPanel";
inline const QString NamesListMode =
    QStringLiteral(QT_TRANSLATE_NOOP("stakeboard::ui::panels::NamesPanel", "身份标识列表"));
inline const QString NamesRegisterMode =
    QStringLiteral(QT_TRANSLATE_NOOP("stakeboard::ui::panels::NamesPanel", "注册域名(身份标识)"));
inline const QString NamesCancelMode =
    QStringLiteral(QT_TRANSLATE_NOOP("stakeboard::ui::panels::NamesPanel", "注销域名(身份标识)"));
inline const QString NamesTransferMode =
    QStringLiteral(QT_TRANSLATE_NOOP("stakeboard::ui::panels::NamesPanel", "转移域名(转移身份标识)"));
// The position of the list among the type select's options: choosing the option there shows the list.
inline constexpr int NamesListPosition = 0;

// The names panel: lists the wallet's names, registers, cancels and transfers one. Choosing an operation
// clears the entries and, for an active peer, fetches the names again (the list, or the choices of the name
// select for cancel and transfer); choosing a name fills the address entry with its owner. In the list each
// name is a row whose buttons open the name dialog. GUI thread only.
class NamesPanel : public OperationPanel {
    Q_OBJECT
public:
    NamesPanel(QWidget* window, PeerModel* model);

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
    // The widgets the rows are made of; each operation shows some of them.
    struct Rows {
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
    // What a confirmation sends, read from the rows when it is pressed.
    struct Input {
        std::string address;
        std::string password;
        std::string name;  // typed (register) or chosen (cancel, transfer)
        std::string netIds;
        std::string addrCoins;
        uint64_t amount = 0;  // the deposit as the panel shows it
        uint64_t fee = 0;
    };
    using Send = Status (*)(const rpc::peerHTTPPolling&, const Input&);

    void makeRows();
    OperationTable<Send> makeTable() const;
    // Empties the form and gives it the rows of the current choice; in the list, `names` follow the type
    // row, one row each. Rows made for one rebuild (the name rows) are deleted by the next.
    void showNames(const std::vector<rpc::Nameinfo>& names);
    void modeChanged();
    void namesArrived(Operation mode, const Result<std::vector<rpc::Nameinfo>>& names);
    void nameChosen(const QString& name);
    void confirm();

    Rows rows_;
    OperationTable<Send> table_;
};

}  // namespace stakeboard::ui::panels
