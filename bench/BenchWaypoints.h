#pragma once
// The waypoints of the benchmarks' long routes: numbered and named from 1, 12 kn, a small turn
// radius and 0.1 NM cross-track limits, rhumb-line legs.
#include <string>

#include "korvel/routes/Route.h"

inline Waypoint benchWaypoint(int index, const QGeoCoordinate& position)
{
    Waypoint wp;
    wp.position = position;
    wp.number = static_cast<uint32_t>(index);
    wp.name = L"WP " + std::to_wstring(index + 1);
    wp.plannedSpeed = 12.0;
    wp.turnRadius = 0.01;
    wp.xtdPort = wp.xtdStarboard = 0.1;
    wp.legGeometry = 0;
    return wp;
}
