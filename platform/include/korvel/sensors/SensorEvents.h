#pragma once
// Sensor configuration and the other sensor-manager payloads (events 13, 16, 17, 18, 20,
// 22, 23, 24, 66).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "korvel/sensors/SensorTypes.h"

namespace korvel::sensors {

// Event 13: the host changed the active source of a data type.
struct SwitchSensor
{
    SensorType sensorType = SensorType::None;
    SensorDatatype dataType = SensorDatatype::None;
    std::string previousSource;
    std::string source;  // empty = the data type has no source any more
};

// Event 66: whether the master workstation supplies a data type.
struct SensorStatusEvent
{
    SensorDatatype dataType = SensorDatatype::None;
    bool available = false;
};

struct SensorSentence
{
    std::string name;  // formatter, e.g. "GLL"
    bool crc = false;  // checksum required
};

struct SfiTransmitterInstance
{
    std::string address;  // hardware address, at most 17 bytes
    uint8_t instance = 0;
};

// One configured sensor (event 20 and the host's sensor list).
struct SensorConfig
{
    int type = 0;  // SensorType
    std::string id;
    std::string name;
    uint64_t priority = 0;  // smaller first
    uint32_t timeoutMs = 0;
    int portType = PortNone;
    std::string address;
    uint16_t port = 0;
    uint32_t baudRate = 0;
    uint32_t dataBits = 0;
    int stopBits = 0;  // 0 one, 1 one and a half, 2 two
    int parity = 0;  // 0 none, 1 odd, 2 even
    int serialMode = 0;  // 0 RS-232, 1 RS-422, 2 RS-485 two-wire, 3 RS-485 four-wire
    bool checkSfi = false;
    int binaryMode = 0;
    bool checkTagCrc = false;
    bool tagPedantic = false;
    int meiVersion = 0;
    std::string listenAddress;
    std::string connectionId;
    float posX = 0.0f;  // along from the CCRP, m
    float posY = 0.0f;  // across from the CCRP, m
    std::vector<std::string> talkers;
    std::vector<SensorSentence> sentences;
    bool strictParsing = false;
    bool active = false;
    bool dataRecording = false;
    bool rsta = false;
    bool diffCorr = false;
    uint8_t device = 0;
    uint8_t channel = 0;
    std::vector<SfiTransmitterInstance> sfiInstances;
    bool enabled = true;
};

// Event 22.
struct SensorInfo
{
    SensorType type = SensorType::None;
    std::string id;
    std::string name;
};

// Events 23 and 24.
struct SensorTrouble
{
    std::string sensorName;
    int32_t kind = 0;  // 0–9
    SensorDatatype dataType = SensorDatatype::None;
    std::string sentence;
};

// Event 17: misclosure between two sources of one kind.
class SensorDataDifference
{
public:
    virtual ~SensorDataDifference() = default;
    virtual SensorType kind() const = 0;
};

class HeadingDifference : public SensorDataDifference
{
public:
    SensorType kind() const override { return SensorType::Heading; }
    double value = 0.0;
};

class SpeedTroughWaterDifference : public SensorDataDifference
{
public:
    SensorType kind() const override { return SensorType::SpeedLog; }
    double value = 0.0;
};

class PositionDifference : public SensorDataDifference
{
public:
    SensorType kind() const override { return SensorType::Position; }
    double fromLat = 0.0;
    double fromLon = 0.0;
    double latitude = 0.0;
    double longitude = 0.0;
    double toLat = 0.0;
    double toLon = 0.0;
};

struct SensorDataDifferenceEvent
{
    int dataType = static_cast<int>(SensorDatatype::None);
    std::shared_ptr<SensorDataDifference> difference;
    std::string sensorId;
};

// Event 16: a file received from another station.
struct SensorBinaryDataEvent
{
    std::string path;
    PropertyMap properties;
};

// Event 18: the outcome of a write.
struct SensorWriteStatus
{
    uint64_t messageNumber = 0;
    bool success = false;
    PropertyMap properties;
};

}  // namespace korvel::sensors
