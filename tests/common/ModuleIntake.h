#pragma once
// The module's event intake as the plug-in object subscribes it to the host's dispatcher, on the
// main thread: window tests that drive the module through host events.
#include <any>
#include <memory>

#include "korvel/event_dispatch/IEventDispatcher.h"
#include "plugin/EventProcessor.h"

namespace testsupport {

class ModuleIntake : public korvel::event_dispatch::IEventHandler
{
public:
    void onEvent(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload) override
    {
        m_processor.ProcessEvent(id, identity, payload);
    }
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override
    {
        return {};
    }
    bool isEventAcceptable(int id) const override { return m_processor.isEventAcceptable(id); }

private:
    korvel::ecs::EventProcessorEcdis m_processor;
};

}  // namespace testsupport
