/*
 * Makes one deliberate memory or arithmetic fault per entry point, in a queued call, a timer slot,
 * a pool task or a web engine callback instead of in the caller. The public methods of the object
 * only schedule work; the private function that runs later does the faulty step and sets m_reached
 * after it, so the flag tells that control came back. The leaks all let go of their pointer
 * through lastLost.
 */
#include "PlantedFaults.h"

#include <QQmlContext>

#include <climits>
#include <cstring>

namespace korvel::ecs::canary {

namespace {

struct LostOnPool
{
    char bytes[kLostOnPoolBytes];
};

struct LostOnEngineThread
{
    char bytes[kLostOnEngineThreadBytes];
};

// The last place a lost block's pointer was seen, cleared at once: the compiler cannot drop an
// allocation it publishes.
std::atomic<void*> lastLost{nullptr};

template<typename Block> Q_NEVER_INLINE void loseBlock()
{
    auto* block = new Block;
    std::memset(block->bytes, 0x5a, sizeof block->bytes);
    lastLost.store(block);
    lastLost.store(nullptr);
}

Q_NEVER_INLINE void loseBlockOnPool()
{
    loseBlock<LostOnPool>();
}

Q_NEVER_INLINE void loseBlockOnEngineThread()
{
    loseBlock<LostOnEngineThread>();
}

}  // namespace

// m_size is declared before m_cells, so its default of 4 is already set when the array is sized;
// the valid indexes are 0 to 3.
PlantedFaults::PlantedFaults() : m_cells(std::make_unique<int[]>(static_cast<size_t>(m_size))), m_largest(INT_MAX)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &PlantedFaults::writePastEnd);
}

PlantedFaults::~PlantedFaults() = default;

void PlantedFaults::overrunInTimerSlot()
{
    m_timer.start();
}

void PlantedFaults::overflowInQueuedCall()
{
    postTo(this, [this] { addPastLargest(); });
}

void PlantedFaults::readAfterFreeInQueuedCall()
{
    m_freed = new int[4]{};
    delete[] m_freed;
    postTo(this, [this] { readFreed(); });
}

Q_NEVER_INLINE void PlantedFaults::writePastEnd()
{
    m_cells[static_cast<size_t>(m_size)] = 42;
    m_reached = true;
}

Q_NEVER_INLINE void PlantedFaults::addPastLargest()
{
    m_sum = m_largest + 1;
    m_reached = true;
}

Q_NEVER_INLINE void PlantedFaults::readFreed()
{
    m_sum = m_freed[1];
    m_reached = true;
}

Q_NEVER_INLINE void leakKnownToQml(QQmlEngine& engine)
{
    auto* lost = new QObject;
    // With C++ ownership the QML engine does not delete the object, so its teardown cannot free
    // it.
    QQmlEngine::setObjectOwnership(lost, QQmlEngine::CppOwnership);
    engine.rootContext()->setContextProperty(QStringLiteral("lost"), lost);
    lastLost.store(lost);
    lastLost.store(nullptr);
}

QFuture<NoResult> leakOnPool(QThreadPool& pool)
{
    return runOnPool(pool, [] { loseBlockOnPool(); });
}

void LeakingInterceptor::interceptRequest(QWebEngineUrlRequestInfo&)
{
    loseBlockOnEngineThread();
    m_requests.fetch_add(1);
}

}  // namespace korvel::ecs::canary
