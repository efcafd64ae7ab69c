#pragma once
// What the host process costs while it runs: CPU seconds and resident memory sampled at a fixed
// interval from the start of the NMEA play, and each thread's CPU at the end. The run report's
// "process" section; the CPU of a fixed window of a played log is the difference of two samples.
#include <atomic>
#include <map>
#include <memory>

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>

class QQuickWindow;

namespace host {

class ProcessLoad : public QObject
{
    Q_OBJECT
public:
    explicit ProcessLoad(int intervalMs, QObject* parent = nullptr);

    // Frames the window shows from now on are counted in the samples.
    void countFrames(QQuickWindow* window);
    // Takes the first sample (second 0) and samples on each interval from then on.
    void start();
    // The last sample and each thread's CPU, while the module still runs (its threads end with it).
    void finish();
    // {"intervalSeconds", "samples": [{"seconds", "cpuSeconds", "rssKb", "heapKb", "frames",
    // "threadCpuSeconds": {name: seconds}}] (the last one taken at finish; frames swapped and each
    // thread's CPU so far, threads of one name summed), "threads": [{"name", "cpuSeconds"}] (the
    // whole run's, most first)}.
    QJsonObject section() const;

private:
    struct Sample
    {
        double seconds = 0.0;
        double cpuSeconds = 0.0;
        qint64 rssKb = 0;
        qint64 heapKb = 0;
        int frames = 0;
        std::map<QString, double> threads;
    };
    void sample();

    QTimer m_timer;
    qint64 m_startMs = 0;
    QVector<Sample> m_samples;
    QJsonArray m_threads;
    std::shared_ptr<std::atomic<int>> m_frames = std::make_shared<std::atomic<int>>(0);
    QPointer<QQuickWindow> m_window;
};

// CPU seconds (user and system) of the whole process and resident memory in KiB, from /proc;
// the bytes malloc has handed out and not had back, in KiB (resident memory less what the
// allocator keeps for reuse, the code and the graphics buffers).
double processCpuSeconds();
qint64 residentKb();
qint64 heapKb();

}  // namespace host
