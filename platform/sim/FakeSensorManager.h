#pragma once
#include <chrono>
#include <climits>
#include <condition_variable>
#include <optional>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HostEventSink.h"
#include <QString>
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "korvel/sensors/ISensorManager.h"

namespace sim {

class StationBus;

// The host sensor manager stand-in: configurations in memory with scripted refusals, a write
// journal whose outcomes are posted as event 18 on request, manual/drift/correction storage,
// and a trace driver that calls registered callbacks from its own thread.
class FakeSensorManager : public korvel::sensors::ISensorManager
{
public:
    struct Call
    {
        std::string operation;
        std::string arguments;
        std::thread::id thread;
    };

    struct Write
    {
        uint64_t messageNumber = 0;  // 0 = refused
        std::string sensorId;
        std::string data;
        std::map<korvel::sensors::WriteOption, std::any> options;  // empty for writeSentence
        bool withOptions = false;
    };

    FakeSensorManager();
    ~FakeSensorManager() override;

    InterfaceInfo interfaceInfo() const override;

    // --- ISensorManager
    void getSensorConfigs(std::vector<korvel::sensors::SensorConfig>& configs) override;
    bool changeSensor(const korvel::sensors::SensorConfig& config) override;
    bool addSensor(korvel::sensors::SensorType type, const std::string& name) override;
    bool removeSensor(const std::string& id) override;
    void getAvailableDeviceTypes(std::vector<korvel::sensors::SensorType>& types) override;
    bool isPortConnected(const std::string& connectionId) override;

    std::set<std::string> getSupportedSentences(korvel::sensors::SensorType type) override;
    std::vector<std::string> getSerialPorts() override;
    std::map<int, korvel::sensors::Endpoint> getTransmissionGroupEndpoints() override;
    korvel::sensors::Endpoint getDefaultEndpoint(korvel::sensors::SensorType type) override;
    std::vector<std::string> getAvailablePorts(korvel::sensors::SensorType type) override;
    std::map<int, std::string> getAvailablePortTypes(korvel::sensors::SensorType type) override;
    std::vector<std::pair<std::string, std::string>> getNetworkInterfaces() override;
    void setNetworkInterfaces(const std::vector<std::pair<std::string, std::string>>& interfaces) override;

    std::string getSfi() override;
    void setSfi(const std::string& sfi) override;
    std::vector<std::string> getTalkers() override;
    std::string getSensorName(const std::string& id) override;
    std::string getActiveSensorId(korvel::sensors::SensorType type, korvel::sensors::SensorDatatype dataType) override;

    uint64_t writeSentence(const std::string& sensorId, const std::string& sentence) override;
    uint64_t writeWithOptions(const std::string& sensorId, const std::string& data,
                              const std::map<korvel::sensors::WriteOption, std::any>& options) override;

    void setManualPosition(const korvel::sensors::ManualPosition& position) override;
    korvel::sensors::ManualPosition getManualPosition() override;
    void setManualHeading(const korvel::sensors::ManualValue& value) override;
    korvel::sensors::ManualValue getManualHeading() override;
    void setManualStw(const korvel::sensors::ManualValue& value) override;
    korvel::sensors::ManualValue getManualStw() override;
    void setDrift(const korvel::sensors::DriftSettings& drift) override;
    korvel::sensors::DriftSettings getDrift() override;
    int getDriftTimer() override;
    bool isDeadReckoning() override;
    void setPositionCorrection(double latitude, double longitude) override;
    std::pair<double, double> getPositionCorrection() override;
    void setHeadingCorrection(double degrees) override;
    double getHeadingCorrection() override;
    void setSpeedCorrection(double knots) override;
    double getSpeedCorrection() override;

    void startTrace(const std::string& sensorId,
                    std::shared_ptr<korvel::sensors::ISensorTraceCallback> callback) override;
    void stopTrace(const std::string& sensorId,
                   std::shared_ptr<korvel::sensors::ISensorTraceCallback> callback) override;

