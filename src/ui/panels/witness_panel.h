#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/panels/operation_panel.h"

class QLabel;
class QLineEdit;
class QSlider;

namespace stakeboard::ui {
class PeerModel;
class Select;
}  // namespace stakeboard::ui

namespace stakeboard::ui::panels {

// The witness deposit: "质押" puts up the deposit the node asks for (becoming a witness), "取消质押" takes it
// back. The address's role decides which of the two may be chosen; the amount is never typed.
class WitnessPanel : public OperationPanel {
    Q_OBJECT
public:
    WitnessPanel(QWidget* window, PeerModel* model);

    Select* typeSelect() const { return typeSelect_; }
    QLineEdit* payload() const { return depositinPayload_; }
    QLabel* amount() const { return depositinMount_; }
    QLineEdit* gas() const { return depositinGas_; }
    QSlider* rate() const { return depositinRate_; }
    QLineEdit* password() const { return depositinPwd_; }

private:
    // What a confirmation sends, read from the rows when it is pressed.
    struct Input {
        std::string password;
        std::string payload;
        uint64_t amount = 0;  // the deposit as the panel shows it
        uint64_t fee = 0;
        double rate = 0;
    };
    using Send = Status (*)(const rpc::peerHTTPPolling&, const Input&);

    OperationTable<Send> makeTable();
    void operationChanged();
    void confirm();

    Select* typeSelect_;
    QLineEdit* depositinPayload_;
    QLabel* depositinMount_;
    QLineEdit* depositinGas_;
    QSlider* depositinRate_;
    QString rateLabel_;  // the reward-share row's label, kept across rebuilt rows
    QLineEdit* depositinPwd_;
    OperationTable<Send> table_;
};

}  // namespace stakeboard::ui::panels
