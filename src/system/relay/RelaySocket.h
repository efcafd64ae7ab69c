#pragma once
// What the relay's parts share: their clock and the non-blocking socket reads and writes. None of
// them ever waits.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace korvel::ecs::relay {

using Clock = std::chrono::steady_clock;
using Time = Clock::time_point;

inline Time after(Time now, int ms)
{
    return now + std::chrono::milliseconds(ms);
}

// The earlier of two deadlines, either of which may be none.
inline std::optional<Time> earliest(std::optional<Time> a, std::optional<Time> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return *a < *b ? a : b;
}

void closeFd(int& fd);
std::string errnoText(int error);
// Reads what `fd` has into `into`, up to `room` more bytes: false once it is closed or broken.
bool readInto(int fd, std::string& into, size_t room);
// Sends what it takes of `from` (what went is erased): false once the other side is gone.
// `moved` tells whether anything went.
bool sendFrom(int fd, std::string& from, bool* moved = nullptr);
// The room left under `bound` for a buffer holding `held` bytes.
inline size_t roomUnder(size_t bound, size_t held)
{
    return bound > held ? bound - held : 0;
}

}  // namespace korvel::ecs::relay
