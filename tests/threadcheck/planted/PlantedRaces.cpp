/*
 * Performs the deliberate data races: plain writes and reads of one int, with no lock around them.
 * Each access has its own function, kept out of line so that a report's stack can name it. Two
 * writers raise the relaxed flag after the value, and the others leave that to their caller. The
 * last function starts a thread whose final step stores its own id through the pointer it was
 * given.
 */
#include "PlantedRaces.h"

#include <QtGlobal>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvel::ecs::racecanary {

Q_NEVER_INLINE void writeOnPool(Planted& planted)
{
    planted.value = 42;
    planted.written.store(true, std::memory_order_relaxed);
}

Q_NEVER_INLINE void writeOnEngineThread(Planted& planted)
{
    planted.value = 42;
    planted.written.store(true, std::memory_order_relaxed);
}

Q_NEVER_INLINE void writeForPaint(Planted& planted)
{
    planted.value = 42;
}

Q_NEVER_INLINE void writeBeforeFirstCall(Planted& planted)
{
    planted.value = 42;
}

Q_NEVER_INLINE int readInTimerSlot(const Planted& planted)
{
    return planted.value;
}

Q_NEVER_INLINE int readInQueuedCall(const Planted& planted)
{
    return planted.value;
}

Q_NEVER_INLINE int readInPaint(const Planted& planted)
{
    return planted.value;
}

Q_NEVER_INLINE int readAfterOtherTask(const Planted& planted)
{
    return planted.value;
}

Q_NEVER_INLINE int readBesideEngine(const Planted& planted)
{
    return planted.value;
}

Q_NEVER_INLINE int readOnEngineThread(const Planted& planted)
{
    return planted.value;
}

Q_NEVER_INLINE int readInSecondCall(const Planted& planted)
{
    return planted.value;
}

Q_NEVER_INLINE void writeAfterUpload(Uploaded& uploaded)
{
    for (int& value : uploaded.values)
        value = 7;
}

namespace {

void* endAtOnce(void* ended)
{
    // A kernel thread id is never 0, so a counter that starts at 0 shows both that the thread ran
    // and which one it was.
    static_cast<std::atomic<long>*>(ended)->store(long(syscall(SYS_gettid)));
    return nullptr;
}

}  // namespace

Q_NEVER_INLINE void startUnjoinedThread(std::atomic<long>& ended)
{
    pthread_t thread{};
    pthread_create(&thread, nullptr, &endAtOnce, &ended);
}

}  // namespace korvel::ecs::racecanary
