/*
 * Stacks title buttons and their details in one column and folds them so that opening a section
 * closes the one open before. A header's checked state is the record of whether its section is
 * open. Toggling a title and calling open() or close() both lead to setOpen(), which brings
 * checked states, visibility and fold marks into line.
 */
#include "ui/widgets/accordion.h"

#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "ui/custom_theme.h"

namespace stakeboard::ui {

Accordion::Accordion(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

int Accordion::append(const QString& title, QWidget* detail) {
    // The toggle handler below keeps this index; it stays right because sections are added only at
    // the end and removed only all together.
    const int index = count();
    auto* header = new QPushButton(this);
    header->setFlat(true);
    header->setFocusPolicy(Qt::StrongFocus);
    header->setCheckable(true);
    header->setAccessibleName(title);
    header->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 6px 10px; color: %1; }"
                                         "QPushButton:hover { background-color: %2; }"
                                         "QPushButton:focus { border: 2px solid %3; }")
                              .arg(ForegroundColor().name(), CustomTheme::Color(QStringLiteral("hover")).name(),
                                   CustomTheme::Color(QStringLiteral("focus")).name()));
    layout_->addWidget(header);
    detail->setParent(this);
    layout_->addWidget(detail);
    items_.push_back(Item{header, detail, title});
    // The section follows its title's checked state, however it changed: a click, Enter or Space, or a
    // screen reader's Toggle action (which toggles without a click).
    connect(header, &QPushButton::toggled, this, [this, index](bool checked) {
        if (!settingOpen_) {
            setOpen(index, checked);
        }
    });
    // Comes after the push, since setOpen() turns away an index not yet in items_; it hides the
    // detail and writes the title with its mark.
    setOpen(index, false);
    return index;
}

void Accordion::clear() {
    for (const Item& item : items_) {
        // Hidden and taken out of the layout at once, because deleteLater() leaves the widgets
        // alive for a while and they would otherwise stay visible beside sections appended
        // meanwhile.
        item.header->hide();
        item.detail->hide();
        layout_->removeWidget(item.header);
        layout_->removeWidget(item.detail);
        item.header->deleteLater();
        item.detail->deleteLater();
    }
    items_.clear();
}

void Accordion::open(int index) {
    setOpen(index, true);
}

void Accordion::close(int index) {
    setOpen(index, false);
}

bool Accordion::isOpen(int index) const {
    return index >= 0 && index < count() && items_[index].header->isChecked();
}

QPushButton* Accordion::header(int index) const {
    return index >= 0 && index < count() ? items_[index].header : nullptr;
}

QWidget* Accordion::detail(int index) const {
    return index >= 0 && index < count() ? items_[index].detail : nullptr;
}

void Accordion::setOpen(int index, bool open) {
    if (index < 0 || index >= count()) {
        return;
    }
    // The titles set here report their toggles too: those are this call's own, not the operator's.
    const QScopedValueRollback guard(settingOpen_, true);
    for (int i = 0; i < count(); ++i) {
        const bool on = open && i == index;
        // A closed section other than the target needs no work. The target is not skipped: after a
        // click its header is already checked, but its detail and mark still lag behind. With 0
        // open, open(2) folds 0, leaves 1 alone and shows 2.
        if (i != index && !on && !items_[i].header->isChecked()) {
            continue;
        }
        Item& item = items_[i];
        item.header->setChecked(on);
        item.detail->setVisible(on);
        // ▾ open, ▸ closed, as the usual fold marks.
        item.header->setText((on ? QStringLiteral("▾  ") : QStringLiteral("▸  ")) + item.title);
    }
}

}  // namespace stakeboard::ui
