#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace stakeboard::ui {

class Button;

// The registry's groups, one row each: "name (count)" with an edit and a delete button. Row i shows group i
// of the registry as of the last Refresh; its buttons act on whatever group is at position i when pressed.
class GroupList : public QWidget {
    Q_OBJECT
public:
    explicit GroupList(QWidget* window, QWidget* parent = nullptr);

    // Re-reads the groups and the number of peers in each, and rebinds the rows.
    void Refresh();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    QLabel* nameLabel(int row) const;
    Button* editButton(int row) const;
    Button* deleteButton(int row) const;
    Button* silenceButton(int row) const;
    // The row's mark of its group's silence and balance floor (empty when it has neither).
    QLabel* markLabel(int row) const;

private:
    struct Row {
        QWidget* widget;
        QLabel* name;
        QLabel* mark;
        Button* silence;
        Button* edit;
        Button* remove;
    };
    Row makeRow(int position);
    void onEdit(int position);
    void onDelete(int position);
    void onSilence(int position);

    QPointer<QWidget> window_;
    QVBoxLayout* layout_;
    QVector<Row> rows_;
};

// The group page: the list of groups over the add button.
class GroupPage : public QWidget {
    Q_OBJECT
public:
    explicit GroupPage(QWidget* window, QWidget* parent = nullptr);

    GroupList* list() const { return list_; }

private:
    GroupList* list_;
};

}  // namespace stakeboard::ui
