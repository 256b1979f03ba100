/*
 * Turns core dumps off through two kernel settings in turn, stopping at the first call that fails
 * and returning its name with the errno text.
 */
#include "app/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace stakeboard::app {

Status DisableCoreDumps() {
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0) {
        return Fail(std::string("setrlimit RLIMIT_CORE: ") + std::strerror(errno));
    }
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        return Fail(std::string("prctl PR_SET_DUMPABLE: ") + std::strerror(errno));
    }
    return {};
}

}  // namespace stakeboard::app
