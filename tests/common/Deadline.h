#pragma once
// Deadlines of waits for a state, stretched on a loaded machine: a wait that a quiet machine
// ends in 5 s may take several times that when every core is shared with others, and a test
// must not fail for it.
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

// How many times longer than on a quiet machine a wait may last: the load per core this process
// may run on (1-minute load average over the cores of its affinity), from 1 to kMaxLoadFactor,
// times ECS_TEST_TIME_FACTOR when that is set (a sanitizer build runs several times slower).
// Read again at every wait, so a deadline follows the load while the suite runs.
inline constexpr double kMaxLoadFactor = 6.0;

inline double timeFactor()
{
    double load = 0;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = 0;
        std::fclose(file);
    }
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
    const double byLoad = std::clamp(load / std::max(usable, 1), 1.0, kMaxLoadFactor);
    const char* asked = std::getenv("ECS_TEST_TIME_FACTOR");
    const double factor = asked ? std::atof(asked) : 0.0;
    return byLoad * (factor > 1.0 ? factor : 1.0);
}

// The longest one wait may last: half the case's CTest limit (ECS_TEST_CASE_SECONDS, which
// cmake/ecs_test_groups.py sets; 120 s when a program is run by hand). A hang then fails by the
// wait's own assertion, with time left for the case to end, instead of by CTest's kill.
inline int longestWaitMs()
{
    const char* limit = std::getenv("ECS_TEST_CASE_SECONDS");
    const double seconds = limit ? std::atof(limit) : 0.0;
    return static_cast<int>(std::min(seconds > 0 ? seconds : 120.0, 3600.0) * 500);
}

// A deadline of `ms` on a quiet machine, stretched by timeFactor() up to longestWaitMs(). Only
// for waits for a state.
inline int scaled(int ms)
{
    return static_cast<int>(std::min(ms * timeFactor(), double(longestWaitMs())));
}

}  // namespace testsupport
