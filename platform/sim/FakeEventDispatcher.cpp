/*
 * Journals what is posted and hands host events to the subscribers on the caller's thread, the Qt
 * main thread or a worker thread. A delivery is packed as a job that shares ownership of the core
 * (subscriptions and delivery journal), so it can run after the dispatcher is destroyed. Three
 * mutexes split the state: m_mutex for posts and settings, the core's for subscriptions and
 * deliveries, m_queueMutex for the worker's queue. Handlers, observers and jobs run with none of
 * them held.
 */
#include "FakeEventDispatcher.h"

#include <pthread.h>
#include <QCoreApplication>
#include <QMetaObject>

#include "RunRecord.h"
#include "core/utils/HandOver.h"

namespace sim {

// Works on a copy of the subscriptions, so a handler subscribed during the loop gets the next
// event, not this one.
void FakeEventDispatcher::Core::dispatch(int id, const EventIdentity& identity, const std::any& payload)
{
    std::vector<Subscription> targets;
    {
        std::lock_guard<std::mutex> lock(mutex);
        targets = subscriptions;
    }
    // Handlers run without the lock: they may post, subscribe or deliver again.
    for (const auto& subscription : targets) {
        // The shared pointer keeps the handler alive across both calls; an expired one is
        // journalled as not accepted.
        const auto handler = subscription.handler.lock();
        const bool accepted = handler && handler->isEventAcceptable(id);
        {
            // Journalled before onEvent, so a handler that reads delivered() already finds its own
            // entry.
            std::lock_guard<std::mutex> lock(mutex);
            makeRoom(delivered);
            delivered.push_back({id, accepted, std::this_thread::get_id()});
        }
        if (accepted)
            handler->onEvent(id, identity, payload);
    }
}

// m_worker is declared last in the class, so the mutex, condition and queue the thread uses exist
// before it starts.
FakeEventDispatcher::FakeEventDispatcher() : m_worker([this] { runWorker(); }) {}

FakeEventDispatcher::~FakeEventDispatcher()
{
    {
        // Setting the flag under the queue mutex keeps the worker from missing it between its test
        // and its wait. Jobs still queued run before join returns.
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_stop = true;
    }
    m_queueChanged.notify_all();
    m_worker.join();
}

InterfaceInfo FakeEventDispatcher::interfaceInfo() const
{
    return {"1", korvel::ids::kEventDispatcher, "IEventDispatcher", "v0.0.1", "Event dispatcher shared interface", {}};
}

void FakeEventDispatcher::postEvent(int id, const std::any& payload, const EventIdentity& identity)
{
    // The order is journal, observers, loop back, so an observer sees a post before the
    // subscribers get its echo.
    bool loopBack;
    Posted posted{id, payload, identity, std::this_thread::get_id()};
    std::vector<PostObserver> observers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        makeRoom(m_posted);
        m_posted.push_back(posted);
        loopBack = m_loopBack;
        observers = m_postObservers;
    }
    // Without the lock: an observer may post or deliver in turn.
    for (const auto& observer : observers)
        observer(posted);
    if (loopBack)
        deliver(id, identity, payload);
}

void FakeEventDispatcher::addPostObserver(PostObserver observer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_postObservers.push_back(std::move(observer));
}

void FakeEventDispatcher::subscribe(std::weak_ptr<IEventHandler> handler, int number)
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->subscriptions.push_back({std::move(handler), number});
}

void FakeEventDispatcher::setDelivery(Delivery delivery)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delivery = delivery;
}

FakeEventDispatcher::Delivery FakeEventDispatcher::delivery() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_delivery;
}

void FakeEventDispatcher::setLoopBack(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loopBack = on;
}

void FakeEventDispatcher::deliver(int id, const EventIdentity& identity, const std::any& payload)
{
    deliver(id, identity, payload, delivery());
}

void FakeEventDispatcher::deliver(int id, const EventIdentity& identity, const std::any& payload, Delivery how)
{
    // The job holds copies and the core, not `this` or the caller's references, since it may run
    // long after this call.
    auto core = m_core;
    auto job = [core, id, identity, payload] { core->dispatch(id, identity, payload); };
    switch (how) {
    case Delivery::Synchronous: job(); return;
    case Delivery::MainThread:
        // Without an application object there is no main thread to queue onto.
        if (QCoreApplication::instance())
            korvel::ecs::postTo(QCoreApplication::instance(), job);
        else
            job();
        return;
    case Delivery::ForeignThread: {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.push_back(std::move(job));
    }
        m_queueChanged.notify_all();
        return;
    }
}

void FakeEventDispatcher::runWorker()
{
    pthread_setname_np(pthread_self(), "sim dispatcher");
    std::unique_lock<std::mutex> lock(m_queueMutex);
    for (;;) {
        // After a stop request the predicate holds at once, so the loop drains the queue and ends
        // when it is empty.
        m_queueChanged.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty())
            return;  // stopping, nothing left
        auto job = std::move(m_queue.front());
        m_queue.pop_front();
        // Covers the job once it has left the queue; without it waitForeignIdle would report idle
        // while a handler still runs.
        m_busy = true;
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        m_queueChanged.notify_all();
    }
}

bool FakeEventDispatcher::waitForeignIdle(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    // Called from a handler on the worker itself, this runs into the timeout, as m_busy stays set
    // until that job ends.
    return m_queueChanged.wait_for(lock, timeout, [this] { return m_queue.empty() && !m_busy; });
}

std::thread::id FakeEventDispatcher::foreignThreadId() const
{
    return m_worker.get_id();
}

std::vector<FakeEventDispatcher::Posted> FakeEventDispatcher::posted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_posted;
}

std::vector<FakeEventDispatcher::Posted> FakeEventDispatcher::posted(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Posted> out;
    for (const auto& event : m_posted)
        if (event.id == id)
            out.push_back(event);
    return out;
}

std::vector<FakeEventDispatcher::Delivered> FakeEventDispatcher::delivered() const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->delivered;
}

std::vector<FakeEventDispatcher::Subscription> FakeEventDispatcher::subscriptions() const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->subscriptions;
}

bool FakeEventDispatcher::handlerStillLocks() const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    for (const auto& subscription : m_core->subscriptions)
        if (!subscription.handler.expired())
            return true;
    return false;
}

void FakeEventDispatcher::clear()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.clear();
    }
    std::lock_guard<std::mutex> lock(m_core->mutex);
    m_core->delivered.clear();
}

}  // namespace sim
