#pragma once
// A small NMEA 0183 decoder: one log line in, the sensor manager's records out. Besides the
// sensors' sentences it reads what the radio station and the AIS unit report: DSC and DSE
// (distress calls, data types 23 and 24), the stand-in's own position report of a radio-station
// target "$PECSU,<mmsi>,<lat °>,<lon °>,<cog °>,<sog kn>" (25; the host's own form is not
// modelled), ABK (28) and the AIS text messages of VDM lines (27).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AisCodec.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "ulvaric/nmea/Checksum.h"

namespace sim {

// Sensor ids the decoded data carry, one per sensor kind.
struct NmeaSources
{
    std::string gnss = "nmea-gnss";
    std::string heading = "nmea-heading";
    std::string speedLog = "nmea-log";
    std::string echo = "nmea-echo";
    std::string ais = "nmea-ais";
    std::string weather = "nmea-wind";
    std::string dsc = "nmea-dsc";
};

// Longer lines are no sentence of any talker (AIS lines with receiver data stay well below).
constexpr size_t kMaxNmeaLineLength = 1024;

// The checksum helpers of the sentence library, shared with the sentence builders.
using ulvaric::nmea::nmeaChecksum;
using ulvaric::nmea::withChecksum;

// Configurations matching NmeaSources, for the sensor manager stand-in's list.
std::vector<korvel::sensors::SensorConfig> nmeaSensorConfigs(const NmeaSources& sources = {});

struct NmeaStats
{
    size_t lines = 0;
    size_t comments = 0;  // '#' lines and blank lines
    size_t decoded = 0;  // sentences that gave at least one record
    size_t ignored = 0;  // well-formed, but no record (other formatters, empty fields)
    size_t malformed = 0;  // garbage, skipped
    size_t badChecksum = 0;  // decoded, records marked crcValid = false
    size_t events = 0;
};

class NmeaDecoder
{
public:
    enum class Outcome { Decoded, Ignored, Comment, Malformed };

    struct Result
    {
        Outcome outcome = Outcome::Ignored;
        std::vector<korvel::sensors::SensorDataEvent> events;
        // UTC time the sentence states with its date (RMC, ZDA), ms since the epoch.
        std::optional<int64_t> logTimeMs;
        bool badChecksum = false;
        std::string reason;  // why a line was skipped
        std::string sentence;  // a decoded line as it came, without its line end
    };

    explicit NmeaDecoder(NmeaSources sources = {});

    Result decode(std::string_view line);
    // Counts a line the caller could not even hand over (e.g. too long) as malformed.
    Result refuse(const std::string& reason);
    const NmeaStats& stats() const { return m_stats; }

private:
    Result decodeSentence(std::string_view line);
    // A talker's new string only the first time it is heard.
    void noteFix(std::string_view talker, bool satellites);

    NmeaSources m_sources;
    NmeaStats m_stats;
    // Whether each talker's last fix came from satellites: a ZDA carries no status of its own.
    std::map<std::string, bool, std::less<>> m_satelliteFix;
    // The text messages (6, 8, 12, 14) of VDM lines, put together from their parts.
    ais::Decoder m_texts{true};
};

}  // namespace sim
