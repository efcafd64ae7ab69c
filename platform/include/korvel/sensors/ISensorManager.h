/*
 * Declares an interface in which a string id addresses a sensor for removal, name lookup, writing
 * and tracing. Configurations are read as a list and changed one at a time, with the
 * parameter-choice calls supplying values to pick from. Writing only queues: the returned number
 * ties a request to its later outcome event. Decoded records do not pass through here but travel
 * in SensorDataEvent, while traces reach a callback object.
 */
#pragma once
// The host's sensor manager: configurations, outputs, manual values and traces.
#include <any>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "korvel/IBaseInterface.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "korvel/sensors/SensorTypes.h"

namespace korvel::sensors {

struct ManualPosition
{
    double latitude = 0.0;
    double longitude = 0.0;
    bool enabled = false;
};

struct ManualValue
{
    // 0 is the default but also a real heading (north) or speed (stopped), so check enabled before
    // using it.
    double value = 0.0;
    bool enabled = false;  // false = not set
};

struct DriftSettings
{
    bool enabled = false;
    double speed = 0.0;  // knots
    double direction = 0.0;  // degrees
    // Hours here, but getDriftTimer answers in seconds: 0.5 means 1800 s, so ten minutes in it
    // reads -1200. Test that reading for INT_MIN before its sign, as INT_MIN is negative too.
    double timer = 0.0;  // hours
};

// Called from any host thread.
class ISensorTraceCallback
{
public:
    using SortedTrace = std::map<std::string, std::pair<std::chrono::system_clock::time_point, std::string>>;

    virtual ~ISensorTraceCallback() = default;
    // The map is ordered by its string key, not by time, and holds one entry per key.
    virtual void sortedTrace(const SortedTrace& trace) = 0;
    virtual void formatedTrace(const std::string& trace) = 0;
    // Raw bytes may include zeros and have no terminator, so use the vector's size rather than C
    // string functions.
    virtual void rawTrace(const std::vector<char>& trace) = 0;
};

using Endpoint = std::pair<std::string, uint16_t>;  // IP text, port

class ISensorManager : public ISharedInterface
{
public:
    // Configurations
    virtual void getSensorConfigs(std::vector<SensorConfig>& configs) = 0;
    virtual bool changeSensor(const SensorConfig& config) = 0;
    // Returns success, not the new id, so a caller reads getSensorConfigs again to find the sensor
    // before changing it.
    virtual bool addSensor(SensorType type, const std::string& name) = 0;
    virtual bool removeSensor(const std::string& id) = 0;
    virtual void getAvailableDeviceTypes(std::vector<SensorType>& types) = 0;
    virtual bool isPortConnected(const std::string& connectionId) = 0;

    // Parameter choices
    virtual std::set<std::string> getSupportedSentences(SensorType type) = 0;
    virtual std::vector<std::string> getSerialPorts() = 0;
    virtual std::map<int, Endpoint> getTransmissionGroupEndpoints() = 0;  // group 0–38
    virtual Endpoint getDefaultEndpoint(SensorType type) = 0;
    virtual std::vector<std::string> getAvailablePorts(SensorType type) = 0;
    virtual std::map<int, std::string> getAvailablePortTypes(SensorType type) = 0;  // PortType keys
    // (hardware address ≤ 17 bytes, dotted IPv4)
    virtual std::vector<std::pair<std::string, std::string>> getNetworkInterfaces() = 0;
    virtual void setNetworkInterfaces(const std::vector<std::pair<std::string, std::string>>& interfaces) = 0;

    // Identity
    virtual std::string getSfi() = 0;
    virtual void setSfi(const std::string& sfi) = 0;
    virtual std::vector<std::string> getTalkers() = 0;
    virtual std::string getSensorName(const std::string& id) = 0;  // "" when unknown
    // The type alone does not settle the source: Position covers GnssLatLon, GnssCogSog and other
    // data types, hence both arguments.
    virtual std::string getActiveSensorId(SensorType type, SensorDatatype dataType) = 0;

    // Output: message number, 0 = not queued; the outcome follows as event 18.
    virtual uint64_t writeSentence(const std::string& sensorId, const std::string& sentence) = 0;
    // std::any keeps the exact type stored, and any_cast to another one fails: a string literal
    // goes in as const char*, not std::string.
    virtual uint64_t writeWithOptions(const std::string& sensorId, const std::string& data,
                                      const std::map<WriteOption, std::any>& options) = 0;

    // Manual values and dead reckoning
    virtual void setManualPosition(const ManualPosition& position) = 0;
    virtual ManualPosition getManualPosition() = 0;
    virtual void setManualHeading(const ManualValue& value) = 0;
    virtual ManualValue getManualHeading() = 0;
    virtual void setManualStw(const ManualValue& value) = 0;
    virtual ManualValue getManualStw() = 0;
    virtual void setDrift(const DriftSettings& drift) = 0;
    virtual DriftSettings getDrift() = 0;
    // Seconds: INT_MIN = no timer, negative = time left, ≥ 0 = expired.
    virtual int getDriftTimer() = 0;
    virtual bool isDeadReckoning() = 0;
    virtual void setPositionCorrection(double latitude, double longitude) = 0;
    virtual std::pair<double, double> getPositionCorrection() = 0;
    virtual void setHeadingCorrection(double degrees) = 0;
    virtual double getHeadingCorrection() = 0;
    virtual void setSpeedCorrection(double knots) = 0;
    virtual double getSpeedCorrection() = 0;

    // Traces
    virtual void startTrace(const std::string& sensorId, std::shared_ptr<ISensorTraceCallback> callback) = 0;
    // Takes the same two arguments as startTrace, so the caller keeps its callback pointer until
    // it stops the trace.
    virtual void stopTrace(const std::string& sensorId, std::shared_ptr<ISensorTraceCallback> callback) = 0;
};

}  // namespace korvel::sensors
