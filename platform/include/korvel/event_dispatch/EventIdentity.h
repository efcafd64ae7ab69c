#pragma once
#include <any>
#include <chrono>
#include <cstdint>
#include <string>

namespace korvel::event_dispatch {

struct EventIdentity
{
    int64_t timestampUs = 0;  // µs since the Unix epoch, system clock
    int32_t number = 0;
    std::string sender;

    static EventIdentity empty()
    {
        using namespace std::chrono;
        return {duration_cast<microseconds>(system_clock::now().time_since_epoch()).count(), 0, {}};
    }
};

// Copies the payload into `out` when its type matches exactly; otherwise (empty, other
// type, or a throwing copy) returns false and leaves `out` as it was.
template<class T> bool can_any_cast(const std::any& payload, T& out)
{
    const T* value = std::any_cast<T>(&payload);
    if (!value)
        return false;
    try {
        out = *value;
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace korvel::event_dispatch
