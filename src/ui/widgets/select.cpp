#include "ui/widgets/select.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace stakeboard::ui {

Select::Select(const QStringList& options, std::function<void(const QString&)> changed, QWidget* parent)
    : QComboBox(parent), changed_(std::move(changed)) {
    setPlaceholderText(SelectPlaceholder);
    setFocusPolicy(Qt::StrongFocus);
    setOptions(options);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < options_.size()) {
            setSelected(options_[index]);
        }
    });
}

void Select::setOptions(const QStringList& options) {
    if (options == options_) {
        return;
    }
    options_ = options;
    if (!selected_.isEmpty() && !options_.contains(selected_)) {
        choiceLost_ = true;
    }
    const QSignalBlocker blocker(this);
    clear();
    addItems(options_);
    showChoice();
}

void Select::setSelected(const QString& text) {
    if (text == selected_ && !choiceLost_) {
        showChoice();
        return;
    }
    selected_ = text;
    choiceLost_ = false;
    showChoice();
    if (changed_) {
        changed_(selected_);
    }
}

void Select::setSelectedSilently(const QString& text) {
    selected_ = text;
    choiceLost_ = false;
    showChoice();
}

void Select::showChoice() {
    const QSignalBlocker blocker(this);
    setCurrentIndex(selectedIndex());
}

SelectEntry::SelectEntry(const QStringList& options, QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setFocusPolicy(Qt::StrongFocus);
    setOptions(options);
    setEditText(QString());
}

void SelectEntry::setOptions(const QStringList& options) {
    if (options == options_) {
        return;
    }
    options_ = options;
    const QString typed = currentText();
    const QSignalBlocker blocker(this);
    clear();
    addItems(options_);
    setEditText(typed);
}

}  // namespace stakeboard::ui
