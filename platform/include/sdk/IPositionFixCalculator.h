#pragma once
// The engine's position fix from lines of position (bearings and distances to charted marks).
#include <vector>

#include <QGeoCoordinate>

#include "sdk/CustomLayers.h"

class IPositionFixCalculator
{
public:
    enum Result : int {
        Fixed = 0,  // `fix` and `observation.time` are set
        NotEnoughLines = 1,
        NoSpeedOrCourse = 2,
        NoIntersection = 3,
        InternalError = 4,
    };

    virtual ~IPositionFixCalculator() = default;
    // calculationType: 0 bearings, 1 distances, 2 bearings and distances.
    virtual int calculateFix(int calculationType, const std::vector<LopPoint>& lops, QGeoCoordinate& fix,
                             Observation& observation) = 0;
};
