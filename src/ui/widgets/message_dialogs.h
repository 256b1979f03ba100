#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace stakeboard::ui {

// A notice with one "OK" button, opened window-modal over `parent` and deleted when closed. Its object
// name is "information". Title and message are shown as plain text, the message wrapped; past 200 and
// NodeTextLimit (4,096) characters they are cut (NodeText in ui/helpers/outside_text.h gives node text).
QDialog* ShowInformation(const QString& title, const QString& message, QWidget* parent);

// A question with a confirm and a dismiss button; `answered` gets true for confirm, false for dismiss
// (Escape included). Opened window-modal over `parent`, deleted when closed; object name "confirmation".
// Texts as for ShowInformation.
QDialog* ShowConfirm(const QString& title, const QString& message, const QString& confirmText,
                     const QString& dismissText, std::function<void(bool)> answered, QWidget* parent);

}  // namespace stakeboard::ui
