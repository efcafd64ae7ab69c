#pragma once
// The plug-in object the host drives: binds the host services by identifier, hands them to the
// application core, starts it, and passes host events to the event processor.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "korvel/IApplicationVaruvoVardek.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "korvel/interface_manager/IInterfaceManager.h"

namespace korvel::ecs {

class App;
class EventHandOver;
class EventProcessorBase;
class ProcessBuses;

class EcdisPlugin : public IApplicationVaruvoVardek,
                    public korvel::event_dispatch::IEventHandler,
                    public std::enable_shared_from_this<EcdisPlugin>
{
public:
    EcdisPlugin();
    ~EcdisPlugin() override;
    EcdisPlugin(const EcdisPlugin&) = delete;
    EcdisPlugin& operator=(const EcdisPlugin&) = delete;

    void acceptInterfaceManager(const std::shared_ptr<korvel::interface_manager::IInterfaceManager>& manager) override;
    void interfaceIsRegistered(const std::string& name) override;
    void allInterfacesIsRegistered() override;

    // Events delivered on another thread than the core's are handed to it in batches, in
    // arrival order (EventHandOver).
    void onEvent(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload) override;
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override;
    bool isEventAcceptable(int id) const override;
    // Events handed over and not yet taken by the core's thread (for tests).
    std::size_t eventsWaiting() const;

private:
    template<class T> std::weak_ptr<T> find(const char* id) const;
    void bindServices();
    void processNow(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload);

    // First made, last gone: the buses Qt reaches by itself are relayed before the module makes
    // its first control, and for as long as anything of the module may use them.
    std::unique_ptr<ProcessBuses> m_buses;
    std::shared_ptr<korvel::interface_manager::IInterfaceManager> m_manager;
    std::weak_ptr<korvel::event_dispatch::IEventDispatcher> m_dispatcher;
    std::unique_ptr<EventProcessorBase> m_processor;
    App* m_app = nullptr;
    // Made on the first event, on the thread that delivers it, for the core's thread; deleted
    // there. Read by the core's thread too.
    std::atomic<EventHandOver*> m_handOver{nullptr};
    std::once_flag m_handOverMade;
};

}  // namespace korvel::ecs
