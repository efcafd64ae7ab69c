#include "nmea/NmeaFeeder.h"

#include <cerrno>
#include <cmath>
#include <unistd.h>

#include <QSocketNotifier>

#include "korvel/event_dispatch/Events.h"

namespace sim {

namespace {
constexpr int kLinesPerStep = 200;         // then yield to the event loop
constexpr size_t kMaxBufferedLines = 5000;  // stop reading a pipe beyond this
constexpr int64_t kMaxGapMs = 60000;        // a longer jump (or a step back) re-anchors the pace
}  // namespace

NmeaFeeder::NmeaFeeder(std::weak_ptr<korvel::event_dispatch::IEventDispatcher> dispatcher,
                       QObject* parent)
    : NmeaFeeder(postThrough(std::move(dispatcher)), parent)
{}

NmeaFeeder::NmeaFeeder(HostEventSink sink, QObject* parent)
    : QObject(parent), m_sink(std::move(sink))
{
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &NmeaFeeder::step);
}

NmeaFeeder::~NmeaFeeder()
{
    stop();
}

void NmeaFeeder::setLogger(std::weak_ptr<korvel::logger::ILogger> logger)
{
    m_logger = std::move(logger);
}

void NmeaFeeder::setSources(const NmeaSources& sources)
{
    m_decoder = NmeaDecoder(sources);
}

void NmeaFeeder::setClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

bool NmeaFeeder::start(const QString& path, double speed)
{
    if (path == QLatin1String("-"))
        return startDescriptor(STDIN_FILENO, speed);
    stop();
    if (!(speed > 0.0) || !std::isfinite(speed))
        return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        report(korvel::logger::Warning, "NMEA log " + path.toStdString() + " cannot be opened: " +
                                            m_file.errorString().toStdString());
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
    m_timer.start(0);
    return true;
}

void NmeaFeeder::stop()
{
    m_timer.stop();
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    m_fd = -1;
    m_file.close();
    m_lines.clear();
    m_partial.clear();
    m_held.reset();
    m_running = false;
}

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
        if (!m_partial.empty())
            m_lines.push_back(std::move(m_partial));
        m_partial.clear();
        m_inputEnded = true;
        m_notifier->setEnabled(false);
    } else {
        m_partial.append(buffer, size_t(n));
        size_t start = 0;
        for (size_t end; (end = m_partial.find('\n', start)) != std::string::npos; start = end + 1)
            m_lines.push_back(m_partial.substr(start, end - start));
        m_partial.erase(0, start);
        // A line end never arriving is garbage, not a reason to grow without bound.
        if (m_partial.size() > 4096) {
            m_lines.push_back(std::move(m_partial));
            m_partial.clear();
        }
        if (m_lines.size() > kMaxBufferedLines)
            m_notifier->setEnabled(false);
    }
    if (m_running && !m_timer.isActive() && !m_held)
        m_timer.start(0);
}

bool NmeaFeeder::nextLine(std::string& line)
{
    if (m_file.isOpen()) {
        if (m_file.atEnd()) {
            m_inputEnded = true;
            return false;
        }
        line = m_file.readLine(4096).toStdString();
        return true;
    }
    if (m_lines.empty())
        return false;
    line = std::move(m_lines.front());
    m_lines.pop_front();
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
                m_timer.start(int(std::min<qint64>(m_heldDue - now, 1000)));
                return;
            }
            post(*m_held);
            m_held.reset();
            continue;
        }
        std::string line;
        if (!nextLine(line)) {
            if (m_inputEnded)
                finish();
            return;  // a pipe: readDescriptor restarts the timer
        }
        auto result = m_decoder.decode(line);
        if (result.outcome == NmeaDecoder::Outcome::Malformed) {
            report(korvel::logger::Warning, "NMEA line " + std::to_string(m_decoder.stats().lines) +
                                                " skipped (" + result.reason + ")");
            continue;
        }
        if (result.badChecksum)
            report(korvel::logger::Warning,
                   "NMEA line " + std::to_string(m_decoder.stats().lines) + " has a bad checksum");
        if (result.logTimeMs) {
            const int64_t logTime = *result.logTimeMs;
            if (!m_anchorLog || logTime < *m_anchorLog ||
                (logTime - *m_anchorLog) / m_speed - (now - m_anchorClock) > kMaxGapMs) {
                m_anchorLog = logTime;
                m_anchorClock = now;
            }
            const qint64 due =
                m_anchorClock + qint64(std::llround((logTime - *m_anchorLog) / m_speed));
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

void NmeaFeeder::post(NmeaDecoder::Result& result)
{
    if (!m_sink)
        return;
    if (!result.events.empty())
        ++m_played;
    for (auto& event : result.events) {
        event.time = korvel::sensors::nowMs();
        m_sink(static_cast<int>(Events::SensorData), event,
               korvel::event_dispatch::EventIdentity::empty());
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

void NmeaFeeder::finish()
{
    const auto& s = m_decoder.stats();
    const std::string summary = "NMEA log played: " + std::to_string(s.lines) + " lines, " +
                                std::to_string(s.events) + " events, " +
                                std::to_string(s.malformed) + " skipped, " +
                                std::to_string(s.badChecksum) + " with a bad checksum";
    report(korvel::logger::Info, summary);
    stop();
    emit finished();
}

}  // namespace sim