    // --- Test controls
    void setConfigs(std::vector<korvel::sensors::SensorConfig> configs);
    std::vector<korvel::sensors::SensorConfig> configs() const;
    // The operation (e.g. "changeSensor", "addSensor", "removeSensor") fails for `key` (the
    // sensor id, or the name for addSensor); "*" = every call.
    void refuse(const std::string& operation, const std::string& key = "*");
    void clearRefusals();

    void setAvailableDeviceTypes(std::vector<korvel::sensors::SensorType> types);
    void setPortConnected(const std::string& connectionId, bool connected);
    void setSupportedSentences(korvel::sensors::SensorType type, std::set<std::string> sentences);
    void setSerialPorts(std::vector<std::string> ports);
    void setTalkers(std::vector<std::string> talkers);
    void setActiveSensorId(korvel::sensors::SensorType type, korvel::sensors::SensorDatatype dataType,
                           const std::string& id);

    // Event 18 goes to the dispatcher's postEvent, or to the given sink.
    void setDispatcher(std::weak_ptr<korvel::event_dispatch::IEventDispatcher> dispatcher);
    void setEventSink(HostEventSink sink);
    // Writes return 0 (nothing queued) while set.
    void setWritesRefused(bool refused);
    // Every accepted write posts its own event 18 before returning (no lock held).
    void setReportInsideWrite(bool enabled, bool success = true);
    // Called inside every accepted write with its journal entry (no lock held).
    void setWriteHook(std::function<void(const Write&)> hook);
    using NetworkInterfaces = std::vector<std::pair<std::string, std::string>>;
    // Called with the interfaces each time they are set (no lock held).
    void setNetworkInterfacesHook(std::function<void(const NetworkInterfaces&)> hook);
    std::vector<Write> writes() const;
    // The transponder loop, off by default: every accepted ABM or BBM is answered `delay` later
    // (from a thread of its own) by event 14 with an AisTextMessageAck of the sentence's
    // sequential id, type 0 for ABM and 3 for BBM unless `ackType` is given.
    void setTransponderLoop(bool on, std::chrono::milliseconds delay = std::chrono::milliseconds(2000),
                            std::optional<uint32_t> ackType = std::nullopt);
    // Posts event 18 {number, success, properties}.
    void postWriteStatus(uint64_t messageNumber, bool success, korvel::sensors::PropertyMap properties = {});
    // Any event, to the dispatcher or the sink.
    void postHostEvent(int id, const std::any& payload);
    // This station on the station bus: its writes to other stations (option 2) through a route
    // sensor (type 12) go there, files it receives land in `inbox`. Every write stays in
    // writes() as well.
    void joinBus(std::shared_ptr<StationBus> bus, const QString& inbox);
    void leaveBus();

    // The sensor monitor: a datum whose checksum is wrong raises the trouble "sentence invalid
    // CRC" (kind 1) of its sensor and formatter as event 23; the next datum of that formatter
    // from that sensor with a good checksum ends it as event 24. Any thread.
    void watchData(const korvel::sensors::SensorDataEvent& event);
    // The troubles standing now, in the order they arose.
    std::vector<korvel::sensors::SensorTrouble> sensorTroubles() const;

    // Dead reckoning: on while set here or while the manual position is enabled.
    void setDeadReckoning(bool deadReckoning);
    // The drift timer (seconds, negative while it runs, INT_MIN without one): counted from each
    // enabled setDrift with a timer of more than 0 hours, by the clock (seconds since the epoch),
    // unless pinned here; nullopt unpins it.
    void setDriftTimer(std::optional<int> seconds);
    void setClock(std::function<int64_t()> clock);

    // Calls every registered trace callback once (formatedTrace, rawTrace, sortedTrace).
    void traceOnce();
    // Calls them from a std::thread every `interval` until stopTraceDriver or destruction.
    void startTraceDriver(std::chrono::milliseconds interval);
    void stopTraceDriver();
    void setTraceLine(const std::string& sensorId, const std::string& line);
    size_t traceCallbackCount() const;
    // One sentence the demo's feeder plays for a source: traced to the callbacks that follow
    // that sensor (as it is, raw with its line end, and the latest per address). False when the
    // source is a configured sensor switched off, whose data the host then does not publish.
    bool playSentence(const std::string& sensorId, const std::string& sentence);

