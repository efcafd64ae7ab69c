#pragma once
// A timer on the test's (GUI) thread that should fire every interval: the longest gap between
// two of its ticks shows how long the thread was held up, e.g. by a call that waits for a
// service that hangs. The thread's own account from the kernel splits each gap into the time it
// ran, the time it waited for a processor and the time it slept: only the last is a wait for
// something else (an answer, a lock, another thread). A slow machine or the thread checker
// stretch the first two.
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <unistd.h>

#include <algorithm>

namespace testsupport {

class GuiThreadProbe
{
public:
    explicit GuiThreadProbe(int intervalMs = 100) : m_intervalMs(intervalMs), m_thread(gettid())
    {
        m_timer.setInterval(intervalMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            const qint64 gap = now - m_lastMs;
            m_worstGapMs = std::max(m_worstGapMs, gap);
            const Account account = readAccount();
            // Unread, the whole gap counts as slept.
            const qint64 busyMs =
                account.read && m_account.read ? (account.busyNs() - m_account.busyNs()) / 1000000 : 0;
            m_worstSleptMs = std::max(m_worstSleptMs, gap - busyMs);
            m_account = account;
            m_lastMs = now;
            ++m_ticks;
        });
    }
    void start()
    {
        m_clock.start();
        m_lastMs = 0;
        m_worstGapMs = 0;
        m_worstSleptMs = 0;
        m_ticks = 0;
        m_account = readAccount();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    // How much later than due the latest of the ticks so far came.
    qint64 worstLatenessMs() const { return std::max<qint64>(0, m_worstGapMs - m_intervalMs); }
    // How much longer than the interval the thread slept between two ticks: held by a wait, not
    // by its own work or a busy processor.
    qint64 worstHeldMs() const { return std::max<qint64>(0, m_worstSleptMs - m_intervalMs); }
    int ticks() const { return m_ticks; }

private:
    // /proc/self/task/<tid>/schedstat: nanoseconds on a processor, nanoseconds waiting for one.
    struct Account
    {
        bool read = false;
        qint64 runNs = 0;
        qint64 waitNs = 0;
        qint64 busyNs() const { return runNs + waitNs; }
    };
    Account readAccount() const
    {
        QFile file(QStringLiteral("/proc/self/task/%1/schedstat").arg(m_thread));
        Account account;
        if (!file.open(QIODevice::ReadOnly))
            return account;
        const QList<QByteArray> fields = file.readAll().split(' ');
        if (fields.size() < 2)
            return account;
        account.runNs = fields[0].toLongLong(&account.read);
        bool waitRead = false;
        account.waitNs = fields[1].toLongLong(&waitRead);
        account.read = account.read && waitRead;
        return account;
    }

    const int m_intervalMs;
    const pid_t m_thread;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    qint64 m_worstGapMs = 0;
    qint64 m_worstSleptMs = 0;
    Account m_account;
    int m_ticks = 0;
};

}  // namespace testsupport
