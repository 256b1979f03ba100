#pragma once

#include <memory>

#include "ui/panels/operation_panel.h"

class QLabel;
class QLineEdit;
class QSlider;

namespace stakeboard::ui {
class Select;
}  // namespace stakeboard::ui

namespace stakeboard::ui::panels {

// The witness deposit: "质押" puts up the deposit the node asks for (becoming a witness), "取消质押" takes it
// back. The address's role decides which of the two may be chosen; the amount is never typed.
class WitnessPanel : public OperationPanel {
    Q_OBJECT
public:
    WitnessPanel(QWidget* window, std::shared_ptr<Peer> peer);

    Select* typeSelect() const { return typeSelect_; }
    QLineEdit* payload() const { return depositinPayload_; }
    QLabel* amount() const { return depositinMount_; }
    QLineEdit* gas() const { return depositinGas_; }
    QSlider* rate() const { return depositinRate_; }
    QLineEdit* password() const { return depositinPwd_; }

private:
    bool isWitness() const;
    void operationChanged(const QString& text);
    void confirm();

    Select* typeSelect_;
    QLineEdit* depositinPayload_;
    QLabel* depositinMount_;
    QLineEdit* depositinGas_;
    QSlider* depositinRate_;
    QString rateLabel_;  // the reward-share row's label, kept across rebuilt rows
    QLineEdit* depositinPwd_;
};

// Empties `form` and fills it with the rows of the operation chosen in `typeSelect`; the reward-share row is
// labelled `rateLabel`.
PanelForm* updateDepositFormContent(PanelForm* form, Select* typeSelect, QLabel* depositinMount,
                                    QLineEdit* depositinPayload, QLineEdit* depositinGas, QLineEdit* depositinPwd,
                                    QSlider* depositinRate, const QString& rateLabel);

}  // namespace stakeboard::ui::panels
