#pragma once
// Deadlines of waits for a state, stretched on a loaded machine: a wait that a quiet machine
// ends in 5 s may take several times that when every core is shared with others, and a test
// must not fail for it.
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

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

// A deadline of `ms` on a quiet machine, stretched by timeFactor(). Only for waits for a state:
// a test that hangs still ends, at the stretched deadline or at its CTest time-out.
inline int scaled(int ms)
{
    return static_cast<int>(std::min(ms * timeFactor(), double(std::numeric_limits<int>::max())));
}

}  // namespace testsupport
