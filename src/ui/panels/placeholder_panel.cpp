/*
 * Builds a fixed notice in a card that gets no parent here, so the caller must place or own it.
 */
#include "ui/panels/placeholder_panel.h"

#include <QLabel>

#include "ui/widgets/card.h"

namespace stakeboard::ui::panels {

QWidget* PlaceholderPanel(const char* objectName) {
    auto* text = new QLabel(QStringLiteral("此操作暂未开放"));
    auto* card = new Card(QString(), QString(), text);
    card->setObjectName(QString::fromLatin1(objectName));
    return card;
}

}  // namespace stakeboard::ui::panels
