#pragma once
// A timer on the test's (GUI) thread that should fire every interval: the longest gap between
// two of its ticks shows how long the thread was held up, e.g. by a call that waits for a
// service that hangs.
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace testsupport {

class GuiThreadProbe
{
public:
    explicit GuiThreadProbe(int intervalMs = 100) : m_intervalMs(intervalMs)
    {
        m_timer.setInterval(intervalMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_worstGapMs = std::max(m_worstGapMs, now - m_lastMs);
            m_lastMs = now;
            ++m_ticks;
        });
    }
    void start()
    {
        m_clock.start();
        m_lastMs = 0;
        m_worstGapMs = 0;
        m_ticks = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    // How much later than due the latest of the ticks so far came.
    qint64 worstLatenessMs() const { return std::max<qint64>(0, m_worstGapMs - m_intervalMs); }
    int ticks() const { return m_ticks; }

private:
    const int m_intervalMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    qint64 m_worstGapMs = 0;
    int m_ticks = 0;
};

}  // namespace testsupport
