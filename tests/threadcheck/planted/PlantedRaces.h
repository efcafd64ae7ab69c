#pragma once
// The accesses of the races the thread checker's canary starts (tests/threadcheck): each one is
// made here, in a library built as the module's are, so that the checker sees them only while the
// module's libraries are built with it.
#include <array>
#include <atomic>

namespace korvel::ecs::racecanary {

// `value` has no guard. The flag is relaxed: it lets the reader wait until the write is done
// without ordering the two, for the machine or the checker. The two keep apart: the checker
// keeps a few accesses per eight bytes, and the flag's reads would push out the write.
struct Planted
{
    alignas(64) int value = 0;
    alignas(64) std::atomic<bool> written{false};
};

// Writes the value, then raises the flag.
void writeOnPool(Planted& planted);
void writeOnEngineThread(Planted& planted);
// Write the value alone (a writer that raises the flag itself, later).
void writeForPaint(Planted& planted);
void writeBeforeFirstCall(Planted& planted);

int readInTimerSlot(const Planted& planted);
int readInQueuedCall(const Planted& planted);
int readInPaint(const Planted& planted);
int readAfterOtherTask(const Planted& planted);
int readBesideEngine(const Planted& planted);
int readOnEngineThread(const Planted& planted);
int readInSecondCall(const Planted& planted);

// Memory of ours that the OpenGL driver reads for us: its read is made deep inside the driver.
struct Uploaded
{
    alignas(64) std::array<int, 16> values{};
    alignas(64) std::atomic<bool> done{false};
};

void writeAfterUpload(Uploaded& uploaded);

// Starts a thread that ends at once and is never joined; raises `ended` as its last step.
void startUnjoinedThread(std::atomic<long>& ended);

}  // namespace korvel::ecs::racecanary
