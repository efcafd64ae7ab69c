#pragma once
// Hand-overs between threads through Qt: a call posted to another thread, work started on a
// QThreadPool (with or without a QFuture of its result), the wait for a pool or a QThread. Qt is not built with the thread checker, so
// its own locking is invisible to it: everything one side wrote before the hand-over would
// look unordered with what the other side does after it. The hand-overs are told to the
// checker here, exactly where they happen, so its reports stay about our own code. Without the
// checker these are plain calls.
#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QCoreApplication>
#include <QException>
#include <QFutureInterface>
#include <QMetaObject>
#include <QObject>
#include <QRunnable>
#include <QThread>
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

// A call that Qt stores and makes on another thread (a posted call's functor, a QtConcurrent
// task's, a connection's). Each copy or move releases what this thread wrote up to it, the last
// one included, and the call acquires that first: Qt's copy into its own storage is told, not
// only what came before the post. Qt frees the stored call on whichever thread lets go of it
// last, the poster's too: the call releases what it did, and the destruction acquires it.
// Every call, from whichever thread, comes after the object's making (Qt hands the object over
// before it calls it). The calls themselves are handed over to the one thread that makes the
// first, through a key of their own: a connection's call made from a second thread (a signal
// emitted from two) is not ordered with the first thread's, which nothing orders, so that a race
// between the two stays reported; the second thread is told once. The first-caller check is
// relaxed, as an atomic's order would hand the first thread's work over to the second.
template<typename Call> class HandedOver
{
public:
    explicit HandedOver(Call call) : m_call(std::move(call)) { handOverRelease(this); }
    HandedOver(const HandedOver& other) : m_call(other.m_call) { handOverRelease(this); }
    HandedOver(HandedOver&& other) noexcept(std::is_nothrow_move_constructible_v<Call>)
        : m_call(std::move(other.m_call))
    {
        handOverRelease(this);
    }
    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    ~HandedOver()
    {
        handOverAcquire(this);
        handOverAcquire(&m_callsKey);
    }

    decltype(auto) operator()()
    {
        handOverAcquire(this);
        if (!calledByFirstCaller()) {
            if (!m_toldSecond.exchange(true, std::memory_order_relaxed))
                qWarning("handedOver: a call made from a second thread is not handed over (a signal emitted "
                         "from more than one thread)");
            return m_call();
        }
        handOverAcquire(&m_callsKey);
        const Released done{&m_callsKey};
        return m_call();
    }

private:
    bool calledByFirstCaller()
    {
        const std::thread::id self = std::this_thread::get_id();
        std::thread::id first;
        return m_caller.compare_exchange_strong(first, self, std::memory_order_relaxed) || first == self;
    }

    struct Released
    {
        const void* key;
        ~Released() { handOverRelease(key); }
    };

    Call m_call;
    std::atomic<std::thread::id> m_caller{};
    std::atomic<bool> m_toldSecond{false};
    // Only its address counts: the key of the first caller's calls.
    const char m_callsKey = 0;
};

template<typename Call> HandedOver<Call> handedOver(Call call)
{
    return HandedOver<Call>(std::move(call));
}

