#pragma once

#include <cstdio>
#include <cstdlib>

// An invariant of a fuzz target: when it does not hold, the input is a finding. Aborts, so libFuzzer keeps the
// input as a crash and the corpus replay fails.
#define FUZZ_CHECK(condition, what)                                                                           \
    do {                                                                                                      \
        if (!(condition)) {                                                                                   \
            std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", __FILE__, __LINE__, #condition, what); \
            std::abort();                                                                                     \
        }                                                                                                     \
    } while (false)
