#pragma once
// Host event intake: the ids the module takes and the dispatch of each to its receiver. A new
// handler is one case in ProcessEvent (and its id in the accepted list of EventProcessor.cpp).
#include <any>

#include "core/EventSenders.h"
#include "korvel/event_dispatch/EventIdentity.h"

namespace korvel::ecs {

class EventProcessorBase
{
public:
    virtual ~EventProcessorBase() = default;
    // Handles one event on the calling thread; always true.
    virtual bool ProcessEvent(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload);
    virtual bool isEventAcceptable(int id) const = 0;
};

class EventProcessorEcdis : public EventProcessorBase
{
public:
    bool isEventAcceptable(int id) const override;
};

}  // namespace korvel::ecs
