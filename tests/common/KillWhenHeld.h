#pragma once
// A kill at a chosen instant of a write: `work` runs in a forked child and calls the `hold` it is
// given where the write is to die; the child is killed there with SIGKILL. True when the child
// reached that instant and died of the kill (the instant passed unreached is no kill tested).
#include <functional>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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
    if (child == 0) {
        ::close(ready[0]);
        const int told = ready[1];
        work([told] {
            [[maybe_unused]] const auto written = ::write(told, "x", 1);
            for (;;)
                ::pause();
        });
        ::_exit(3);
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    const bool reached = ::poll(&wait, 1, waitMs) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    return reached && WIFSIGNALED(status);
}

}  // namespace testsupport
