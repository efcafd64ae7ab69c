#pragma once
// Decoded sensor records as the host's sensor manager delivers them (event 14).
#include <chrono>
#include <climits>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "korvel/logger/ILogger.h"
#include "korvel/sensors/SensorTypes.h"

namespace korvel::sensors {

// Where the records report a failed serialisation; unset = nowhere.
namespace detail {
struct RecordLog
{
    std::mutex mutex;
    std::weak_ptr<logger::ILogger> logger;
};
inline RecordLog& recordLog()
{
    static RecordLog log;
    return log;
}
}  // namespace detail

inline void setRecordLogger(const std::weak_ptr<logger::ILogger>& logger)
{
    auto& log = detail::recordLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.logger = logger;
}

inline void logRecordError(const std::string& text)
{
    std::shared_ptr<logger::ILogger> target;
    {
        auto& log = detail::recordLog();
        std::lock_guard<std::mutex> lock(log.mutex);
        target = log.logger.lock();
    }
    if (target)
        target->log(logger::Error, text);
}

// Compact text of a JSON value; "" for null, {} and [] and when writing fails (the library's
// message is logged instead of being returned as if it were the text).
inline std::string serializeJson(const nlohmann::json& value)
{
    try {
        if (value.is_null() || ((value.is_object() || value.is_array()) && value.empty()))
            return {};
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const std::exception& e) {
        logRecordError(e.what());
        return {};
    }
}

inline int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

class SensorData
{
public:
    virtual ~SensorData() = default;
    virtual SensorType type() const = 0;
    virtual SensorDatatype dataType() const = 0;
    virtual bool isValid() const = 0;
    virtual std::string serialize() const = 0;

    bool hasCrc = false;
    bool crcValid = false;
    // Marks a sentence may carry for any kind of data; 0 = none. Integrity: 'D' doubtful,
    // 'F' failed (INS integrity monitoring). Mode: the sentence's mode character ('E', 'M', ...).
    char integrity = 0;
    char modeMark = 0;
    std::string sentence;
    std::string talker;  // two letters, e.g. "GP"
    std::string formatter;  // e.g. "GGA"
    PropertyMap properties;
    int64_t receivedMs = 0;
    int32_t groupId = INT32_MAX;
    int32_t partCount = INT32_MAX;
    int32_t partNumber = INT32_MAX;
};

// Shared body of the records: fixed type and data type, no JSON form.
template<SensorType Kind, SensorDatatype Data> class SensorRecord : public SensorData
{
public:
    SensorType type() const override { return Kind; }
    SensorDatatype dataType() const override { return Data; }
    bool isValid() const override { return true; }
    std::string serialize() const override { return {}; }
};

class GnssLatLon : public SensorRecord<SensorType::Position, SensorDatatype::GnssLatLon>
{
public:
    bool isValid() const override
    {
        return modeIndicator != GnssModeIndicator::NotValid && modeIndicator != GnssModeIndicator::NoData;
    }

    double latitude = 0.0;
    double longitude = 0.0;
    GnssModeIndicator modeIndicator{};
    float offsetX = 0.0f;  // antenna offsets
    float offsetY = 0.0f;
    double deltaLat = 0.0;
    double deltaLon = 0.0;
    bool preciseFix = false;
    char navStatus = 0;  // 'U' unsafe, 'C' caution
};

class GnssDatetime : public SensorRecord<SensorType::Position, SensorDatatype::GnssDatetime>
{
public:
    // A receiver keeps giving its clock without a fix: only a satellite fix vouches for the time.
    bool isValid() const override { return valid; }

    int64_t utcMs = 0;
    bool valid = false;
};

class GnssDatumData : public SensorRecord<SensorType::Position, SensorDatatype::GnssDatum>
{
public:
    std::string serialize() const override;

