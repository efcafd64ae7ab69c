#pragma once
// Work started on a QThreadPool, and the wait for it. Qt is not built with the thread checker,
// so the pool's own locking is invisible to it: everything the starting thread wrote before the
// start, and everything the work wrote before a wait for the pool, would look unordered. Both
// hand-overs are told to the checker here, exactly where they happen, so its reports stay about
// the work itself.
#include <functional>
#include <utility>

#include <QRunnable>
#include <QThreadPool>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace korvel::ecs {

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
