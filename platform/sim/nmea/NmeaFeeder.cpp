/*
 * Turns a log into paced host events: a file is read line by line on demand, a descriptor is read
 * when its notifier fires and its lines wait in a queue. Both feed one timer-driven step, which
 * decodes a line, holds it back if its time stamp is not yet due, and then posts its events. While
 * a line is held nothing further is read, so events leave in log order. Each start first stops the
 * previous play. The end of input flushes the pending warnings, stops the play and emits finished.
 */
#include "nmea/NmeaFeeder.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSocketNotifier>

#include "korvel/event_dispatch/Events.h"

namespace sim {

namespace {
constexpr int kLinesPerStep = 200;  // then yield to the event loop
constexpr size_t kMaxBufferedLines = 5000;  // stop reading a pipe beyond this
constexpr int64_t kMaxGapMs = 60000;  // a longer jump (or a step back) re-anchors the pace
constexpr qint64 kWarningIntervalMs = 10000;  // at most one line per interval, then a summary
const char* const kTooLong = "line too long";
}  // namespace

NmeaFeeder::NmeaFeeder(std::weak_ptr<korvel::event_dispatch::IEventDispatcher> dispatcher, QObject* parent)
    : NmeaFeeder(postThrough(std::move(dispatcher)), parent)
{
}

NmeaFeeder::NmeaFeeder(HostEventSink sink, QObject* parent) : QObject(parent), m_sink(std::move(sink))
{
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NmeaFeeder::step);
}

// An opened FIFO or device is a bare descriptor that no member closes by itself, so stop does it.
// finished is not emitted here.
NmeaFeeder::~NmeaFeeder()
{
    stop();
}

void NmeaFeeder::setLogger(std::weak_ptr<korvel::logger::ILogger> logger)
{
    m_logger = std::move(logger);
}

// The whole decoder is replaced: its counts start again at zero, and known fixes and half-gathered
// AIS texts are gone.
void NmeaFeeder::setSources(const NmeaSources& sources)
{
    m_decoder = NmeaDecoder(sources);
}

// The anchor, the due time and the warning interval are readings of the clock in use, so exchange
// it only while nothing plays. logTimeMs calls it on the asking thread.
void NmeaFeeder::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

void NmeaFeeder::setSourceGate(SourceGate gate)
{
    m_gate = std::move(gate);
}

// A play already running ends even when the new path or speed is refused. The speed test is
// written negated so that NaN fails it too.
bool NmeaFeeder::start(const QString& path, double speed)
{
    if (path == QLatin1String("-"))
        return startDescriptor(STDIN_FILENO, speed);
    stop();
    if (!(speed > 0.0) || !std::isfinite(speed))
        return false;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile() && !info.isDir()) {
        // A FIFO or a device has no end until its writer stops: read it as it comes.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            report(korvel::logger::Warning,
                   "NMEA log " + path.toStdString() + " cannot be opened: " + std::strerror(errno));
            return false;
        }
        if (!startDescriptor(fd, speed)) {
            ::close(fd);
            return false;
        }
        // Ownership is taken only after startDescriptor succeeded: its own stop clears the flag,
        // and on failure the descriptor is closed just above.
        m_ownsFd = true;
        return true;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        report(korvel::logger::Warning,
               "NMEA log " + path.toStdString() + " cannot be opened: " + m_file.errorString().toStdString());
        return false;
    }
    return begin(speed);
}

bool NmeaFeeder::startDescriptor(int fd, double speed)
{
    stop();
    if (!(speed > 0.0) || !std::isfinite(speed) || fd < 0)
        return false;
    m_fd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NmeaFeeder::readDescriptor);
    return begin(speed);
}

bool NmeaFeeder::begin(double speed)
{
    m_speed = speed;
    m_running = true;
    m_inputEnded = false;
    m_held.reset();
    m_anchorLog.reset();
    m_warnedYet = false;
    m_quietWarnings.clear();
    m_timer.start(0);
    return true;
}

// Drops queued and held lines unplayed. The notifier is switched off before its descriptor is
// closed, and deleted later because stop may run inside its signal. The decoder's counts and the
// last log time stay readable.
void NmeaFeeder::stop()
{
    m_timer.stop();
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_ownsFd)
        ::close(m_fd);
    m_ownsFd = false;
    m_fd = -1;
    m_file.close();
    m_lines.clear();
    m_partial.clear();
    m_dropping = false;
    m_held.reset();
    m_running = false;
}