// QMetaObject::invokeMethod(receiver, call, Qt::QueuedConnection): the call runs on the
// receiver's thread after everything this thread wrote before posting it.
template<typename Call> void postTo(QObject* receiver, Call call)
{
    QMetaObject::invokeMethod(receiver, handedOver(std::move(call)), Qt::QueuedConnection);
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

// What runOnPool's future holds for work that returns nothing. Qt keeps a QFuture<void>'s state
// to itself, and with it the key that tells the checker this one task has ended.
struct NoResult
{
};

// QtConcurrent::run(&pool, work), told to the checker: the work runs after everything this
// thread wrote before the call. Its result, and all it wrote, reach the thread that calls
// handOverAcquire(future) once the future has finished (a QFutureWatcher's finished()), or that
// waits for it with waitForPoolTask. Work without a result gives a QFuture<NoResult>.
template<typename Work> auto runOnPool(QThreadPool& pool, Work work)
{
    using Value = std::invoke_result_t<Work&>;
    using Result = std::conditional_t<std::is_void_v<Value>, NoResult, Value>;
    class Task final : public QRunnable
    {
    public:
        Task(QThreadPool& pool, Work work) : m_pool(&pool), m_work(std::move(work))
        {
            m_future.reportStarted();
            handOverRelease(this);
        }
        // For waitForPool, which orders every task of the pool.
        ~Task() override { handOverRelease(m_pool); }
        QFuture<Result> future() { return m_future.future(); }
        void run() override
        {
            handOverAcquire(this);
            if (!m_future.isCanceled()) {
                try {
                    if constexpr (std::is_void_v<Value>)
                        (*m_work)();
                    else
                        m_future.reportResult((*m_work)());
                } catch (...) {
                    m_future.reportException(QUnhandledException());
                }
            }
            // What the work holds goes before the hand-over, like its result.
            m_work.reset();
            handOverRelease(&m_future.resultStoreBase());
            m_future.reportFinished();
        }

    private:
        QThreadPool* m_pool;
        QFutureInterface<Result> m_future;
        std::optional<Work> m_work;
    };
    auto* task = new Task(pool, std::move(work));
    QFuture<Result> future = task->future();
    pool.start(task);
    return future;
}

// The other end of runOnPool: after the future has finished, its result and what the work
// wrote are this thread's to read; what other tasks of the pool did is not.
template<typename Result> void handOverAcquire(const QFuture<Result>& future)
{
    static_assert(!std::is_void_v<Result>, "runOnPool gives work without a result a QFuture<NoResult>");
    handOverAcquire(&future.d.resultStoreBase());
}

// QFuture::waitForFinished for work started with runOnPool; then handOverAcquire(future).
template<typename Result> void waitForPoolTask(QFuture<Result>& future)
{
    future.waitForFinished();
    handOverAcquire(future);
}

// QFuture::isFinished for work started with runOnPool; once it has, handOverAcquire(future). A
// finished task's future let go of without it leaves what the work did unordered with this thread.
template<typename Result> bool poolTaskDone(const QFuture<Result>& future)
{
    if (!future.isFinished())
        return false;
    handOverAcquire(future);
    return true;
}

// A QQuickPaintedItem's paint() runs on the render thread inside the scene graph's sync, while
// the GUI thread waits for the sync to end (in Qt, unseen by the checker). So what paint() reads
// and the GUI thread writes is never touched by both at once. paint() holds a PaintedInSync for
// the owner of what it reads; each GUI-thread writer of that data holds a WrittenForPaint for the
// same owner, and so does the owner's constructor body. Only writes on the GUI thread are told:
// a write from any other thread tells the checker nothing and stays reported.
class PaintedInSync
{
public:
    explicit PaintedInSync(const void* owner) : m_owner(owner) { handOverAcquire(m_owner); }
    PaintedInSync(const PaintedInSync&) = delete;
    PaintedInSync& operator=(const PaintedInSync&) = delete;
    ~PaintedInSync() { handOverRelease(m_owner); }

private:
    const void* m_owner;
};

class WrittenForPaint
{
public:
    explicit WrittenForPaint(const void* owner) : m_owner(onGuiThread() ? owner : nullptr)
    {
        if (m_owner)
            handOverAcquire(m_owner);
    }
    WrittenForPaint(const WrittenForPaint&) = delete;
    WrittenForPaint& operator=(const WrittenForPaint&) = delete;
    ~WrittenForPaint()
    {
        if (m_owner)
            handOverRelease(m_owner);
    }

private:
    static bool onGuiThread()
    {
        const QCoreApplication* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread();
    }

    const void* m_owner;
};

// `slot = value` as a GUI-thread writer of what `owner`'s paint() reads.
template<typename Slot, typename Value> void writeForPaint(const void* owner, Slot& slot, Value&& value)
{
    const WrittenForPaint written(owner);
    slot = std::forward<Value>(value);
}

}  // namespace korvel::ecs
