#pragma once
// Faults planted where the module's own code runs: a timer's slot, a queued call, a pool task,
// and a request interceptor that the web engine calls on its I/O thread. The address checker's
// run must report each (tests/addresscheck).
#include <QFuture>
#include <QObject>
#include <QQmlEngine>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineUrlRequestInterceptor>

#include <atomic>
#include <memory>

#include "core/utils/HandOver.h"

namespace korvel::ecs::canary {

// Sizes no other block of the process has, so that a leak summary of exactly one of them is
// the planted leak alone.
inline constexpr int kLostOnPoolBytes = 3001;
inline constexpr int kLostOnEngineThreadBytes = 3003;

class PlantedFaults : public QObject
{
    Q_OBJECT
public:
    PlantedFaults();
    ~PlantedFaults() override;

    // A timer's slot writes one element past the end of a heap array.
    void overrunInTimerSlot();
    // A call posted to this object's thread adds one to the largest int.
    void overflowInQueuedCall();
    // A call posted to this object's thread reads a block that was freed before.
    void readAfterFreeInQueuedCall();
    bool reached() const { return m_reached; }

private:
    void writePastEnd();
    void addPastLargest();
    void readFreed();

    QTimer m_timer;
    int m_size = 4;
    std::unique_ptr<int[]> m_cells;
    int m_largest;
    int m_sum = 0;
    int* m_freed = nullptr;
    bool m_reached = false;
};

// An object that the engine keeps declarative data for (made by QQmlData::createQQmlData, whose
// blocks the suppressions leave to Qt), allocated here and let go of.
void leakKnownToQml(QQmlEngine& engine);

// A pool task that allocates a block and lets go of its only pointer.
QFuture<NoResult> leakOnPool(QThreadPool& pool);

// Allocates a block at each request it sees and lets go of its only pointer, on the thread the
// engine calls it on.
class LeakingInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    int requests() const { return m_requests.load(); }

private:
    std::atomic<int> m_requests{0};
};

}  // namespace korvel::ecs::canary
