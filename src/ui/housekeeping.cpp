/*
 * Asks glibc to trim the heap without keeping any padding at its top; with another C library the
 * call does nothing.
 */
#include "ui/housekeeping.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace stakeboard::ui {

void ReclaimFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace stakeboard::ui
