/*
 * Puts widgets in one horizontal row; the layout is returned without a parent, so the caller must
 * install it.
 */
#include "ui/widgets/row.h"

#include <QHBoxLayout>

namespace stakeboard::ui {

QHBoxLayout* MakeRow(std::initializer_list<QWidget*> widgets) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (QWidget* widget : widgets) {
        layout->addWidget(widget);
    }
    layout->addStretch();
    return layout;
}

}  // namespace stakeboard::ui
