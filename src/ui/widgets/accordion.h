#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace stakeboard::ui {

// A column of titled sections whose details fold open under their title. At most one section is open;
// all start closed. Each title is a focusable, checkable button (Enter or Space toggles it) whose checked
// state is the section's: whatever checks it (a click, the keyboard, an accessibility Toggle action) opens
// the section.
class Accordion : public QWidget {
    Q_OBJECT
public:
    explicit Accordion(QWidget* parent = nullptr);

    int append(const QString& title, QWidget* detail);
    // Removes every section; their details are deleted once control is back in the event loop, so a
    // section may be replaced from one of its own handlers.
    void clear();
    int count() const { return static_cast<int>(items_.size()); }
    void open(int index);
    void close(int index);
    bool isOpen(int index) const;
    QPushButton* header(int index) const;
    QWidget* detail(int index) const;

private:
    struct Item {
        QPushButton* header;
        QWidget* detail;
        QString title;
    };
    void setOpen(int index, bool open);

    QVBoxLayout* layout_;
    QVector<Item> items_;
    bool settingOpen_ = false;  // setOpen is changing the titles' checked states
};

}  // namespace stakeboard::ui
