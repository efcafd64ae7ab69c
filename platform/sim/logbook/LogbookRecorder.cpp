/*
 * Turns sensor events into log book records. onEvent passes matching payloads to take, which works
 * in two stages: under the mutex it reads the clock, filters out a repeated sentence and folds the
 * reading into m_latest; then, with the mutex released, it hands the finished records to the log
 * book. Valid position events trigger the track, while the other readings only refresh what the
 * next track record will carry.
 */
#include "logbook/LogbookRecorder.h"

#include <cmath>

#include <QDateTime>
#include <QTimeZone>

#include "FakeLogBook.h"
#include "FakeSensorManager.h"
#include "korvel/event_dispatch/Events.h"

namespace sim {

using namespace korvel::sensors;

namespace {

// One nautical mile is 1852 m, so 10 knots become about 5.14 m/s.
constexpr double kMetresPerSecondPerKnot = 1852.0 / 3600.0;

}  // namespace

LogbookRecorder::LogbookRecorder(std::weak_ptr<FakeLogBook> logBook, std::weak_ptr<FakeSensorManager> sensors)
    : m_logBook(std::move(logBook)), m_sensors(std::move(sensors)), m_clock([] { return nowMs(); })
{
}

void LogbookRecorder::subscribe(const std::shared_ptr<korvel::event_dispatch::IEventDispatcher>& dispatcher)
{
    // weak_from_this() is empty until a shared pointer owns the recorder, so this cannot move into
    // the constructor.
    if (dispatcher)
        dispatcher->subscribe(weak_from_this(), 0);
}

void LogbookRecorder::setClock(Clock clock)
{
    // take calls the clock under the same mutex, so it cannot be replaced in the middle of a call.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

bool LogbookRecorder::isEventAcceptable(int id) const
{
    return id == static_cast<int>(Events::SensorData);
}

int32_t LogbookRecorder::standardOffsetMinutes(int64_t ms)
{
    // Qt gives seconds without daylight saving: a UTC+1 zone yields 3600 / 60 = 60 in summer too.
    return QTimeZone::systemTimeZone().standardTimeOffset(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)) / 60;
}

void LogbookRecorder::onEvent(int id, const korvel::event_dispatch::EventIdentity&, const std::any& payload)
{
    if (!isEventAcceptable(id))
        return;
    // The pointer form of any_cast yields null for another payload type instead of throwing.
    if (const auto* event = std::any_cast<SensorDataEvent>(&payload))
        take(*event);
}

void LogbookRecorder::take(const SensorDataEvent& event)
{
    const auto logBook = m_logBook.lock();
    if (!logBook || !event.data)
        return;
    const SensorData& data = *event.data;
    std::optional<LogRecordRawSensorData> raw;
    std::optional<LogRecordTrack> track;
    std::optional<std::pair<double, double>> at;  // where the alarms are written from now on
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int64_t now = m_clock();
        // Text and receipt time must both match to count as a repeat, so an unchanged sentence
        // received later is a new record. A repeat still reaches the switch below, since its event
        // may carry another data type.
        if (!data.sentence.empty() && !(data.sentence == m_lastSentence && data.receivedMs == m_lastSentenceReceived)) {
            m_lastSentence = data.sentence;
            m_lastSentenceReceived = data.receivedMs;
            raw.emplace();
            raw->time = now;
            raw->utcOffset = standardOffsetMinutes(now);
            raw->sensorId = event.source;
            raw->dataType = static_cast<int32_t>(event.dataType);
            raw->content = data.sentence;
            if (const auto sensors = m_sensors.lock()) {
                for (const auto& config : sensors->configs()) {
                    if (config.id == event.source) {
                        raw->sensorName = config.name;
                        raw->sensorPriority = config.priority;
                        raw->sensorActive = config.active;
                        break;
                    }
                }
            }
        }
        switch (event.dataType) {
        case SensorDatatype::GnssCogSog:
            // An invalid reading keeps the old values, while a valid one clears whichever of the
            // two is not finite.
            if (const auto* v = dynamic_cast<const GnssCogSog*>(&data); v && v->valid) {
                m_latest.cog = std::isfinite(v->cog) ? std::optional<double>(v->cog) : std::nullopt;
                m_latest.sog =
                    std::isfinite(v->sog) ? std::optional<double>(v->sog * kMetresPerSecondPerKnot) : std::nullopt;
            }
            break;
        case SensorDatatype::Stw:
            if (const auto* v = dynamic_cast<const SpeedTroughWater*>(&data); v && v->valid)
                m_latest.stw = v->speed * kMetresPerSecondPerKnot;
            break;
        case SensorDatatype::CompassHeading:
            // A NaN heading fails the comparison and is dropped too; exactly 360 is accepted.
            if (const auto* v = dynamic_cast<const CompassHeading*>(&data); v && v->isValid() && v->heading <= 360.0)
                m_latest.hdg = v->heading;
            break;
        case SensorDatatype::Rot:
            if (const auto* v = dynamic_cast<const RateOfTurn*>(&data))
                m_latest.rot = v->rot;
            break;
        case SensorDatatype::EchoDepth:
            if (const auto* v = dynamic_cast<const EchoDepth*>(&data))
                m_latest.depth = v->depth;
            break;
        case SensorDatatype::GnssHdop:
            if (const auto* v = dynamic_cast<const GnssHdop*>(&data))
                m_latest.hdop = v->hdop;
            break;
        case SensorDatatype::GnssLatLon:
            if (const auto* v = dynamic_cast<const GnssLatLon*>(&data); v && v->isValid()) {
                m_latest.lat = v->latitude;
                m_latest.lon = v->longitude;
                m_latest.modeIndicator = static_cast<int32_t>(v->modeIndicator);
                at.emplace(v->latitude, v->longitude);
                // Whole clock seconds are compared, not elapsed time: 12999 ms and 13000 ms fall
                // in seconds 12 and 13, so both give a track record.
                const int64_t second = now / 1000;
                if (second != m_lastTrackSecond) {
                    m_lastTrackSecond = second;
                    track = m_latest;
                    track->time = now;
                    track->utcOffset = standardOffsetMinutes(now);
                }
            }
            break;
        default: break;
        }
    }
    // Runs for each valid position, even when no track record is due, and before the records are
    // added.
    if (at)
        logBook->setShipPosition(at->first, at->second);
    if (raw)
        logBook->seed(std::vector<LogRecordRawSensorData>{*raw});
    if (track)
        logBook->seed(std::vector<LogRecordTrack>{*track});
}

}  // namespace sim