    int32_t localDatum = INT32_MAX;
    int8_t subdivision = 0;
    double latitudeOffset = 0.0;
    double longitudeOffset = 0.0;
    float altitudeOffset = 0.0f;
    int32_t referenceDatum = INT32_MAX;
};

class GnssCogSog : public SensorRecord<SensorType::Position, SensorDatatype::GnssCogSog>
{
public:
    bool isValid() const override { return valid; }

    float cog = 0.0f;  // degrees
    float sog = 0.0f;  // knots
    GnssModeIndicator modeIndicator{};
    bool valid = false;
    bool preciseFix = false;
};

class GnssHdop : public SensorRecord<SensorType::Position, SensorDatatype::GnssHdop>
{
public:
    float hdop = 0.0f;
};

class GnssDeviation : public SensorRecord<SensorType::Position, SensorDatatype::GnssDeviation>
{
public:
    float rms = 0.0f;
};

class CompassHeading : public SensorRecord<SensorType::Heading, SensorDatatype::CompassHeading>
{
public:
    bool isValid() const override { return modeIndicator != GnssModeIndicator::NotValid; }
    std::string serialize() const override;

    double heading = 361.0;
    bool isMagnetic = false;
    double deltaHeading = 0.0;
    GnssModeIndicator modeIndicator{};
};

class AisOwnShipSentence : public SensorRecord<SensorType::Ais, SensorDatatype::AisOwnShipData>
{
};
class AisTargetSentence : public SensorRecord<SensorType::Ais, SensorDatatype::AisTargetData>
{
};

class EchoDepth : public SensorRecord<SensorType::Echo, SensorDatatype::EchoDepth>
{
public:
    int32_t kind = 0;  // 1 DPT, 2 DBT
    double depthFeet = 0.0;
    double depthMeters = 0.0;
    double depthFathoms = 0.0;
    double depth = 0.0;  // below the transducer
    double offset = 0.0;
    double maxRange = 0.0;
};

class EchoWaterTemperature : public SensorRecord<SensorType::Echo, SensorDatatype::EchoWaterTemperature>
{
public:
    double temperature = 0.0;  // °C
};

class ARPASentenceTTM : public SensorRecord<SensorType::Arpa, SensorDatatype::ArpaTtm>
{
};
class ARPASentenceTTD : public SensorRecord<SensorType::Arpa, SensorDatatype::ArpaTtd>
{
};
class ARPASentenceTLB : public SensorRecord<SensorType::Arpa, SensorDatatype::ArpaTlb>
{
};
class ARPASentenceTLL : public SensorRecord<SensorType::Arpa, SensorDatatype::ArpaTll>
{
};

class SpeedTroughWater : public SensorRecord<SensorType::SpeedLog, SensorDatatype::Stw>
{
public:
    bool isValid() const override { return valid; }
    std::string serialize() const override;

