/*
 * A null text is ignored; otherwise the weight is set and only a positive size is applied.
 */
#include "ui/helpers/text_style.h"

#include "ui/widgets/text_object.h"

namespace stakeboard::ui {

void SetCanvasTextFontSize(TextObject* text, int size, bool bold) {
    if (text == nullptr) {
        return;
    }
    text->setBold(bold);
    if (size > 0) {
        text->setTextSize(size);
    }
}

}  // namespace stakeboard::ui
