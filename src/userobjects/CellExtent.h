#pragma once
// Keeping positions inside a chart cell's extent, which may cross 180°: the object editor keeps
// typed points there and the chart's geometry editing the points it moves.
#include <algorithm>

#include <QGeoCoordinate>

namespace korvel::ecs::gui {

// The longitude kept within [west, east], or for an extent across 180° within [west, 180] and
// [-180, east]; outside it goes to the nearer edge.
inline double clampLongitude(double longitude, double west, double east)
{
    if (west <= east)
        return std::min(std::max(longitude, west), east);
    if (longitude >= west || longitude <= east)
        return longitude;
    return west - longitude <= longitude - east ? west : east;
}

// The position onto the extent's nearest edge when outside it; its altitude stays.
inline void fitIntoExtent(QGeoCoordinate& position, double south, double west, double north, double east)
{
    position.setLatitude(std::min(std::max(position.latitude(), south), north));
    position.setLongitude(clampLongitude(position.longitude(), west, east));
}

}  // namespace korvel::ecs::gui
