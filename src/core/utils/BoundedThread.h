#pragma once
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QThread;

namespace korvel::ecs {

// A thread of its own that runs the work given to it one piece at a time, in order, on an event
// loop (a text document's layout starts timers). What a piece hands back runs on the owner's
// thread, unless the thread was stopped by then. Its end never waits past a bound: work held
// longer (a print server that never answers) is left to end by itself, or with the process. Qt's
// global pool is no place for such work: the application's end waits for that pool without one.
class BoundedThread
{
public:
    using Step = std::function<void()>;
    using Work = std::function<Step()>;
    // How long an end waits for the work given.
    static constexpr int kStopMs = 2000;

    // `stopMs`: how long the destructor waits; -1 waits for the work to end, for work bounded by
    // its own nature (laying out and painting a document), which must not be left to run while
    // the application goes: it uses the application's fonts.
    BoundedThread(QObject* owner, QString name, int stopMs = kStopMs);
    ~BoundedThread();
    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;

    // The thread is made at the first piece of work: a start makes none. From any thread.
    void run(Work work);
    // Drops every step not yet posted; `wait` then waits for the work given until `deadline`,
    // false when some was still running then: it is left behind. The destructor does both, with
    // kStopMs.
    void stop();
    bool wait(QDeadlineTimer deadline);

private:
    struct State;

    QObject* m_owner;
    QString m_name;
    int m_stopMs;
    std::mutex m_mutex;  // the thread and its context, made by the first run from any thread
    std::shared_ptr<State> m_state;
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;  // lives on the thread: what the work is posted to
};

}  // namespace korvel::ecs
