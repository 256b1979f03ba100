#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace stakeboard::ui {

// A raised panel with a title, an optional subtitle and one content widget.
class Card : public QFrame {
    Q_OBJECT
public:
    Card(const QString& title, const QString& subtitle, QWidget* content, QWidget* parent = nullptr);

    QString title() const;
    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QWidget* content_;
};

// A thin horizontal line between entries.
QFrame* MakeSeparator(QWidget* parent = nullptr);

}  // namespace stakeboard::ui
