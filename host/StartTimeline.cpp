#include "StartTimeline.h"

#include <algorithm>
#include <ctime>
#include <unistd.h>

#include <QFile>
#include <QStringList>

namespace host {

namespace {

// Milliseconds since this process started: its start time in /proc/self/stat is in clock ticks
// after boot, on the clock CLOCK_BOOTTIME reads. Zero when either cannot be read.
qint64 sinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name in brackets may hold blanks: the fields are counted after it.
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    // Field 22 of the whole line, the 20th after the name.
    constexpr int kStartTime = 22 - 3;
    bool ok = false;
    const qint64 ticks = fields.value(kStartTime).toLongLong(&ok);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!ok || perSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return 0;
    const qint64 started = ticks * 1000 / perSecond;
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return std::max<qint64>(0, nowMs - started);
}

}  // namespace

StartTimeline::StartTimeline() : m_sinceLaunch(sinceProcessStart())
{
    m_clock.start();
}

bool StartTimeline::mark(const QString& moment)
{
    const qint64 ms = m_sinceLaunch + m_clock.elapsed();
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [name, at] : m_moments) {
        if (name == moment)
            return false;
    }
    m_moments.emplace_back(moment, ms);
    return true;
}

std::optional<qint64> StartTimeline::at(const QString& moment) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [name, ms] : m_moments) {
        if (name == moment)
            return ms;
    }
    return std::nullopt;
}

QString StartTimeline::sinceLaunch(const QString& moment) const
{
    return QStringLiteral("%1 s after launch").arg(double(at(moment).value_or(0)) / 1000.0, 0, 'f', 1);
}

QJsonObject StartTimeline::section() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QJsonObject section;
    for (const auto& [name, ms] : m_moments)
        section.insert(name, ms);
    return section;
}

void FirstFix::played(const QGeoCoordinate& position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Once shown, or a log that never shows: no more to keep.
    if (!m_shown && position.isValid() && m_played.size() < 10000)
        m_played.push_back(position);
}

bool FirstFix::shownAt(const QGeoCoordinate& position)
{
    // Further than a ship's antenna lies from its reference point.
    constexpr double kOffsetM = 30.0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_shown || !position.isValid())
        return m_shown;
    m_shown = std::any_of(m_played.begin(), m_played.end(),
                          [&](const QGeoCoordinate& played) { return played.distanceTo(position) < kOffsetM; });
    if (m_shown)
        m_played.clear();
    return m_shown;
}

}  // namespace host
