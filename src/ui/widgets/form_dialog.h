#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace stakeboard::ui {

// Accepts a text (nullopt) or rejects it with the message the form shows under the entry.
using Validator = std::function<std::optional<QString>(const QString&)>;

// A dialog of labelled rows with a confirm and a dismiss button. Entries with a validator show its message
// under them once their text has changed, and the confirm button stays disabled while any of them is
// rejected, the initial text included. Enter confirms (when allowed), Escape dismisses.
//
// By default confirming closes the dialog and then emits `confirmed`. A dialog whose confirmation starts
// background work turns that off (setCloseOnConfirm(false)), shows the work with setBusy and closes itself
// with accept() when done; dismissing it meanwhile emits `dismissed` as usual.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    FormDialog(const QString& title, const QString& confirmText, const QString& dismissText, QWidget* parent = nullptr);

    void addRow(const QString& label, QWidget* widget);
    void addRow(const QString& label, QLineEdit* entry, Validator validator);

    void setCloseOnConfirm(bool close) { closeOnConfirm_ = close; }
    // Work under way: the confirm button is disabled and a moving bar with `text` is shown.
    void setBusy(bool busy, const QString& text = {});
    bool isBusy() const { return busy_; }
    // Off while work that cannot be undone is under way: the dismiss button, Escape and the window's close
    // button do nothing.
    void setDismissible(bool dismissible);

    void reject() override;

    // True when every validated entry accepts its text.
    bool isValid() const;
    // The message shown under `entry`, or "" when it is accepted (or has not been changed yet).
    QString errorText(QLineEdit* entry) const;

    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* dismissButton() const { return dismiss_; }
    QProgressBar* busyBar() const { return busyBar_; }
    QLabel* busyLabel() const { return busyLabel_; }

signals:
    void confirmed();
    void dismissed();

private:
    struct Field {
        QLineEdit* entry;
        Validator validator;
        QLabel* error;
        bool touched;
    };
    void revalidate();

    QGridLayout* rows_;
    QVector<Field> fields_;
    QPushButton* confirm_;
    QPushButton* dismiss_;
    QProgressBar* busyBar_;
    QLabel* busyLabel_;
    bool closeOnConfirm_ = true;
    bool busy_ = false;
    bool dismissible_ = true;
};

}  // namespace stakeboard::ui
