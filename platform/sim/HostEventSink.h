#pragma once
#include <any>
#include <functional>
#include <memory>

#include "korvel/event_dispatch/IEventDispatcher.h"

namespace sim {

// Where a host service stand-in publishes its events: the dispatcher's postEvent, or
// straight into a delivery (e.g. FakeEventDispatcher::deliver, which reaches the module).
using HostEventSink =
    std::function<void(int id, const std::any& payload, const korvel::event_dispatch::EventIdentity& identity)>;

inline HostEventSink postThrough(std::weak_ptr<korvel::event_dispatch::IEventDispatcher> dispatcher)
{
    return [dispatcher = std::move(dispatcher)](int id, const std::any& payload,
                                                const korvel::event_dispatch::EventIdentity& identity) {
        if (const auto d = dispatcher.lock())
            d->postEvent(id, payload, identity);
    };
}

}  // namespace sim
