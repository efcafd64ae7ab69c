#pragma once
// What the host process costs while it runs: CPU seconds and resident memory sampled at a fixed
// interval from the start of the NMEA play, and each thread's CPU at the end. The run report's
// "process" section; the CPU of a fixed window of a played log is the difference of two samples.
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QVector>

namespace host {

class ProcessLoad : public QObject
{
    Q_OBJECT
public:
    explicit ProcessLoad(int intervalMs, QObject* parent = nullptr);

    // Takes the first sample (second 0) and samples on each interval from then on.
    void start();
    // The last sample and each thread's CPU, while the module still runs (its threads end with it).
    void finish();
    // {"intervalSeconds", "samples": [{"seconds", "cpuSeconds", "rssKb", "heapKb"}] (the last one taken at
    // finish), "threads": [{"name", "cpuSeconds"}] (the whole run's, threads of one name summed,
    // most first)}.
    QJsonObject section() const;

private:
    struct Sample
    {
        double seconds = 0.0;
        double cpuSeconds = 0.0;
        qint64 rssKb = 0;
        qint64 heapKb = 0;
    };
    void sample();

    QTimer m_timer;
    qint64 m_startMs = 0;
    QVector<Sample> m_samples;
    QJsonArray m_threads;
};

// CPU seconds (user and system) of the whole process and resident memory in KiB, from /proc;
// the bytes malloc has handed out and not had back, in KiB (resident memory less what the
// allocator keeps for reuse, the code and the graphics buffers).
double processCpuSeconds();
qint64 residentKb();
qint64 heapKb();

}  // namespace host
