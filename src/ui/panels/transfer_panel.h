#pragma once

#include <cstdint>
#include <memory>

#include "ui/panels/operation_panel.h"

class QLineEdit;

namespace stakeboard::ui {
class PeerModel;
class Button;
class Select;
class SelectEntry;
}  // namespace stakeboard::ui

namespace stakeboard::ui::panels {

// The transfer panel: recipient (a label picked or typed becomes its bare address; a pasted text stays as
// it is), amount, fee, an optional freeze given as a duration, password. Confirming checks the amount, the
// fee and the freeze in that order, then sends "sendtoaddress" from the default address.
class TransferPanel : public OperationPanel {
    Q_OBJECT
public:
    TransferPanel(QWidget* window, PeerModel* model);

    SelectEntry* recipient() const { return sendToAddrAddr_; }
    Button* pasteButton() const { return pasteBtn_; }
    QLineEdit* amount() const { return sendToAddrMount_; }
    QLineEdit* gas() const { return sendToAddrGas_; }
    QLineEdit* frozenTime() const { return frozenTime_; }
    Select* frozenTimeSelect() const { return frozenTimeSelect_; }
    QLineEdit* password() const { return sendToAddrPwd_; }

private:
    QStringList recipientOptions() const;
    void recipientChanged(const QString& text);
    // The success line: the fee charged, the amount (base units) and the freeze height.
    static QString successText(uint64_t gasUnits, uint64_t amountUnits, uint64_t frozenHeight);
    void paste();
    void confirm();

    SelectEntry* sendToAddrAddr_;
    Button* pasteBtn_;
    QLineEdit* sendToAddrMount_;
    QLineEdit* sendToAddrGas_;
    QLineEdit* frozenTime_;
    Select* frozenTimeSelect_;
    QLineEdit* sendToAddrPwd_;
};

}  // namespace stakeboard::ui::panels
