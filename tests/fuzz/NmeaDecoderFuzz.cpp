// libFuzzer target: any line, any bytes, through the NMEA decoder. Besides the sanitizers'
// findings, a record whose values no sensor can state aborts the run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "nmea/NmeaDecoder.h"

using namespace korvel::sensors;

namespace {

// Unlike assert, this also works in builds with NDEBUG. The line is printed by its length because
// fuzz input has no terminating zero.
void require(bool ok, const char* what, std::string_view line)
{
    if (ok)
        return;
    std::fprintf(stderr, "impossible value (%s) from: %.*s\n", what, int(line.size()), line.data());
    std::abort();
}

// Both limits are allowed; NaN and infinities fail.
bool within(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// The range is half open: 0.0 and 359.9 pass, 360.0 does not.
bool direction(double degrees)
{
    return std::isfinite(degrees) && degrees >= 0.0 && degrees < 360.0;
}

template<class Record> const Record* as(const SensorDataEvent& event)
{
    return dynamic_cast<const Record*>(event.data.get());
}

// At most one branch runs, the first whose type matches. A record of a type not listed here is
// only required to be non-null.
void check(const SensorDataEvent& event, std::string_view line)
{
    require(event.data != nullptr, "event without a record", line);
    if (const auto* r = as<GnssLatLon>(event)) {
        require(within(r->latitude, -90.0, 90.0), "latitude", line);
        require(within(r->longitude, -180.0, 180.0), "longitude", line);
    } else if (const auto* r = as<GnssCogSog>(event)) {
        // Course and speed may each be NaN independently of the other; a number must be in range.
        require(std::isnan(r->cog) || direction(r->cog), "course over ground", line);
        require(std::isnan(r->sog) || within(r->sog, 0.0, 1000.0), "speed over ground", line);
    } else if (const auto* r = as<GnssHdop>(event)) {
        require(within(r->hdop, 0.0, 100.0), "HDOP", line);
    } else if (const auto* r = as<CompassHeading>(event)) {
        require(direction(r->heading), "heading", line);
    } else if (const auto* r = as<EchoDepth>(event)) {
        // Feet and fathoms have only a lower limit, which NaN also fails; the upper limit is put
        // on the other two fields.
        require(within(r->depth, 0.0, 12000.0) && within(r->depthMeters, 0.0, 12000.0) && r->depthFeet >= 0.0 &&
                    r->depthFathoms >= 0.0,
                "depth", line);
    } else if (const auto* r = as<SpeedTroughWater>(event)) {
        require(within(r->speed, 0.0, 1500.0), "speed through water", line);
        // Exactly 361.0 is let through as a special value outside the circle; 360.0 or 360.5 still
        // aborts.
        require(r->course == 361.0 || direction(r->course), "heading through water", line);
    } else if (const auto* r = as<RateOfTurn>(event)) {
        require(within(r->rot, -3600.0, 3600.0), "rate of turn", line);
    } else if (const auto* r = as<AnemometerData>(event)) {
        require(direction(r->angle), "wind angle", line);
        require(within(r->speed, 0.0, 500.0), "wind speed", line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A new decoder for every input keeps state from one line out of the next, so a finding can be
    // reproduced from its input alone.
    sim::NmeaDecoder decoder;
    // The view refers to the fuzzer's buffer without copying; it may be empty or hold zero bytes.
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    // The outcome is not checked: a line that yields no events simply passes.
    const auto result = decoder.decode(line);
    for (const auto& event : result.events)
        check(event, line);
    return 0;
}
