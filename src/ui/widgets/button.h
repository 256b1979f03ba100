#pragma once

#include <QPushButton>
#include <QString>

namespace stakeboard::ui {

// How much a button asks for attention: medium is the ordinary button, high is filled with the accent
// colour, danger red, warning orange, low is flat.
enum class Importance { Medium, High, Low, Danger, Warning };

// A push button with an optional theme icon, an importance level and an optional leading alignment of
// its icon and text.
class Button : public QPushButton {
    Q_OBJECT
public:
    Button(const QString& text, const QString& iconName, Importance importance, QWidget* parent = nullptr);

    Importance importance() const { return importance_; }
    QString iconName() const { return iconName_; }
    bool leadingAligned() const { return leading_; }

    void setImportance(Importance importance);
    void setLeadingAlignment(bool leading);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QString iconName_;
    Importance importance_;
    bool leading_ = false;
};

// A button with an icon and no text. `tip` names what it does, in the operator's language: it is shown as
// the tooltip and read out as the button's accessible name.
Button* MakeIconButton(const QString& iconName, Importance importance, const QString& tip, QWidget* parent = nullptr);

}  // namespace stakeboard::ui
