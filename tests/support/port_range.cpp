#include "support/port_range.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>

namespace stakeboard::test {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(static_cast<uint16_t>(port));
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sin;
}

// Bindable on every address, so that a listener on 0.0.0.0 or on loopback may take it.
bool bindable(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sin = loopback(port);
    sin.sin_addr.s_addr = htonl(INADDR_ANY);
    // SO_REUSEADDR is not set, so a port with connections lingering in TIME_WAIT counts as taken.
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

int FreePortRange(int count) {
    // Ports 22000 to 32767: below the ephemeral range.
    constexpr int First = 22000;
    constexpr int End = 32768;
    if (count <= 0 || count > End - First) {
        return 0;
    }
    const int span = End - First - count + 1;
    const auto freeFrom = [count](int base) {
        for (int port = base; port < base + count; ++port) {
            if (!bindable(port)) {
                return port;  // the first taken port
            }
        }
        return 0;
    };
    // Random windows first, so that suites looking for ranges at the same time rarely meet in one window.
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int base = First + static_cast<int>(random() % static_cast<unsigned>(span));
        if (freeFrom(base) == 0) {
            return base;
        }
    }
    // A crowded span (other suites' simulators hold scattered ports): walk it once, past each taken port.
    for (int base = First; base < First + span;) {
        const int taken = freeFrom(base);
        if (taken == 0) {
            return base;
        }
        base = taken + 1;
    }
    return 0;
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in sin = loopback(port);
    // A listener sees a real connection that closes without sending data.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0;
    ::close(fd);
    return ok;
}

int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = loopback(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int ConnectFrom(const char* source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to = loopback(port);
    if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
                    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace stakeboard::test
