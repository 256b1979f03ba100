#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/core_dumps.h"

namespace stakeboard::app {
namespace {

// In a child, so that this test process keeps its own limits: after the switch, the child's core size limit is
// zero, hard limit included, and it is no longer dumpable.
TEST(CoreDumpsTest, SwitchedOffForGoodInTheProcess) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit generous{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &generous);  // as a shell with "ulimit -c unlimited" would start it
        if (!DisableCoreDumps()) {
            ::_exit(1);
        }
        rlimit now{};
        ::getrlimit(RLIMIT_CORE, &now);
        const rlimit again{1024, 1024};
        const bool raised = ::setrlimit(RLIMIT_CORE, &again) == 0 && ::geteuid() != 0;
        const bool dumpable = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0;
        ::_exit(now.rlim_cur == 0 && now.rlim_max == 0 && !raised && !dumpable ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace stakeboard::app
