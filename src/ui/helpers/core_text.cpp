#include "ui/helpers/core_text.h"

namespace stakeboard::ui {

QString CoreText(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace stakeboard::ui
