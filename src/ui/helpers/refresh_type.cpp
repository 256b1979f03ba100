/*
 * Holds one shared string and reads it as a copy, empty while none is stored.
 */
#include "ui/helpers/refresh_type.h"

namespace stakeboard::ui {

AtomicValue<QString> RefresType;

QString CurrentRefresType() {
    const std::shared_ptr<const QString> value = RefresType.Load();
    return value ? *value : QString();
}

}  // namespace stakeboard::ui
