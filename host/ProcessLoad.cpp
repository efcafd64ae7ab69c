/*
 * Samples the process's CPU time, memory and shown frames on a timer and turns the samples into
 * JSON. start() drops earlier samples and takes the first, the timer adds more, and finish() takes
 * the last and ranks the threads from it. section() only reads what these have stored. CPU times
 * and frames are running totals that start() does not reset, so the first sample need not be zero.
 */
#include "ProcessLoad.h"

#include <functional>
#include <map>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QQuickWindow>

#include <malloc.h>
#include <unistd.h>

namespace host {

namespace {

// utime and stime of a /proc stat line, in seconds; its name through `name`.
double statCpuSeconds(const QString& path, QString* name = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    const QByteArray line = file.readAll();
    // The name is in parentheses and may hold spaces: the fields follow the last ')'.
    const int open = line.indexOf('(');
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return 0.0;
    if (name)
        *name = QString::fromUtf8(line.mid(open + 1, close - open - 1));
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 3 of the line (state) is the first here: utime and stime are fields 14 and 15.
    if (fields.size() < 13)
        return 0.0;
    static const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    // With 100 ticks a second, a utime of 250 and an stime of 50 give 3.0 seconds.
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

// CPU seconds of each thread of this process, threads of one name summed.
std::map<QString, double> threadCpuSeconds()
{
    std::map<QString, double> byName;
    // Lists only threads alive now: the CPU of one that has ended is missing here but still
    // counted in processCpuSeconds().
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : tasks) {
        QString name;
        const double cpu = statCpuSeconds(QStringLiteral("/proc/self/task/%1/stat").arg(tid), &name);
        byName[name] += cpu;
    }
    return byName;
}

}  // namespace

double processCpuSeconds()
{
    return statCpuSeconds(QStringLiteral("/proc/self/stat"));
}

qint64 heapKb()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qint64>((info.uordblks + info.hblkhd) / 1024);
}

qint64 residentKb()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    // The second field counts resident pages: 25600 pages of 4096 bytes make 102400 KiB.
    return fields[1].toLongLong() * sysconf(_SC_PAGESIZE) / 1024;
}

ProcessLoad::ProcessLoad(int intervalMs, QObject* parent) : QObject(parent)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &ProcessLoad::sample);
}

void ProcessLoad::countFrames(QQuickWindow* window)
{
    if (!window || m_window == window)
        return;
    // The lambda runs directly on the emitting thread, so it touches nothing but the atomic
    // counter, which it co-owns and which thus outlives this object if the window does.
    m_window = window;
    // frameSwapped comes from the render thread.
    connect(
        window, &QQuickWindow::frameSwapped, window, [frames = m_frames] { ++*frames; }, Qt::DirectConnection);
}

void ProcessLoad::start()
{
    m_startMs = QDateTime::currentMSecsSinceEpoch();
    m_samples.clear();
    sample();
    m_timer.start();
}

void ProcessLoad::sample()
{
    // The values stand in the order of Sample's fields. The time is measured, not counted in
    // intervals, since a busy event loop delays the timer.
    m_samples.push_back({(QDateTime::currentMSecsSinceEpoch() - m_startMs) / 1000.0, processCpuSeconds(), residentKb(),
                         heapKb(), *m_frames, threadCpuSeconds()});
}

void ProcessLoad::finish()
{
    // An active timer marks a run in progress: without start(), or on a second call, nothing
    // changes.
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    sample();
    // A multimap keeps names with equal CPU time, where a map keyed by the time would drop all but
    // one.
    std::multimap<double, QString, std::greater<double>> ordered;
    for (const auto& [name, cpu] : m_samples.back().threads)
        ordered.emplace(cpu, name);
    m_threads = QJsonArray();
    for (const auto& [cpu, name] : ordered)
        m_threads.append(QJsonObject{{"name", name}, {"cpuSeconds", cpu}});
}

QJsonObject ProcessLoad::section() const
{
    QJsonArray samples;
    for (const Sample& s : m_samples) {
        QJsonObject threads;
        for (const auto& [name, cpu] : s.threads)
            threads.insert(name, cpu);
        samples.append(QJsonObject{{"seconds", s.seconds},
                                   {"cpuSeconds", s.cpuSeconds},
                                   {"rssKb", s.rssKb},
                                   {"heapKb", s.heapKb},
                                   {"frames", s.frames},
                                   {"threadCpuSeconds", threads}});
    }
    // "threads" stays empty until finish(). It is an array because a QJsonObject sorts by key and
    // would lose the ranking.
    return {{"intervalSeconds", m_timer.interval() / 1000.0}, {"samples", samples}, {"threads", m_threads}};
}

}  // namespace host
