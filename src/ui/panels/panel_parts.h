#pragma once

#include <QLabel>
#include <QSlider>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "core/records.h"

class QLineEdit;

// Pieces the wallet panels share. GUI thread only.
namespace stakeboard::ui::panels {

// The reward-share row's label for a slider moved to `value`: "奖励分配比例(  5%)", the value right-aligned in
// three places (in the window's language).
QString RateLabel(int value);
// The label before the slider has moved: one blank before the 0, as the panels have always shown it.
QString InitialRateLabel();
// The reward-share slider: 0 to 100 in steps of 1, at 0.
QSlider* MakeRateSlider(const char* objectName, QWidget* parent);
// A label for a value the panel fills in (outside text: shown as it is).
QLabel* MakeValueLabel(const char* objectName, const QString& text, QWidget* parent);
// An entry named for tests.
QLineEdit* MakeEntry(const char* objectName, const QString& text, QWidget* parent);
// A masked password entry.
QLineEdit* MakePasswordEntry(const char* objectName, QWidget* parent);

// The chosen address as the panels show their own address: its name, a blank, and the address cut to 20
// characters around "..."; a blank alone when there is none.
QString OwnAddressText(const std::optional<AddressInfo>& chosen);

// Row labels most panels share, in the window's language.
QString TypeLabel();
QString FeeLabel();
QString PasswordLabel();

// A choice refused because of the address's role: an information dialog "提示" over `window`.
void ShowRoleRefusal(const QString& message, QWidget* window);

}  // namespace stakeboard::ui::panels