    double speed = 0.0;  // knots
    double course = 361.0;  // 361 = no course
    bool valid = false;
    double deltaSpeed = 0.0;
};

class RateOfTurn : public SensorRecord<SensorType::Heading, SensorDatatype::Rot>
{
public:
    double rot = 0.0;  // degrees per minute
};

class RouteSentenceRRT : public SensorRecord<SensorType::Routes, SensorDatatype::Rrt>
{
public:
    std::string routeName;
    std::string routeVersion;
    char routeStatus = 0;  // 'M' monitored, 'A'
    char report = 0;  // 'A'; 'E' error
    char intendedApplicationStatus = 0;  // 'P', 'A', 'V', 'N'
};

class DistressInfo : public SensorRecord<SensorType::DscRadio, SensorDatatype::DistressInfo>
{
public:
    int32_t quadrant = 0;  // 0 NE, 1 NW, 2 SE, 3 SW
    int32_t latDegrees = 0;
    int32_t latMinutes = 0;
    int32_t lonDegrees = 0;
    int32_t lonMinutes = 0;
    uint64_t mmsi = 0;
    int32_t natureCode = 0;  // 0–12
    std::string callCode;  // "12" = distress
    bool expansionFollows = false;
};

class DistressAdditionalInfo : public SensorRecord<SensorType::DscRadio, SensorDatatype::DistressAdditionalInfo>
{
public:
    uint64_t mmsi = 0;
    int32_t latMinutesExt = 0;  // 1/10000 minute
    int32_t lonMinutesExt = 0;
};

class UswRadioTargetInfo : public SensorRecord<SensorType::DscRadio, SensorDatatype::UswRadioTargetInfo>
{
public:
    uint64_t mmsi = UINT64_MAX;  // all bits set = none
    double latitude = 0.0;
    double longitude = 0.0;
    double cog = 0.0;
    double sog = 0.0;
};

class AisTextMessage : public SensorRecord<SensorType::Ais, SensorDatatype::AisTextMessage>
{
public:
    std::string text;  // UTF-8
    uint64_t destinationMmsi = 0;  // 0 = broadcast
    uint64_t sourceMmsi = 0;
    int messageNumber = 0;  // 6, 8, 12, 14
};

class AisTextMessageAck : public SensorRecord<SensorType::Ais, SensorDatatype::AisTextMessageAck>
{
public:
    uint8_t sequentialId = 0;
    uint32_t ackType = 0;
};

class AnemometerData : public SensorRecord<SensorType::Weather, SensorDatatype::Anemometer>
{
public:
    float angle = 0.0f;  // degrees
    float speed = 0.0f;
    WindType windType = WindType::True;
    int speedUnit = 0;  // 0 m/s, 1 km/h, other knots
};

// JSON forms; nlohmann's default object keeps the keys sorted.
inline void to_json(nlohmann::json& j, const CompassHeading& r)
{
    j = nlohmann::json::object();
    j["heading"] = r.heading;
    j["isMagnetic"] = r.isMagnetic;
    j["deltaHeading"] = r.deltaHeading;
    j["modeIndicator"] = static_cast<int32_t>(r.modeIndicator);
    j["sentence"] = r.sentence;
}

inline void to_json(nlohmann::json& j, const GnssDatumData& r)
{
    j = nlohmann::json::object();
    j["localDatum"] = r.localDatum;
    j["subdivision"] = static_cast<int>(r.subdivision);
    j["latitudeOffset"] = r.latitudeOffset;
    j["longitudeOffset"] = r.longitudeOffset;
    j["altitudeOffset"] = static_cast<double>(r.altitudeOffset);
    j["referenceDatum"] = r.referenceDatum;
    j["sentence"] = r.sentence;
}

inline void to_json(nlohmann::json& j, const SpeedTroughWater& r)
{
    j = nlohmann::json::object();
    j["speed"] = r.speed;
    j["course"] = r.course;
    j["valid"] = r.valid;
    j["deltaSpeed"] = r.deltaSpeed;
    j["sentence"] = r.sentence;
}

namespace detail {
template<class Record> std::string serializeRecord(const Record& record)
{
    try {
        nlohmann::json j;
        to_json(j, record);
        return serializeJson(j);
    } catch (const std::exception& e) {
        logRecordError(e.what());
        return {};
    }
}
}  // namespace detail

inline std::string CompassHeading::serialize() const
{
    return detail::serializeRecord(*this);
}
inline std::string GnssDatumData::serialize() const
{
    return detail::serializeRecord(*this);
}
inline std::string SpeedTroughWater::serialize() const
{
    return detail::serializeRecord(*this);
}

// Payload of host event 14.
struct SensorDataEvent
{
    SensorDatatype dataType = SensorDatatype::None;
    std::shared_ptr<SensorData> data;
    std::string source;  // sensor id; "MAN", "DR", "EP" for values the module feeds
    bool fromMaster = false;
    bool flag2 = true;
    int64_t time = nowMs();  // ms since the epoch, UTC
};

}  // namespace korvel::sensors
