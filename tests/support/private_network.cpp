/*
 * Detaches the process from the machine's network and brings up loopback, which starts down in a
 * new namespace. The order is fixed: namespace, then id maps unless root, then interface; the
 * first failure ends the sequence and is returned as text.
 */
#include "support/private_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace stakeboard::test {

namespace {

// Call this before anything else can change errno.
std::string failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // An id map accepts only one write, so a short write counts as failure.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

}  // namespace

std::string EnterPrivateNetwork() {
    // Read before unshare, because unmapped ids show as the overflow id afterwards. Uid 1000 is
    // later written as "1000 1000 1", one id mapped to itself.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNET) != 0) {
            return failure("unshare(CLONE_NEWNET)");
        }
    } else {
        // The new user namespace grants the capabilities needed to create the network namespace
        // and configure its interface.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            return failure("unshare(CLONE_NEWUSER | CLONE_NEWNET)");
        }
        // setgroups must be denied before an unprivileged process may write its gid map.
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
            return failure("mapping the user into its namespace");
        }
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return failure("socket");
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        // Adds IFF_UP to the flags just read, keeping the others.
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    // Built before close, which could overwrite errno.
    const std::string why = up ? "" : failure("bringing up the loopback interface");
    ::close(fd);
    return why;
}

}  // namespace stakeboard::test
