/*
 * Select keeps its choice as a text and a value of its own, and the combo box's current index
 * merely displays it. Picks by hand and the setters, except the silent one, end in choose(text,
 * value), which runs the change handler. SelectEntry has no separate choice: its edit text is the
 * state, carried across option changes. The three wheel handlers share the focused() test.
 */
#include "ui/widgets/select.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWheelEvent>

namespace stakeboard::ui {

namespace {

// Whether the keyboard focus is on `widget` or inside it (an editable select's entry).
bool focused(const QWidget* widget) {
    // Null while no window of the application has the focus.
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
}

}  // namespace

Select::Select(const QStringList& options, std::function<void(const QString&)> changed, QWidget* parent)
    : QComboBox(parent), changed_(std::move(changed)) {
    setPlaceholderText(SelectPlaceholder);
    // Strong focus leaves out the wheel. With Qt::WheelFocus the wheel itself would give the
    // focus, and the test in wheelEvent would no longer hold it back.
    setFocusPolicy(Qt::StrongFocus);
    setOptions(options);
    // activated comes from the user's picks alone, so setCurrentIndex in showChoice never leads
    // back into choose.
    connect(this, &QComboBox::activated, this, [this](int index) { choose(index); });
}

void Select::setOptions(const QStringList& options) {
    setOptions(options, QStringList());
}

void Select::setOptions(const QStringList& options, const QStringList& values) {
    // A value list of another length is dropped as a whole, and the choice is then held by its
    // text.
    const QStringList kept = values.size() == options.size() ? values : QStringList();
    if (options == options_ && kept == values_) {
        return;
    }
    options_ = options;
    values_ = kept;
    // Checked against the new options, so it must follow their assignment. The flag outlives the
    // option's return: with B chosen, going from A, B to A and back shows B again, yet choosing B
    // still runs the handler.
    if (!selected_.isEmpty() && selectedIndex() < 0) {
        choiceLost_ = true;
    }
    const QSignalBlocker blocker(this);
    clear();
    addItems(options_);
    showChoice();
}

void Select::setSelected(const QString& text) {
    const qsizetype index = options_.indexOf(text);
    // A text outside the options is accepted too: it becomes the choice with an empty value.
    choose(text, index >= 0 ? values_.value(index) : QString());
}

void Select::setSelectedValue(const QString& value) {
    // An unknown value gives -1, which choose(int) ignores.
    choose(static_cast<int>(values_.indexOf(value)));
}

void Select::choose(int index) {
    if (index >= 0 && index < options_.size()) {
        choose(options_[index], values_.value(index));
    }
}

void Select::choose(const QString& text, const QString& value) {
    if (text == selected_ && value == selectedValue_ && !choiceLost_) {
        // The user's pick may have moved the combo box, so the display is set again even when
        // nothing changed.
        showChoice();
        return;
    }
    // The state is complete before the handler runs, so a handler that reads the choice sees the
    // new one.
    selected_ = text;
    selectedValue_ = value;
    choiceLost_ = false;
    showChoice();
    if (changed_) {
        changed_(selected_);
    }
}

void Select::setSelectedSilently(const QString& text) {
    const qsizetype index = options_.indexOf(text);
    selected_ = text;
    selectedValue_ = index >= 0 ? values_.value(index) : QString();
    choiceLost_ = false;
    showChoice();
}

void Select::wheelEvent(QWheelEvent* event) {
    if (!focused(this)) {
        event->ignore();  // on to the page beneath
        return;
    }
    QComboBox::wheelEvent(event);
}

void Select::showChoice() {
    const QSignalBlocker blocker(this);
    setCurrentIndex(selectedIndex());
}

SelectEntry::SelectEntry(const QStringList& options, QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setFocusPolicy(Qt::StrongFocus);
    // No completer: typed text is never completed into an option.
    setCompleter(nullptr);
    // Return in the entry would look the text up among the options, ignoring case, and make the option found
    // the text; it changes nothing here.
    disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);
    setOptions(options);
    setEditText(QString());
}

void SelectEntry::wheelEvent(QWheelEvent* event) {
    if (!focused(this)) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

Slider::Slider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void Slider::wheelEvent(QWheelEvent* event) {
    if (!focused(this)) {
        event->ignore();
        return;
    }
    QSlider::wheelEvent(event);
}

void SelectEntry::setOptions(const QStringList& options) {
    if (options == options_) {
        return;
    }
    options_ = options;
    // Read before clear(), which empties the edit field; the blocker keeps this widget's listeners
    // from seeing the texts in between.
    const QString typed = currentText();
    const QSignalBlocker blocker(this);
    clear();
    addItems(options_);
    setEditText(typed);
}

}  // namespace stakeboard::ui
