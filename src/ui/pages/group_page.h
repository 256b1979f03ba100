#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace stakeboard::ui {

class Button;
class PageContainer;

// The registry's groups, one row each: "name (count)" with an edit and a delete button. Row i shows group i
// of the registry as of the last Refresh; its buttons act on whatever group is at position i when pressed.
class GroupList : public QWidget {
    Q_OBJECT
public:
    explicit GroupList(QWidget* window, QWidget* parent = nullptr);

    // Re-reads the groups (names and counts from the last groupPeelCount) and rebinds the rows.
    void Refresh();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    QLabel* nameLabel(int row) const;
    Button* editButton(int row) const;
    Button* deleteButton(int row) const;

private:
    struct Row {
        QWidget* widget;
        QLabel* name;
        Button* edit;
        Button* remove;
    };
    Row makeRow(int position);
    void onEdit(int position);
    void onDelete(int position);

    QPointer<QWidget> window_;
    QVBoxLayout* layout_;
    QVector<Row> rows_;
};

// Builds the group page into `container`.
void PeelGroupPage(QWidget* window, PageContainer* container);

}  // namespace stakeboard::ui