// One read per notification, since a caller's descriptor may be a blocking one and a second read
// could stall the event loop.
void NmeaFeeder::readDescriptor()
{
    if (m_fd < 0)
        return;
    char buffer[4096];
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        // End of input: the last line may lack its line end.
        if (m_dropping)
            m_lines.push_back({{}, true});
        else if (!m_partial.empty())
            m_lines.push_back({std::move(m_partial)});
        m_partial.clear();
        m_dropping = false;
        m_inputEnded = true;
        m_notifier->setEnabled(false);
    } else {
        splitLines(buffer, size_t(n));
        if (m_lines.size() > kMaxBufferedLines)
            m_notifier->setEnabled(false);
    }
    // With a line held, the timer already waits for its due time and must not be cut short.
    if (m_running && !m_timer.isActive() && !m_held)
        m_timer.start(0);
}

void NmeaFeeder::splitLines(const char* data, size_t size)
{
    const char* const end = data + size;
    while (data < end) {
        const char* newline = static_cast<const char*>(std::memchr(data, '\n', size_t(end - data)));
        const char* stop = newline ? newline : end;
        // A line longer than any sentence is skipped whole: its tail is no sentence either.
        if (!m_dropping && m_partial.size() + size_t(stop - data) > kMaxNmeaLineLength + 1) {
            m_partial.clear();
            m_dropping = true;
        }
        if (!m_dropping)
            m_partial.append(data, size_t(stop - data));
        if (!newline)
            return;
        if (m_dropping)
            m_lines.push_back({{}, true});
        else
            m_lines.push_back({std::move(m_partial)});
        m_partial.clear();
        m_dropping = false;
        data = newline + 1;
    }
}

bool NmeaFeeder::nextFileLine(Line& line)
{
    if (m_file.atEnd()) {
        m_inputEnded = true;
        return false;
    }
    // One byte beyond the limit (and the line end) tells a line that is too long.
    QByteArray text = m_file.readLine(qint64(kMaxNmeaLineLength) + 3);
    if (text.size() > int(kMaxNmeaLineLength) + 1 && !text.endsWith('\n')) {
        // Reads on to the line end in pieces, so the tail is not taken for a line of its own.
        while (!m_file.atEnd() && !m_file.readLine(64 * 1024).endsWith('\n')) {}
        line = {{}, true};
        return true;
    }
    line = {text.toStdString()};
    return true;
}

bool NmeaFeeder::nextLine(Line& line)
{
    if (m_file.isOpen())
        return nextFileLine(line);
    if (m_lines.empty())
        return false;
    line = std::move(m_lines.front());
    m_lines.pop_front();
    // Reading resumes only below half the limit, so the notifier does not flip on and off around
    // it.
    if (m_notifier && !m_inputEnded && m_lines.size() < kMaxBufferedLines / 2)
        m_notifier->setEnabled(true);
    return true;
}

void NmeaFeeder::step()
{
    if (!m_running)
        return;
    for (int budget = kLinesPerStep; budget > 0; --budget) {
        const qint64 now = m_clock();
        if (m_held) {
            if (m_heldDue > now) {
                // Sleeps at most a second at a time, then compares the clock again.
                m_timer.start(int(std::min<qint64>(m_heldDue - now, 1000)));
                return;
            }
            post(*m_held);
            m_held.reset();
            continue;
        }
        flushWarnings(now, false);
        Line line;
        if (!nextLine(line)) {
            if (m_inputEnded)
                finish();
            return;  // a pipe: readDescriptor restarts the timer
        }
        auto result = line.tooLong ? m_decoder.refuse(kTooLong) : m_decoder.decode(line.text);
        const std::string number = std::to_string(m_decoder.stats().lines);
        if (result.outcome == NmeaDecoder::Outcome::Malformed) {
            warn("NMEA line " + number + " skipped (" + result.reason + ")", result.reason);
            continue;
        }
        if (result.badChecksum)
            warn("NMEA line " + number + " has a bad checksum", "bad checksum");
        if (result.logTimeMs) {
            const int64_t logTime = *result.logTimeMs;
            // The gap is counted in played time, less the time already passed: at speed 10 a
            // ten-minute hole waits 60 s, a longer one is skipped. A stamp behind the last one but
            // not behind the anchor is already due and plays at once.
            if (!m_anchorLog || logTime < *m_anchorLog ||
                (logTime - *m_anchorLog) / m_speed - (now - m_anchorClock) > kMaxGapMs) {
                m_anchorLog = logTime;
                m_anchorClock = now;
            }
            // At speed 2, a stamp 10000 ms after the anchor is due 5000 ms after the anchor's
            // clock reading.
            const qint64 due = m_anchorClock + qint64(std::llround((logTime - *m_anchorLog) / m_speed));
            if (due > now) {
                m_held = std::move(result);
                m_heldDue = due;
                continue;
            }
        }
        post(result);
    }
    m_timer.start(0);
}

