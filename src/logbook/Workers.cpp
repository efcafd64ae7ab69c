/*
 * Runs work off the owner's thread and posts the resulting step back to it. Each task shares a
 * small state with its owner, holding the count of running tasks and whether the owner still takes
 * steps. Stopping clears that flag first and then waits for the count to reach zero.
 */
#include "logbook/Workers.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include "core/Log.h"
#include "core/utils/HandOver.h"

namespace korvel::ecs::gui {

// Held through a shared pointer by the owner and by each task, so a task that outlasts the wait in
// stop() still has a valid mutex to lock.
struct Workers::State
{
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    bool ownerAlive = true;
};

Workers::Workers(QObject* owner) : m_owner(owner), m_state(std::make_shared<State>()) {}

Workers::~Workers()
{
    stop();
}

void Workers::nameThisThread(const char* name)
{
    // The system refuses names longer than 15 bytes.
    const std::string cut = std::string(name).substr(0, 15);
    pthread_setname_np(pthread_self(), cut.c_str());
}

std::function<void()> Workers::body(Work work, const char* threadName)
{
    {
        // Counted before the thread starts, so stop() also waits for a task that has not begun.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ++m_state->running;
    }
    return [state = m_state, owner = m_owner, work = std::move(work), threadName] {
        if (threadName)
            nameThisThread(threadName);
        // Remains empty if the work throws; nothing is posted then, but the task is still counted
        // down.
        Step step;
        try {
            step = work();
        } catch (const std::exception& e) {
            LOG_E << "worker failed: " << e.what();
        } catch (...) {
            LOG_E << "worker failed";
        }
        std::lock_guard<std::mutex> lock(state->mutex);
        // Posted while the owner is known to be alive; its destruction discards the posting.
        if (state->ownerAlive && step)
            korvel::ecs::postTo(owner, std::move(step));
        --state->running;
        state->ended.notify_all();
    };
}

void Workers::start(const char* threadName, Work work)
{
    std::thread(body(std::move(work), threadName)).detach();
}

void Workers::startOnPool(Work work)
{
    // No name is given, because a pool thread goes on to serve other tasks.
    korvel::ecs::startOnPool(*QThreadPool::globalInstance(), body(std::move(work), nullptr));
}

void Workers::stop(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    // Never set back: work started after this still runs, but its step is dropped. The wait
    // releases the mutex, which lets the workers finish.
    m_state->ownerAlive = false;
    if (!m_state->ended.wait_for(lock, wait, [this] { return m_state->running == 0; }))
        LOG_W << m_state->running << " logbook worker(s) still running at destruction";
}

int Workers::running() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->running;
}

}  // namespace korvel::ecs::gui
