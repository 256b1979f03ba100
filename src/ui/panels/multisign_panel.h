#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/panels/operation_panel.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace stakeboard::ui {
class PeerModel;
class Button;
class Select;
}  // namespace stakeboard::ui

namespace stakeboard::ui::panels {

// The one operation of the multi-signature panel: the source text, which the select shows in the window's
// language.
inline const QString CreateMultSignMode =
    QStringLiteral(QT_TRANSLATE_NOOP("stakeboard::ui::panels::MultSignPanel", "创建多签钱包地址"));

// The multi-signature panel: names a new address, shows the default address's public key (fetched when
// the operation is chosen, for an active peer), takes two or more participants' public keys in rows the
// operator adds and deletes (never fewer than two), and sends "createmultsign" from the default address.
// GUI thread only.
class MultSignPanel : public OperationPanel {
    Q_OBJECT
public:
    MultSignPanel(QWidget* window, PeerModel* model);

    Select* typeSelect() const { return typeSelect_; }
    QLineEdit* nameEntry() const { return nameEntry_; }
    QLabel* pukLabel() const { return pukLabel_; }
    QWidget* addressListContainer() const { return addressListContainer_; }
    Button* addAddressButton() const { return addAddressButton_; }
    QLineEdit* itemGas() const { return itemGas_; }
    QLineEdit* itemPwd() const { return itemPwd_; }

    // The participant rows' entries, in display order.
    QList<QLineEdit*> addressEntries() const;
    // The delete button of the participant row at `row`, or null.
    QPushButton* deleteButton(int row) const;

private:
    // What a confirmation sends, read from the rows when it is pressed.
    struct Input {
        std::string source;  // the chosen address
        std::string password;
        std::string name;
        uint64_t fee = 0;
        std::vector<std::string> keys;
    };
    using Send = Result<rpc::RespCreateMultsign> (*)(const rpc::peerHTTPPolling&, const Input&);

    OperationTable<Send> makeTable(QWidget* participants);
    void addAddressRow();
    void deleteAddressRow(QWidget* row);
    void choiceChanged();
    // The initiator's key in `pukLabel` (cut as outside text), its tooltip and its accessible description.
    void showKey(const QString& puk);
    void confirm();

    Select* typeSelect_;
    QLineEdit* nameEntry_;
    QLabel* pukLabel_;
    QWidget* addressListContainer_;
    QVBoxLayout* addressList_;
    Button* addAddressButton_;
    QLineEdit* itemGas_;
    QLineEdit* itemPwd_;
    OperationTable<Send> table_;
};

}  // namespace stakeboard::ui::panels
