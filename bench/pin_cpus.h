#pragma once

#include <sched.h>

namespace stakeboard::bench {

// With two CPUs or more to run on, the server side (the simulator, the fake nodes) gets the last one and the
// client side the others, so the two do not take turns on one CPU (in the field the nodes run on other
// machines). The CPUs are those the process was started with (`taskset -c 0,1` gives the client CPU 0 and the
// server CPU 1), read once, so that the calls may alternate. Threads started afterwards, and child processes,
// inherit it.
inline void PinCpus(bool serverSide) {
    static const cpu_set_t started = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof set, &set);
        return set;
    }();
    if (CPU_COUNT(&started) < 2) {
        return;
    }
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &started)) {
            last = cpu;
        }
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &started) && (cpu == last) == serverSide) {
            CPU_SET(cpu, &set);
        }
    }
    sched_setaffinity(0, sizeof set, &set);
}

}  // namespace stakeboard::bench
