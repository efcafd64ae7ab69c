#pragma once
// Plays an NMEA 0183 log (a file, or standard input) into host events 14, at the log's own
// pace (its RMC/ZDA time stamps) or faster by a factor. Runs on the thread that owns it,
// driven by a Qt timer.
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include "HostEventSink.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "korvel/logger/ILogger.h"
#include "nmea/NmeaDecoder.h"

class QSocketNotifier;

namespace sim {

class NmeaFeeder : public QObject
{
    Q_OBJECT
public:
    // Events go to the dispatcher's postEvent, or to the given sink.
    explicit NmeaFeeder(std::weak_ptr<korvel::event_dispatch::IEventDispatcher> dispatcher, QObject* parent = nullptr);
    explicit NmeaFeeder(HostEventSink sink, QObject* parent = nullptr);
    ~NmeaFeeder() override;

    // Skipped lines are logged here at severity 3 (else through qWarning).
    void setLogger(std::weak_ptr<korvel::logger::ILogger> logger);
    void setSources(const NmeaSources& sources);
    // Monotonic milliseconds; for tests.
    void setClock(std::function<qint64()> clock);
    // Asked once per decoded sentence and source before its events are posted: false keeps that
    // source's events back (the sensor manager's switched-off sensor).
    using SourceGate = std::function<bool(const std::string& source, const std::string& sentence)>;
    void setSourceGate(SourceGate gate);

    // `path` "-" reads standard input; a FIFO or a device is read as a stream until its
    // writer ends. `speed` > 0: 1 = the log's own pace. False when the file cannot be opened or
    // the speed is not a positive number.
    bool start(const QString& path, double speed = 1.0);
    // Reads an open descriptor (a pipe, a terminal) until its end; the caller keeps it open.
    bool startDescriptor(int fd, double speed = 1.0);
    void stop();

    bool isRunning() const { return m_running; }
    const NmeaStats& stats() const { return m_decoder.stats(); }
    // Sentences whose events were posted (a decoded sentence waiting for its time is not yet).
    size_t played() const { return m_played; }
    // The log's time now: the last time stamp played plus the time since, at the play's speed;
    // nothing before the first time stamp. Any thread.
    std::optional<int64_t> logTimeMs() const;

signals:
    void finished();

private:
    // A line of input, or the mark of one too long to be a sentence (its text is dropped).
    struct Line
    {
        std::string text;
        bool tooLong = false;
    };

    bool begin(double speed);
    void step();
    void readDescriptor();
    void splitLines(const char* data, size_t size);
    bool nextLine(Line& line);
    bool nextFileLine(Line& line);
    void post(NmeaDecoder::Result& result);
    // To the logger, else to Qt's warning or info output.
    void report(korvel::logger::LogSeverity severity, const std::string& text);
    // A skipped or doubtful line: the first of an interval is told alone, the others are
    // counted by reason and told together when the interval is over.
    void warn(const std::string& line, const std::string& reason);
    void flushWarnings(qint64 now, bool force);
    void finish();

    HostEventSink m_sink;
    std::weak_ptr<korvel::logger::ILogger> m_logger;
    std::function<qint64()> m_clock;
    SourceGate m_gate;
    QElapsedTimer m_elapsed;
    NmeaDecoder m_decoder;
    QTimer m_timer;

    QFile m_file;
    QSocketNotifier* m_notifier = nullptr;
    int m_fd = -1;
    bool m_ownsFd = false;  // a FIFO or device opened here, closed at the end
    std::string m_partial;
    bool m_dropping = false;  // inside a line that is too long, up to its end
    std::deque<Line> m_lines;
    bool m_inputEnded = false;

    // Warnings of the current interval beyond its first, by reason.
    qint64 m_warnedAt = 0;
    bool m_warnedYet = false;
    std::map<std::string, size_t> m_quietWarnings;

    double m_speed = 1.0;
    // The last time stamp played, when, and at what speed: read from other threads.
    mutable std::mutex m_logTimeMutex;
    double m_pace = 1.0;
    std::optional<int64_t> m_lastLogMs;
    qint64 m_lastLogAt = 0;
    bool m_running = false;
    size_t m_played = 0;
    // A decoded line waiting for its time.
    std::optional<NmeaDecoder::Result> m_held;
    qint64 m_heldDue = 0;
    // Pace anchor: the first time stamp and the clock when it was played.
    std::optional<int64_t> m_anchorLog;
    qint64 m_anchorClock = 0;
};

}  // namespace sim
