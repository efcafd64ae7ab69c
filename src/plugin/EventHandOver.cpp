/*
 * Carries events to this object's thread through a locked queue. The first post after a quiet
 * spell sends onWake, which drains and starts the timer; onTick then drains at each interval until
 * it finds the queue empty and stops. The handler runs without the lock held, so it may itself
 * call post or close.
 */
#include "plugin/EventHandOver.h"

#include <QThread>

namespace korvel::ecs {

EventHandOver::EventHandOver(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_timer(this)
{
    // Repeats while events keep coming: no timer to set up again at every batch.
    m_timer.setSingleShot(false);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &EventHandOver::onTick);
}

void EventHandOver::post(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload)
{
    if (QThread::currentThread() == thread()) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_closed)
                return;
            // Earlier events go first: with A and B waiting, posting C handles A, B, C before
            // returning.
            if (!m_queue.empty()) {
                m_queue.push_back({id, identity, payload});
                // drain locks the same non-recursive mutex.
                lock.unlock();
                drain();
                return;
            }
        }
        m_handler(id, identity, payload);
        return;
    }
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return;
        m_queue.push_back({id, identity, payload});
        // Read and set under one lock, so of two threads posting together only one sends the wake.
        wake = !m_scheduled;
        m_scheduled = true;
    }
    // Only the first event of a batch costs a wake-up; the timer takes the others.
    if (wake)
        postTo(this, [this] { onWake(); });
}

void EventHandOver::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Does not wait for an event drain has already taken out.
    m_closed = true;
    m_queue.clear();
}

std::size_t EventHandOver::waiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void EventHandOver::onWake()
{
    drain();
    if (!m_timer.isActive())
        m_timer.start();
}

void EventHandOver::onTick()
{
    {
        // Testing the queue and clearing the flag under one lock means an event posted just
        // afterwards sees false and sends a new wake.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty()) {
            // Quiet: the next event wakes the thread again.
            m_scheduled = false;
            m_timer.stop();
            return;
        }
    }
    drain();
}

void EventHandOver::drain()
{
    for (;;) {
        Pending next;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_queue.empty() || m_closed)
                return;
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_handler(next.id, next.identity, next.payload);
    }
}

}  // namespace korvel::ecs
