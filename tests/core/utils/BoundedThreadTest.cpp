// The thread of its own whose end waits at most a bound: a stop made on one thread while a run
// on another makes the thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

#include "common/TestSupport.h"
#include "core/utils/BoundedThread.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::BoundedThread;

// The first run and a stop side by side, many times: the stop is never lost, so the thread a run
// made ends without being stopped again. A stop lost between the run's look at it and the start
// of the thread leaves a thread that runs on for good.
TEST(BoundedThreadTest, AStopBesideTheFirstRunIsNeverLost)
{
    QObject owner;
    for (int round = 0; round < 3000; ++round) {
        BoundedThread thread(&owner, QStringLiteral("Raced"));
        std::atomic<int> ready{0};
        std::thread runner([&] {
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            thread.run([] { return BoundedThread::Step(); });
        });
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        thread.stop();
        runner.join();
        ASSERT_TRUE(thread.wait(QDeadlineTimer(testsupport::scaled(10000))))
            << "round " << round << ": the stop was lost and the thread runs on";
    }
    // The deletions of the threads that ended, queued for this thread.
    QCoreApplication::processEvents();
}

}  // namespace
