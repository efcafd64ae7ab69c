#pragma once
// The RRT sentences of route exchange, written through the sensor manager's first active route
// sensor: the information on a route whose file went to a station, tied to the file's block, and
// the answers to the station a route came from; and what an answer says of a sent route.
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include "korvel/sensors/SensorData.h"
#include "planning/RouteTranserStruct.h"
#include "ulvaric/nmea/NmeaRRT.h"

namespace korvel::ecs::gui {

class RouteExchangeLinks;

class RouteExchangeSentences
{
public:
    explicit RouteExchangeSentences(const RouteExchangeLinks& links) : m_links(&links) {}

    // "N" and the block number in lower-case hex.
    static std::string blockId(uint32_t blockNumber);
    // The first active route sensor's id; empty for none.
    std::string routeSensorId() const;
    // The information on a sent route: monitored, with the next waypoint, when the voyage
    // follows a route of its name.
    bool information(const RouteTranserStruct& record, QString& sentence) const;
    // Writes the information on a sent route to its receiver, in the file's block; false
    // (logged) when it is not written.
    bool sendInformation(const RouteTranserStruct& record, const std::string& block) const;
    // Answers the station a received route came from.
    void sendAnswer(const RouteTranserStruct& record, ulvaric::nmea::data::NmeaRRT::IntendedAppStatus status) const;
    // A sent record's status after its receiver's answer; none for an answer that says nothing
    // known.
    static std::optional<int32_t> answeredStatus(const korvel::sensors::RouteSentenceRRT& answer);

private:
    uint64_t writeSentence(const std::string& sensorId, const std::string& sentence, const std::string& sfi,
                           const std::string& block) const;

    const RouteExchangeLinks* m_links;
};

}  // namespace korvel::ecs::gui
