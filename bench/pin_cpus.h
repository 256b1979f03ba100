#pragma once

#include <sched.h>
#include <unistd.h>

namespace stakeboard::bench {

// With two CPUs or more, the server side (the simulator, the fake nodes) gets the last one and the client
// side the others, so the two do not take turns on one CPU (in the field the nodes run on other machines).
// Threads started afterwards, and child processes, inherit it.
inline void PinCpus(bool serverSide) {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 2) {
        return;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (long cpu = 0; cpu < count; ++cpu) {
        if ((cpu == count - 1) == serverSide) {
            CPU_SET(static_cast<int>(cpu), &set);
        }
    }
    sched_setaffinity(0, sizeof set, &set);
}

}  // namespace stakeboard::bench
