#pragma once
// Route legs as the engine follows them: a rhumb line where the leg's geometry is 0, else a
// great circle (GeographicLib on WGS-84).
#include <vector>

#include <QPointF>
#include <QRectF>

#include "korvel/routes/Route.h"

namespace sim {

// Metres from `from` to `to` along the leg that starts at `from`; NaN for an invalid position.
double legLength(const Waypoint& from, const Waypoint& to);

// Points (longitude, latitude) along that leg at most `stepMetres` apart (and at most
// `maxPoints`), both ends included; empty for an invalid position.
std::vector<QPointF> legTrack(const Waypoint& from, const Waypoint& to, double stepMetres, size_t maxPoints = 20000);

// A waypoint's position is one the engine can follow.
bool isFollowable(const QGeoCoordinate& position);

// The segment (longitude, latitude) touches the rectangle or runs through it.
bool segmentMeetsRect(const QPointF& a, const QPointF& b, const QRectF& rect);

}  // namespace sim
