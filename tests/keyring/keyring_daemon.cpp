/*
 * Runs a real gnome-keyring-daemon on the session bus for tests, and looks into it from outside
 * with secret-tool. The constructor points this process's own environment at a temporary folder,
 * which every later shell command inherits, so it has to run before a start. A start replaces the
 * present owner of the bus name and waits until another process owns it; the destructor ends the
 * last one seen.
 */
#include "keyring_daemon.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "core/keyring_reference.h"
#include "support/child_process.h"

namespace stakeboard::test {

namespace {

// Shared by all unlocked starts, so a later one can open what an earlier one created. It is put
// between single quotes in a shell command and must contain none.
constexpr const char* KeyringPassword = "test-keyring-password";

// Runs `command` through the shell and gives its standard output.
std::string output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A failed start of the shell looks like a command that printed nothing; the exit status is
    // dropped as well.
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, read);
    }
    ::pclose(pipe);
    return out;
}

// The process id owning the Secret Service's name on the session bus, or -1.
pid_t serviceOwner() {
    const std::string reply = output(
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
        "org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null");
    // In "uint32 4242" the number starts 7 characters after the match, giving 4242. With no owner
    // the reply lacks this word.
    const size_t at = reply.find("uint32 ");
    return at == std::string::npos ? -1 : static_cast<pid_t>(std::stol(reply.substr(at + 7)));
}

}  // namespace

KeyringDaemon::KeyringDaemon() {
    ::setenv("XDG_DATA_HOME", dir_.file("data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir_.file("run").c_str(), 1);
    ::unsetenv("DISPLAY");
    output("mkdir -p '" + dir_.file("data") + "' && mkdir -m 700 -p '" + dir_.file("run") + "'");
}

KeyringDaemon::~KeyringDaemon() {
    // Zero or a negative number would make kill signal a whole process group.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
    }
}

bool KeyringDaemon::start(bool unlock) {
    // Read before the command runs: if the old owner is 100, a reply of 100 keeps the loop waiting
    // and 131 ends it.
    const pid_t before = serviceOwner();
    const std::string command = unlock ? std::string("printf %s '") + KeyringPassword +
                                             "' | gnome-keyring-daemon --replace --unlock --components=secrets "
                                             "--daemonize >/dev/null 2>&1"
                                       : "gnome-keyring-daemon --replace --components=secrets --daemonize "
                                         "</dev/null >/dev/null 2>&1";
    // The daemon's output is redirected because a daemon holding the pipe open would keep the read
    // loop from ever reaching its end.
    output(command);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limit) {
        const pid_t owner = serviceOwner();
        if (owner > 0 && owner != before) {
            pid_ = owner;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool KeyringDaemon::StartUnlocked() {
    return start(true);
}

bool KeyringDaemon::StartLocked() {
    return start(false);
}

std::optional<std::string> KeyringDaemon::Read(const std::string& reference) const {
    // The reference enters the shell command unquoted, so text that fails this check must not get
    // that far.
    if (!IsKeyringReference(reference)) {
        return std::nullopt;
    }
    const std::string found = output("timeout 10 secret-tool lookup application " + std::string(KeyringApplication) +
                                     " ref " + reference + " 2>/dev/null");
    // A lookup that fails or times out also prints nothing, and so counts as not found.
    if (found.empty()) {
        return std::nullopt;
    }
    return found;
}

int KeyringDaemon::CountItems() const {
    // Standard error is merged in, so the attribute lines are counted whichever stream carries
    // them.
    const std::string found = output("timeout 10 secret-tool search --all application " +
                                     std::string(KeyringApplication) + " 2>&1 </dev/null");
    int count = 0;
    for (size_t at = found.find("attribute.ref = "); at != std::string::npos;
         at = found.find("attribute.ref = ", at + 1)) {
        ++count;
    }
    return count;
}

std::map<std::string, std::string> KeyringDaemon::ChildEnvironment(const std::string& home) const {
    std::map<std::string, std::string> environment = IsolatedEnvironment(home);
    if (const char* bus = ::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus;
    }
    // Set after the isolated defaults, so the child shares the daemon's runtime folder.
    environment["XDG_RUNTIME_DIR"] = dir_.file("run");
    environment.erase("DISPLAY");
    return environment;
}

}  // namespace stakeboard::test
