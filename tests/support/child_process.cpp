/*
 * Starts a program with posix_spawn, signals it and collects its exit status with waitpid, and
 * builds the small environment such a program gets. The process id and the reaped flag tie the
 * methods together: the constructor sets the id, and waitFor sets the flag once it has the status.
 * After that neither signal nor the destructor uses the id, since the kernel may have given it to
 * another process.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace stakeboard::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& environment, const std::string& stderrPath,
                           const std::string& stdoutPath) {
    // These strings own the text envp points into, so the list is complete before the first
    // pointer is taken; growing it later could move them.
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : environment) {
        envStrings.push_back(key + "=" + value);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    // posix_spawn finds the end of argv and envp by a null pointer.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : envStrings) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child starts with no signal blocked, whatever the test did to its own mask.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t empty;
    sigemptyset(&empty);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    // The path is used as given, with no search in PATH. After a failure the id is unspecified, so
    // it goes back to -1, which started() reads as not running.
    if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        // Collecting the status after the kill leaves no zombie behind.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

void ChildProcess::signal(int signum) const {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, signum);
    }
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            if (WIFEXITED(status)) {
                return WEXITSTATUS(status);
            }
            // A child ended by SIGKILL gives -9, while one that exits with 9 gives 9.
            return -WTERMSIG(status);
        }
        // The deadline is tested after waitpid, so even a limit of zero asks once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::map<std::string, std::string> IsolatedEnvironment(const std::string& home) {
    std::map<std::string, std::string> environment{
        {"HOME", home},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"LANG", "C.UTF-8"},
        {"XDG_RUNTIME_DIR", home + "/.runtime"},
    };
    ::mkdir((home + "/.runtime").c_str(), 0700);
    // getenv gives null when PATH is unset, and the child then gets none either.
    if (const char* path = std::getenv("PATH")) {
        environment["PATH"] = path;
    }
    return environment;
}

}  // namespace stakeboard::test
