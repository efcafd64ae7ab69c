#pragma once
// A kill at a chosen instant of a write: `work` runs in a forked child and calls the `hold` it is
// given where the write is to die; the child is killed there with SIGKILL. True when the child
// reached that instant and died of the kill; false when it ran through without reaching it (the
// instant passed unreached is no kill tested). A child that does neither within the wait, or dies
// before either, fails the case: taken for a run-through, it would pass a write that never ran.
#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/Deadline.h"

namespace testsupport {

inline bool killWhenHeld(const std::function<void(const std::function<void()>& hold)>& work, int waitMs = 30000)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == -1) {
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    constexpr int kRanThrough = 3;
    if (child == 0) {
        ::close(ready[0]);
        const int told = ready[1];
        work([told] {
            [[maybe_unused]] const auto written = ::write(told, "x", 1);
            for (;;)
                ::pause();
        });
        ::_exit(kRanThrough);
    }
    ::close(ready[1]);
    const int wait = scaled(waitMs);
    pollfd ends{ready[0], POLLIN, 0};
    const int polled = ::poll(&ends, 1, wait);
    char byte = 0;
    // A child that ended without a word leaves the pipe readable too, with nothing in it.
    const bool reached = polled == 1 && ::read(ready[0], &byte, 1) == 1;
    if (reached || polled != 1)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    if (reached)
        return WIFSIGNALED(status);
    if (polled != 1)
        ADD_FAILURE() << "the child neither reached the instant nor ran through in " << wait << " ms";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != kRanThrough)
        ADD_FAILURE() << "the child died before it reached the instant or ran through (wait status " << status << ")";
    return false;
}

}  // namespace testsupport
