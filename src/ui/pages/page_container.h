#pragma once

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace stakeboard::ui {

// The window's page area: it holds one page at a time, filling it. Setting a page hides the old one and
// deletes it once control is back in the event loop, so a page can be replaced from one of its own
// button handlers.
class PageContainer : public QWidget {
    Q_OBJECT
public:
    explicit PageContainer(QWidget* parent = nullptr);

    void SetPage(QWidget* page);
    QWidget* page() const { return page_; }

private:
    QStackedLayout* layout_;
    QPointer<QWidget> page_;
};

}  // namespace stakeboard::ui