    std::vector<Call> calls() const;
    size_t callCount(const std::string& operation) const;
    void clearCalls();

private:
    void record(const std::string& operation, const std::string& arguments = {});
    bool refused(const std::string& operation, const std::string& key) const;
    bool isRouteSensor(const std::string& id) const;  // under the lock
    uint64_t acceptWrite(Write write);
    // The clock's seconds; under the lock.
    int64_t now() const;
    // A stored value set or read under the lock, the call journalled.
    template<class T> void storeValue(const char* operation, T& slot, T value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        record(operation);
        slot = std::move(value);
    }
    template<class T> T readValue(const char* operation, const T& slot)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        record(operation);
        return slot;
    }

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::vector<korvel::sensors::SensorConfig> m_configs;
    std::multimap<std::string, std::string> m_refusals;
    int m_nextSensor = 1;

    std::vector<korvel::sensors::SensorType> m_deviceTypes;
    std::set<std::string> m_connectedPorts;
    std::map<korvel::sensors::SensorType, std::set<std::string>> m_sentences;
    std::vector<std::string> m_serialPorts;
    std::vector<std::pair<std::string, std::string>> m_networkInterfaces;
    std::string m_sfi = "EI0001";
    std::vector<std::string> m_talkers;
    std::map<std::pair<int, int>, std::string> m_activeIds;

    HostEventSink m_sink;
    std::vector<korvel::sensors::SensorTrouble> m_troubles;
    std::vector<Write> m_writes;
    uint64_t m_nextMessage = 1;
    bool m_writesRefused = false;
    bool m_reportInsideWrite = false;
    bool m_reportSuccess = true;
    std::function<void(const Write&)> m_writeHook;
    std::function<void(const NetworkInterfaces&)> m_networkInterfacesHook;
    std::shared_ptr<StationBus> m_bus;

    korvel::sensors::ManualPosition m_manualPosition;
    korvel::sensors::ManualValue m_manualHeading;
    korvel::sensors::ManualValue m_manualStw;
    korvel::sensors::DriftSettings m_drift;
    std::optional<int> m_pinnedDriftTimer;
    std::optional<int64_t> m_driftEnds;  // seconds since the epoch
    std::function<int64_t()> m_clock;
    bool m_deadReckoning = false;
    std::pair<double, double> m_positionCorrection{0.0, 0.0};
    double m_headingCorrection = 0.0;
    double m_speedCorrection = 0.0;

    struct Trace
    {
        std::string sensorId;
        std::shared_ptr<korvel::sensors::ISensorTraceCallback> callback;
        bool operator==(const Trace& other) const { return sensorId == other.sensorId && callback == other.callback; }
    };
    std::vector<Trace> m_traces;
    std::map<std::string, std::string> m_traceLines;
    // The latest played sentence per address, per traced sensor; a new trace starts empty.
    std::map<std::string, korvel::sensors::ISensorTraceCallback::SortedTrace> m_sortedTraces;
    // Held while callbacks run, so that stopTrace returns only once no call is under way
    // (a caller must not hold a lock its callback takes). Recursive: a callback may stop
    // its own trace.
    std::recursive_mutex m_traceCallMutex;
    std::thread m_traceThread;
    std::mutex m_driverMutex;
    std::condition_variable m_driverWake;
    bool m_driverStop = false;

    struct PendingAck
    {
        std::chrono::steady_clock::time_point due;
        std::string sensorId;
        uint8_t sequence = 0;
        uint32_t type = 0;
    };
    void answerLater(const Write& write);
    void stopTransponderLoop();
    bool m_loopOn = false;  // under m_ackMutex
    std::chrono::milliseconds m_loopDelay{2000};
    std::optional<uint32_t> m_loopAckType;
    std::deque<PendingAck> m_acks;
    std::thread m_ackThread;
    std::mutex m_ackMutex;
    std::condition_variable m_ackWake;
    bool m_ackStop = false;
};

}  // namespace sim
