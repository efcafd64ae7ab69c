#pragma once
// The engine's view of the active voyage at one moment, and what the module tells it to predict
// from.
#include <QGeoCoordinate>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Codes of IVoyageParameters::getAttributeValue, with the value's type.
enum VoyageParameterCode : int {
    VP_NextWaypoint = 0,  // int, index of the waypoint steered to
    VP_CrossTrack = 2,  // double, NM, positive to starboard
    VP_DistanceToEnd = 3,  // double, NM along the route
    VP_EtaMs = 6,  // unsigned long, route-end ETA in ms since the epoch
    VP_DistanceToWheelOver = 7,  // double, NM
    VP_CurrentLegCourse = 11,  // double, °
    VP_TimeToWheelOverMs = 13,  // int, ms to the next waypoint's wheel-over line
    VP_Turning = 17,  // bool, between the wheel-over line and the end of the turn
    VP_AfterTurn = 21,  // int, the index after the next when a turn lies ahead, else equal to 0
    VP_TimeToEndMs = 25,  // int
    VP_EtaSeconds = 26,  // int64, route-end ETA in s since the epoch
    VP_NextLegCourse = 29,  // double, °
    VP_NextLegLength = 30,  // double, NM
    VP_InsideXtd = 36,  // bool, within the current leg's cross-track limits
    VP_PredictedInsideXtd = 37,  // bool, still within them after the predicted run
};

class IVoyageParameters
{
public:
    virtual ~IVoyageParameters() = default;
    // False when the engine does not give the value now.
    virtual bool getAttributeValue(int code, QVariant& value) const = 0;
    // Time until waypoint `index` is reached at the present speed; false for a passed waypoint
    // or without speed.
    virtual bool timeToWaypoint(int index, int64_t& msFromNow) const = 0;
    // The event marks whose warning has begun, counted over all marks of the route in order.
    virtual void activeEventMarks(std::vector<unsigned>& indices) const = 0;
};

using IVoyageParametersSP = std::shared_ptr<IVoyageParameters>;

struct VoyagePredictParameters
{
    double predictedRunNm = 0.0;
    double zoneWidthM = 0.0;
    double zoneLengthM = 0.0;
    double cog = std::nan("");
    double hdg = std::nan("");
    QGeoCoordinate position;
};
