#pragma once
// What a stand-in records for tests is bounded: the demo host runs it for hours. Before adding
// to a record, at `capacity` entries the older half goes at once (one move per capacity / 2
// additions), so the newest capacity / 2 entries are always there.
#include <cstddef>
#include <deque>
#include <vector>

namespace sim {

// Enough for any test's look at a record; a bridge's sensor load fills it in minutes.
constexpr std::size_t kRunRecordCapacity = 20000;

template<class Container> std::size_t makeRoom(Container& entries, std::size_t capacity = kRunRecordCapacity)
{
    if (entries.size() < capacity)
        return 0;
    const std::size_t old = entries.size() - capacity / 2;
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(old));
    return old;
}

}  // namespace sim
