#pragma once
// What a host logbook records by itself: subscribed to the dispatcher, it keeps every sentence
// that arrives (a raw-sentence record each) and, at most once a second, the own ship's track
// with the latest course, speeds, heading, rate of turn, depth and HDOP seen.
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "korvel/event_dispatch/IEventDispatcher.h"
#include "korvel/logbook/LogRecords.h"
#include "korvel/sensors/SensorData.h"

namespace sim {

class FakeLogBook;
class FakeSensorManager;

class LogbookRecorder : public korvel::event_dispatch::IEventHandler,
                        public std::enable_shared_from_this<LogbookRecorder>
{
public:
    using Clock = std::function<int64_t()>;  // ms since the epoch

    // Sensor names, priorities and active flags come from the sensor manager's configurations.
    LogbookRecorder(std::weak_ptr<FakeLogBook> logBook, std::weak_ptr<FakeSensorManager> sensors);

    // Subscribes to the dispatcher (call once the recorder is held by a shared pointer).
    void subscribe(const std::shared_ptr<korvel::event_dispatch::IEventDispatcher>& dispatcher);
    // Record times come from this clock at receipt, not from the sentences.
    void setClock(Clock clock);

    void onEvent(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload) override;
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override
    {
        return {};
    }
    bool isEventAcceptable(int id) const override;

    // The standard offset of the zone at `ms`, in minutes.
    static int32_t standardOffsetMinutes(int64_t ms);

private:
    void take(const korvel::sensors::SensorDataEvent& event);

    std::weak_ptr<FakeLogBook> m_logBook;
    std::weak_ptr<FakeSensorManager> m_sensors;
    std::mutex m_mutex;
    Clock m_clock;
    LogRecordTrack m_latest;  // the values seen since the start
    int64_t m_lastTrackSecond = INT64_MIN;
    std::string m_lastSentence;  // several events of one sentence are one record
    int64_t m_lastSentenceReceived = -1;
};

}  // namespace sim
