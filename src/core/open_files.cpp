#include "core/open_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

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
    // When the limit cannot be read, both figures are returned as 0.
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
        // The raised copy is adopted only on success, so the result shows the limits actually in
        // force.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return toLimits(limit);
}

void ReserveDescriptorTable(uint64_t count) {
    static std::atomic<uint64_t> reserved{0};
    if (count <= reserved.load()) {
        return;
    }
    count = std::min(count, CurrentOpenFileLimits().soft);
    if (count <= reserved.load() || count < 2) {
        return;
    }
    // The lowest free descriptor at or above count - 1 makes the table that large; it is closed at once.
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe < 0) {
        return;
    }
    const int high = ::fcntl(probe, F_DUPFD_CLOEXEC, static_cast<int>(std::min<uint64_t>(count - 1, INT32_MAX)));
    if (high >= 0) {
        ::close(high);
        reserved.store(count);
    }
    ::close(probe);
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
