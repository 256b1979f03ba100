#pragma once

#include <string>

namespace stakeboard::test {

// Moves the calling process into a network namespace of its own, with only a loopback interface, up:
// fixed ports (the console's diagnostics port) are then free whatever runs on the machine. Must be called
// while the process has a single thread, before anything opens a socket. As root a network namespace is
// enough; otherwise a user namespace comes with it, mapping the caller's own uid and gid, so files it
// creates keep their owner. Gives "" on success, otherwise why it could not (the process is unchanged).
std::string EnterPrivateNetwork();

}  // namespace stakeboard::test
