#pragma once

#include <QComboBox>
#include <QSlider>
#include <QString>
#include <QStringList>

#include <functional>

namespace stakeboard::ui {

// The placeholder a select shows while nothing is chosen.
inline const QString SelectPlaceholder = QStringLiteral("(Select one)");

// Selects, select-entries and sliders take the mouse wheel only while they have the keyboard focus (a
// click or Tab gives it): a page scrolled with the pointer passing over them scrolls on and changes nothing.
// Without the focus the wheel goes on to the widget beneath, as it would over a text.

// A drop-down choice among texts. The choice is a text of its own: changing the options keeps it (and
// shows the placeholder while it is not among them); choosing a different text, by hand or through
// setSelected, runs the change handler with the new text. So does choosing the same text again once the
// options have left it out in between: the choice is made anew, whatever it was called before.
class Select : public QComboBox {
    Q_OBJECT
public:
    Select(const QStringList& options, std::function<void(const QString&)> changed, QWidget* parent = nullptr);

    QStringList options() const { return options_; }
    void setOptions(const QStringList& options);
    // Options that stand for values of their own (a stored name behind its translated text), one value per
    // option: the choice is then held by its value, so two options that read alike stay two choices.
    void setOptions(const QStringList& options, const QStringList& values);
    QString selected() const { return selected_; }
    // The value of the choice ("" without values or without a choice).
    QString selectedValue() const { return selectedValue_; }
    // Chooses the first option reading `text` (its value with it, where options have values).
    void setSelected(const QString& text);
    // Chooses the option whose value is `value`, as setSelected does; nothing happens when none has it.
    void setSelectedValue(const QString& value);
    // Makes `text` the choice without running the change handler (a refused choice snapping back).
    void setSelectedSilently(const QString& text);
    void setChangeHandler(std::function<void(const QString&)> changed) { changed_ = std::move(changed); }
    // Position of the choice among the options, -1 when it is not there.
    int selectedIndex() const {
        return values_.isEmpty() ? options_.indexOf(selected_) : values_.indexOf(selectedValue_);
    }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void showChoice();
    // Makes option `index` (its text and value) the choice.
    void choose(int index);
    void choose(const QString& text, const QString& value);

    QStringList options_;
    QStringList values_;  // one per option, or none
    QString selected_;
    QString selectedValue_;
    std::function<void(const QString&)> changed_;
    bool choiceLost_ = false;  // the options have left the choice out since it was made
};

// An editable entry with a drop-down of suggested texts; the typed text is kept when the options change.
// What is typed stays exactly as typed: no completion into an option, inline or on Return (QComboBox would
// complete case-insensitively into an option and make it the text). An option becomes the text only when
// it is picked from the drop-down.
class SelectEntry : public QComboBox {
    Q_OBJECT
public:
    explicit SelectEntry(const QStringList& options = {}, QWidget* parent = nullptr);

    QStringList options() const { return options_; }
    void setOptions(const QStringList& options);
    QString text() const { return currentText(); }
    void setText(const QString& text) { setEditText(text); }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QStringList options_;
};

// A horizontal slider that takes the wheel only while focused (see above).
class Slider : public QSlider {
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace stakeboard::ui
