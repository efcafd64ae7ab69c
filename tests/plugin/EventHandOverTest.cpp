// Host events handed from their threads to the main thread in batches.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include "common/TestSupport.h"
#include "plugin/EventHandOver.h"

ECS_STARTS_THREADS;

using korvel::ecs::EventHandOver;
using korvel::event_dispatch::EventIdentity;

namespace {

struct Handled
{
    int id;
    int payload;
    bool onMainThread;
};

// Counts the wake-ups the object takes on its thread: posted calls and timer ticks.
class WakeCounter : public QObject
{
public:
    int wakes = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall || event->type() == QEvent::Timer)
            ++wakes;
        return false;
    }
};

EventHandOver::Handler recordInto(std::vector<Handled>& handled)
{
    return [&handled](int id, const EventIdentity&, const std::any& payload) {
        handled.push_back(
            {id, std::any_cast<int>(payload), QThread::currentThread() == QCoreApplication::instance()->thread()});
    };
}

TEST(EventHandOver, ConcurrentPostersKeepTheirOrderAndWakeTheMainThreadRarely)
{
    std::vector<Handled> handled;
    EventHandOver handOver(recordInto(handled));
    WakeCounter counter;
    handOver.installEventFilter(&counter);

    constexpr int kPerThread = 2000;
    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<std::thread> posters;
    for (int thread = 1; thread <= 2; ++thread) {
        posters.emplace_back([&handOver, thread] {
            for (int n = 0; n < kPerThread; ++n)
                handOver.post(thread, EventIdentity::empty(), n);
        });
    }
    const bool all = testsupport::waitFor([&] { return handled.size() == 2 * kPerThread; }, 10000);
    for (auto& poster : posters)
        poster.join();
    ASSERT_TRUE(all) << handled.size();
    const qint64 ms = elapsed.elapsed();

    int next[3] = {0, 0, 0};
    for (const Handled& h : handled) {
        ASSERT_TRUE(h.onMainThread);
        ASSERT_EQ(h.payload, next[h.id]++) << "poster " << h.id;
    }
    // One wake to start a batch, then one tick per interval at most.
    EXPECT_LE(counter.wakes, 2 + ms / EventHandOver::kIntervalMs) << ms << " ms";
}

TEST(EventHandOver, OnItsOwnThreadAnEventIsHandledAtOnceAfterThoseWaiting)
{
    std::vector<Handled> handled;
    EventHandOver handOver(recordInto(handled));
    std::thread([&] { handOver.post(1, EventIdentity::empty(), 0); }).join();
    ASSERT_EQ(handOver.waiting(), 1u);
    handOver.post(2, EventIdentity::empty(), 1);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0].id, 1);
    EXPECT_EQ(handled[1].id, 2);

    // Alone, it does not wait at all.
    handOver.post(3, EventIdentity::empty(), 2);
    EXPECT_EQ(handled.size(), 3u);
}

// After a quiet spell the next event wakes the main thread again by itself.
TEST(EventHandOver, AnEventAfterAQuietSpellIsHandledWithoutAnotherToPushIt)
{
    std::vector<Handled> handled;
    EventHandOver handOver(recordInto(handled));
    const auto* batchTimer = handOver.findChild<QTimer*>();
    ASSERT_NE(batchTimer, nullptr);
    for (int round = 0; round < 3; ++round) {
        std::thread([&] { handOver.post(1, EventIdentity::empty(), round); }).join();
        ASSERT_TRUE(testsupport::waitFor([&] { return handled.size() == size_t(round + 1); }, 2000));
        // Quiet: the batch timer runs out and stops.
        ASSERT_TRUE(testsupport::waitFor([&] { return !batchTimer->isActive(); }));
    }
}

TEST(EventHandOver, NothingIsHandledOnceClosed)
{
    std::vector<Handled> handled;
    EventHandOver handOver(recordInto(handled));
    std::thread([&] { handOver.post(1, EventIdentity::empty(), 0); }).join();
    handOver.close();
    handOver.post(2, EventIdentity::empty(), 1);
    std::thread([&] { handOver.post(3, EventIdentity::empty(), 2); }).join();
    // The wake the first event posted comes, and finds nothing to take.
    QCoreApplication::sendPostedEvents(&handOver);
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(handOver.waiting(), 0u);
}

}  // namespace
