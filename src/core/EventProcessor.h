#pragma once
// Host event intake: the ids the module takes and the dispatch of each to its receiver.
#include <any>

#include "korvel/event_dispatch/EventIdentity.h"

namespace korvel::ecs {

// Sender names with which the module's own events come back from the host's bus.
inline constexpr const char* kBridgeSenderName = "master_slave_handler";
inline constexpr const char* kManOverboardSenderName = "sar_model";

class EventProcessorBase
{
public:
    virtual ~EventProcessorBase() = default;
    // Handles one event on the calling thread; always true.
    virtual bool ProcessEvent(int id, const korvel::event_dispatch::EventIdentity& identity,
                              const std::any& payload);
    virtual bool isEventAcceptable(int id) const = 0;
};

class EventProcessorEcdis : public EventProcessorBase
{
public:
    bool isEventAcceptable(int id) const override;
};

}  // namespace korvel::ecs
