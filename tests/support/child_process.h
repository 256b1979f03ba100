#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace stakeboard::test {

// A program started with a chosen environment, its standard error collected in a file.
class ChildProcess {
public:
    // Starts `program` with `args`; `environment` replaces the test's environment whole. Standard output goes
    // to `stdoutPath`, or nowhere when it is "".
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& environment, const std::string& stderrPath,
                 const std::string& stdoutPath = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal(int signum) const;

    // The exit status once the child has exited normally within `limit`; -signal when a signal ended it;
    // nothing when it is still running after `limit`.
    std::optional<int> waitFor(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// The environment a console under test gets: a home of its own, the offscreen platform, nothing else of
// the test's environment but PATH.
std::map<std::string, std::string> IsolatedEnvironment(const std::string& home);

}  // namespace stakeboard::test
