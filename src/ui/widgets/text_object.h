#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace stakeboard::ui {

// A plain drawn text with a colour, a size and a bold flag. It paints itself and keeps no child widgets,
// so the refresh loop can set it many times a second: an unchanged text or colour costs nothing, and a
// new text asks for a new layout only when it needs more room than it had.
class TextObject : public QWidget {
    Q_OBJECT
public:
    explicit TextObject(const QString& text = {}, QWidget* parent = nullptr);
    TextObject(const QString& text, const QColor& colour, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QColor colour() const { return colour_; }
    bool isBold() const { return bold_; }
    int textSize() const { return textSize_; }
    Qt::Alignment alignment() const { return alignment_; }

    void setText(const QString& text);
    void setColour(const QColor& colour);
    void setBold(bool bold);
    void setTextSize(int pixels);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont textFont() const;
    // Recomputes the room the text needs; `shrink` lets the hint become smaller (after a style change).
    void remeasure(bool shrink);

    QString text_;
    QColor colour_;
    bool bold_ = false;
    int textSize_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    QSize hint_;
};

}  // namespace stakeboard::ui
