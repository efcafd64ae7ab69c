#pragma once
// A chart cell's extent, which may cross 180°, and keeping positions inside it: the object editor
// keeps typed points there, the chart's geometry editing the points it moves, and the cell table
// centres the chart on it.
#include <algorithm>

#include <QGeoCoordinate>
#include <QVariant>

#include "sdk/IChartCell.h"

namespace korvel::ecs::gui {

struct CellBounds
{
    double south = 0.0, west = 0.0, north = 0.0, east = 0.0;
};

// The extent the cell gives in its corner attributes; false when one is missing or no number.
// The engine may throw on a damaged cell: that counts as missing.
inline bool readCellBounds(const IChartCell& cell, CellBounds& bounds)
{
    const int codes[4] = {CA_SouthLatitude, CA_WestLongitude, CA_NorthLatitude, CA_EastLongitude};
    double* const fields[4] = {&bounds.south, &bounds.west, &bounds.north, &bounds.east};
    for (int i = 0; i < 4; ++i) {
        QVariant value;
        try {
            if (!cell.getAttributeValue(codes[i], value))
                return false;
        } catch (...) {
            return false;
        }
        bool converts = false;
        *fields[i] = value.toDouble(&converts);
        if (!converts)
            return false;
    }
    return true;
}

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
