/*
 * Swaps the page of a stacked layout, emptying the layout first so that it holds at most one; a
 * null page leaves it empty.
 */
#include "ui/pages/page_container.h"

#include <QStackedLayout>

namespace stakeboard::ui {

PageContainer::PageContainer(QWidget* parent) : QWidget(parent), layout_(new QStackedLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
}

void PageContainer::SetPage(QWidget* page) {
    while (layout_->count() > 0) {
        QLayoutItem* item = layout_->takeAt(0);
        // Setting the current page again must not delete it. takeAt hands over the layout item,
        // which is deleted below apart from its widget.
        if (QWidget* old = item->widget(); old != nullptr && old != page) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    page_ = page;
    if (page != nullptr) {
        layout_->addWidget(page);
        layout_->setCurrentWidget(page);
        page->show();
    }
    update();
}

}  // namespace stakeboard::ui
