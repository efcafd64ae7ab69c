#include "core/utils/BoundedThread.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <exception>
#include <mutex>
#include <utility>

#include "core/Log.h"
#include "core/utils/HandOver.h"

namespace korvel::ecs {

struct BoundedThread::State
{
    std::mutex mutex;
    bool stopped = false;
};

BoundedThread::BoundedThread(QObject* owner, QString name, int stopMs)
    : m_owner(owner), m_name(std::move(name)), m_stopMs(stopMs), m_state(std::make_shared<State>())
{
}

BoundedThread::~BoundedThread()
{
    stop();
    wait(m_stopMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(m_stopMs));
}

void BoundedThread::run(Work work)
{
    // The look at the stop and the thread's start under one lock with the stop's: a stop made
    // between them would find no thread to end, and the thread made after it would run for good.
    std::lock_guard<std::mutex> lock(m_mutex);
    {
        std::lock_guard<std::mutex> stateLock(m_state->mutex);
        if (m_state->stopped)
            return;
    }
    if (!m_thread) {
        m_thread = new QThread;
        m_thread->setObjectName(m_name);
        m_context = new QObject;
        m_context->moveToThread(m_thread);
        QObject::connect(m_thread, &QThread::finished, m_context, &QObject::deleteLater);
        m_thread->start();
    }
    postTo(m_context, [state = m_state, owner = m_owner, name = m_name, work = std::move(work)] {
        Step step;
        try {
            step = work();
        } catch (const std::exception& e) {
            LOG_E << name << " failed: " << e.what();
        } catch (...) {
            LOG_E << name << " failed";
        }
        // Posted under the lock while the owner is there: its end stops this first.
        std::lock_guard<std::mutex> lock(state->mutex);
        if (!state->stopped && step)
            postTo(owner, std::move(step));
    });
}

void BoundedThread::stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    {
        std::lock_guard<std::mutex> stateLock(m_state->mutex);
        m_state->stopped = true;
    }
    if (!m_thread)
        return;
    // After whatever was given before: a job the officer asked for is done, or left behind.
    QThread* thread = m_thread;
    postTo(m_context, [thread] {
        handOverRelease(thread);
        thread->quit();
    });
}

bool BoundedThread::wait(QDeadlineTimer deadline)
{
    QThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        thread = std::exchange(m_thread, nullptr);
        m_context = nullptr;
    }
    if (!thread)
        return true;
    // Held past the deadline, the thread is deleted on the owner's side once it ends, or left to
    // the end of the process should it never end; deleted at once after the wait, it is not
    // deleted again.
    QObject::connect(thread, &QThread::finished, QCoreApplication::instance(), [ended = QPointer<QThread>(thread)] {
        if (!ended)
            return;
        ended->wait();
        handOverAcquire(ended.data());
        delete ended.data();
    });
    if (thread->wait(deadline)) {
        handOverAcquire(thread);
        delete thread;
        return true;
    }
    LOG_W << m_name << ": still at work at its end, left behind";
    return false;
}

}  // namespace korvel::ecs
