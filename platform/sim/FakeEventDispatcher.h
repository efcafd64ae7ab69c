#pragma once
#include <any>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "korvel/event_dispatch/IEventDispatcher.h"

namespace sim {

// The host's event dispatcher stand-in. Records what the module posts and delivers host
// events to the subscribed handlers, asking `isEventAcceptable` first.
class FakeEventDispatcher : public korvel::event_dispatch::IEventDispatcher
{
public:
    using EventIdentity = korvel::event_dispatch::EventIdentity;
    using IEventHandler = korvel::event_dispatch::IEventHandler;

    enum class Delivery {
        MainThread,  // queued onto the Qt main thread (needs the event loop to run)
        Synchronous,  // on the caller's thread, before deliver() returns
        ForeignThread,  // from the dispatcher's own std::thread
    };

    struct Posted
    {
        int id;
        std::any payload;
        EventIdentity identity;
        std::thread::id thread;
    };

    struct Delivered
    {
        int id;
        bool accepted;  // isEventAcceptable's answer; false also when the handler had expired
        std::thread::id thread;
    };

    struct Subscription
    {
        std::weak_ptr<IEventHandler> handler;
        int number;
    };

    FakeEventDispatcher();
    ~FakeEventDispatcher() override;

    InterfaceInfo interfaceInfo() const override;
    void postEvent(int id, const std::any& payload, const EventIdentity& identity) override;
    void subscribe(std::weak_ptr<IEventHandler> handler, int number) override;

    void setDelivery(Delivery delivery);
    Delivery delivery() const;
    // Posted events also go back to the subscribers (receivers that filter their own echoes).
    void setLoopBack(bool on);
    // Called with every posted event on the poster's thread, after it is journalled: a stand-in
    // that watches what the module publishes. Observers stay for the dispatcher's life.
    using PostObserver = std::function<void(const Posted&)>;
    void addPostObserver(PostObserver observer);

    // A host event, delivered to every subscriber in the current (or the given) way.
    void deliver(int id, const EventIdentity& identity, const std::any& payload);
    void deliver(int id, const EventIdentity& identity, const std::any& payload, Delivery how);
    // Waits until the foreign thread has delivered everything queued; false on timeout.
    bool waitForeignIdle(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    std::thread::id foreignThreadId() const;

    std::vector<Posted> posted() const;
    std::vector<Posted> posted(int id) const;
    std::vector<Delivered> delivered() const;
    std::vector<Subscription> subscriptions() const;
    // Whether some subscribed handler still locks (the module's plug-in object is alive).
    bool handlerStillLocks() const;
    void clear();  // both journals; subscriptions stay

private:
    // Shared with queued deliveries, which may run after the dispatcher is gone.
    struct Core
    {
        mutable std::mutex mutex;
        std::vector<Subscription> subscriptions;
        std::vector<Delivered> delivered;
        void dispatch(int id, const EventIdentity& identity, const std::any& payload);
    };

    void runWorker();

    std::shared_ptr<Core> m_core = std::make_shared<Core>();
    mutable std::mutex m_mutex;
    std::vector<Posted> m_posted;
    Delivery m_delivery = Delivery::MainThread;
    bool m_loopBack = false;
    std::vector<PostObserver> m_postObservers;

    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_worker;
};

}  // namespace sim
