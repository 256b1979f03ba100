/*
 * Builds the labels, entries and slider the panels put in their forms, and words their shared
 * texts. The factories hand each widget its parent and object name, so Qt deletes it with that
 * parent. Both reward-share labels go through one translated pattern and differ only in how the
 * figure is padded.
 */
#include "ui/panels/panel_parts.h"

#include <QCoreApplication>
#include <QLineEdit>

#include "core/utils/text.h"
#include "ui/widgets/message_dialogs.h"
#include "ui/widgets/select.h"

namespace stakeboard::ui::panels {

namespace {

QString rateLabel(const QString& figure) {
    // arg() replaces only numbered markers, so the second percent sign stays as text: the figure
    // "50" ends in "50%".
    return QCoreApplication::translate("PanelParts", "奖励分配比例(%1%)").arg(figure);
}

}  // namespace

QString RateLabel(int value) {
    // Pads to the width of the slider's largest value: 5 gets two blanks, 50 one, 100 none.
    return rateLabel(QString::number(value).rightJustified(3, QLatin1Char(' ')));
}

QString InitialRateLabel() {
    return rateLabel(QStringLiteral(" 0"));
}

QString TypeLabel() {
    return QCoreApplication::translate("PanelParts", "类型");
}

QString FeeLabel() {
    return QCoreApplication::translate("PanelParts", "燃料费(Vorn)");
}

QString PasswordLabel() {
    return QCoreApplication::translate("PanelParts", "密码");
}

QSlider* MakeRateSlider(const char* objectName, QWidget* parent) {
    auto* slider = new Slider(parent);
    slider->setObjectName(QString::fromLatin1(objectName));
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    slider->setValue(0);
    return slider;
}

QLabel* MakeValueLabel(const char* objectName, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    // With Qt's default format a text that looks like markup would be rendered; here a "<b>" in a
    // value shows as typed.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLineEdit* MakeEntry(const char* objectName, const QString& text, QWidget* parent) {
    auto* entry = new QLineEdit(text, parent);
    entry->setObjectName(QString::fromLatin1(objectName));
    return entry;
}

QLineEdit* MakePasswordEntry(const char* objectName, QWidget* parent) {
    QLineEdit* entry = MakeEntry(objectName, QString(), parent);
    entry->setEchoMode(QLineEdit::Password);
    return entry;
}

QString OwnAddressText(const std::optional<AddressInfo>& chosen) {
    if (!chosen) {
        return QStringLiteral(" ");
    }
    return QString::fromStdString(chosen->Name + " " + utils::TruncateCentreString(chosen->Address, 20));
}

void ShowRoleRefusal(const QString& message, QWidget* window) {
    ShowInformation(QCoreApplication::translate("PanelParts", "提示"), message, window);
}

}  // namespace stakeboard::ui::panels
