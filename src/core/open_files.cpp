#include "core/open_files.h"

#include <sys/resource.h>

#include <fmt/format.h>

namespace stakeboard {

namespace {

OpenFileLimits toLimits(const rlimit& limit) {
    // RLIM_INFINITY is the largest value of the type: it compares as the largest limit, as it should.
    return OpenFileLimits{static_cast<uint64_t>(limit.rlim_cur), static_cast<uint64_t>(limit.rlim_max)};
}

}  // namespace

OpenFileLimits CurrentOpenFileLimits() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return {};
    }
    return toLimits(limit);
}

OpenFileLimits RaiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return {};
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return toLimits(limit);
}

uint64_t OpenFilesNeeded(size_t activePeers) {
    return static_cast<uint64_t>(activePeers) + OpenFileReserve;
}

Text OpenFilesShortText(size_t activePeers, uint64_t limit) {
    const uint64_t needed = OpenFilesNeeded(activePeers);
    if (needed <= limit) {
        return {};
    }
    //: %1: the process's limit on open files; %2: the nodes switched on; %3: the open files they need
    return Text(
        QT_TRANSLATE_NOOP("CoreText", "打开文件数上限为 %1，开启的 %2 个节点约需 %3 个：节点轮流连接，更新会变慢"),
        limit, activePeers, needed);
}

}  // namespace stakeboard
