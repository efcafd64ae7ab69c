#pragma once
// Hands host events from the threads they arrive on to the thread of this object (the Qt main
// thread), in batches: they wait in a queue under a lock, and the main thread wakes at most once
// per interval to take them all, in arrival order. An event waits at most one interval; one
// arriving after a quiet spell is taken at once.
#include <any>
#include <deque>
#include <functional>
#include <mutex>

#include <QObject>
#include <QTimer>

#include "korvel/event_dispatch/EventIdentity.h"

namespace korvel::ecs {

class EventHandOver : public QObject
{
    Q_OBJECT
public:
    using Handler =
        std::function<void(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload)>;
    static constexpr int kIntervalMs = 10;

    explicit EventHandOver(Handler handler, QObject* parent = nullptr);

    // Any thread. On this object's thread the event is handled before the call returns,
    // after those still waiting.
    void post(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload);
    // Drops what waits; nothing is handled from then on. Any thread.
    void close();
    // Events waiting (for tests and the benchmark).
    std::size_t waiting() const;

private:
    struct Pending
    {
        int id;
        korvel::event_dispatch::EventIdentity identity;
        std::any payload;
    };

    void onWake();
    void onTick();
    // Handles the queue front to back, one event at a time, so that a handler that spins the
    // event loop cannot make a later event overtake an earlier one.
    void drain();

    const Handler m_handler;
    mutable std::mutex m_mutex;
    std::deque<Pending> m_queue;
    bool m_scheduled = false;  // a wake is posted or the timer runs
    bool m_closed = false;
    QTimer m_timer;
};

}  // namespace korvel::ecs
