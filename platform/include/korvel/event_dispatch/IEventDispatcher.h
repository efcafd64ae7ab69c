#pragma once
#include <any>
#include <memory>

#include "korvel/IBaseInterface.h"
#include "korvel/event_dispatch/EventIdentity.h"

namespace korvel::event_dispatch {

// The host's means of delivering events on a chosen thread; the module never asks for one.
class ISynchronizationContext
{
public:
    virtual ~ISynchronizationContext() = default;
};

class IEventHandler
{
public:
    virtual ~IEventHandler() = default;
    virtual void onEvent(int id, const EventIdentity& identity, const std::any& payload) = 0;
    virtual std::shared_ptr<ISynchronizationContext> getSynchronizationContext() const = 0;
    virtual bool isEventAcceptable(int id) const = 0;
};

class IEventDispatcher : public ISharedInterface
{
public:
    // The caller owns payload and identity; the dispatcher copies what it keeps.
    virtual void postEvent(int id, const std::any& payload, const EventIdentity& identity) = 0;
    virtual void subscribe(std::weak_ptr<IEventHandler> handler, int number) = 0;
};

}  // namespace korvel::event_dispatch
