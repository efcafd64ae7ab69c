#pragma once
// Hand-overs between threads through Qt: a call posted to another thread, work started on a
// QThreadPool, the wait for a pool or a QThread. Qt is not built with the thread checker, so
// its own locking is invisible to it: everything one side wrote before the hand-over would
// look unordered with what the other side does after it. The hand-overs are told to the
// checker here, exactly where they happen, so its reports stay about our own code. Without the
// checker these are plain calls.
#include <functional>
#include <utility>

#include <QMetaObject>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace korvel::ecs {

// What this thread wrote so far is handed over through `key` ...
inline void handOverRelease([[maybe_unused]] const void* key)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(key));
#endif
}

// ... to the thread that takes it from there, after Qt's own hand-over.
inline void handOverAcquire([[maybe_unused]] const void* key)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(key));
#endif
}

// QMetaObject::invokeMethod(receiver, call, Qt::QueuedConnection): the call runs on the
// receiver's thread after everything this thread wrote before posting it.
template<typename Call> void postTo(QObject* receiver, Call call)
{
    handOverRelease(receiver);
    QMetaObject::invokeMethod(
        receiver,
        [receiver, call = std::move(call)]() mutable {
            handOverAcquire(receiver);
            call();
        },
        Qt::QueuedConnection);
}

inline void startOnPool(QThreadPool& pool, std::function<void()> work)
{
    class Task final : public QRunnable
    {
    public:
        Task(QThreadPool& pool, std::function<void()> work) : m_pool(&pool), m_work(std::move(work))
        {
#if defined(__SANITIZE_THREAD__)
            __tsan_release(this);
#endif
        }
        ~Task() override
        {
            // The work and what it holds are gone before a wait for the pool returns.
            m_work = nullptr;
#if defined(__SANITIZE_THREAD__)
            __tsan_release(m_pool);
#endif
        }
        void run() override
        {
#if defined(__SANITIZE_THREAD__)
            __tsan_acquire(this);
#endif
            m_work();
        }

    private:
        QThreadPool* m_pool;
        std::function<void()> m_work;
    };
    pool.start(new Task(pool, std::move(work)));
}

// QThreadPool::waitForDone for work started with startOnPool.
inline bool waitForPool(QThreadPool& pool, int msecs = -1)
{
    const bool done = pool.waitForDone(msecs);
#if defined(__SANITIZE_THREAD__)
    if (done)
        __tsan_acquire(&pool);
#endif
    return done;
}

}  // namespace korvel::ecs