std::optional<int64_t> NmeaFeeder::logTimeMs() const
{
    std::lock_guard<std::mutex> lock(m_logTimeMutex);
    if (!m_lastLogMs)
        return std::nullopt;
    // A stamp of 50000 played 300 ms ago at speed 2 gives 50600.
    return *m_lastLogMs + static_cast<int64_t>(std::llround(double(m_clock() - m_lastLogAt) * m_pace));
}

void NmeaFeeder::post(NmeaDecoder::Result& result)
{
    if (result.logTimeMs) {
        std::lock_guard<std::mutex> lock(m_logTimeMutex);
        m_lastLogAt = m_clock();
        m_lastLogMs = *result.logTimeMs;
        // A copy under the lock: m_speed changes at the next start, while other threads still
        // extrapolate from the old stamp.
        m_pace = m_speed;
    }
    if (!m_sink)
        return;
    if (!result.events.empty())
        ++m_played;
    std::map<std::string, bool> open;  // by source: the gate is asked once per sentence
    for (auto& event : result.events) {
        if (m_gate) {
            auto gate = open.find(event.source);
            if (gate == open.end())
                gate = open.emplace(event.source, m_gate(event.source, result.sentence)).first;
            if (!gate->second)
                continue;
        }
        // Stamped on posting, as a held event may have waited since it was decoded.
        event.time = korvel::sensors::nowMs();
        m_sink(static_cast<int>(Events::SensorData), event, korvel::event_dispatch::EventIdentity::empty());
    }
}

void NmeaFeeder::report(korvel::logger::LogSeverity severity, const std::string& text)
{
    if (const auto logger = m_logger.lock())
        logger->log(severity, text);
    else if (severity >= korvel::logger::Warning)
        qWarning("%s", text.c_str());
    else
        qInfo("%s", text.c_str());
}

void NmeaFeeder::warn(const std::string& line, const std::string& reason)
{
    const qint64 now = m_clock();
    // Closes an expired interval first, so that this line can open a new one and be told in full.
    flushWarnings(now, false);
    if (!m_warnedYet) {
        m_warnedYet = true;
        m_warnedAt = now;
        report(korvel::logger::Warning, line);
        return;
    }
    ++m_quietWarnings[reason];
}

// Nothing is told when the interval held only its first warning. Expiry is noticed when another
// line is read or warned about, not by a timer of its own; force ends the interval early.
void NmeaFeeder::flushWarnings(qint64 now, bool force)
{
    if (!m_warnedYet || (!force && now - m_warnedAt < kWarningIntervalMs))
        return;
    m_warnedYet = false;
    if (m_quietWarnings.empty())
        return;
    size_t total = 0;
    std::string reasons;
    for (const auto& [reason, count] : m_quietWarnings) {
        total += count;
        reasons += (reasons.empty() ? "" : ", ") + reason + " " + std::to_string(count);
    }
    m_quietWarnings.clear();
    report(korvel::logger::Warning, std::to_string(total) + (total == 1 ? " line" : " lines") +
                                        " skipped in the last " + std::to_string(kWarningIntervalMs / 1000) +
                                        " s: reasons " + reasons);
}

void NmeaFeeder::finish()
{
    flushWarnings(m_clock(), true);
    const auto& s = m_decoder.stats();
    const std::string summary = "NMEA log played: " + std::to_string(s.lines) + " lines, " + std::to_string(s.events) +
                                " events, " + std::to_string(s.malformed) + " skipped, " +
                                std::to_string(s.badChecksum) + " with a bad checksum";
    report(korvel::logger::Info, summary);
    stop();
    // Emitted last, so a slot may start the next play without stop tearing it down.
    emit finished();
}

}  // namespace sim
