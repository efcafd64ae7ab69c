/*
 * Measures one route leg on WGS-84, samples it as points, and tests a straight segment against a
 * rectangle. The starting waypoint's legGeometry picks the curve: 0 is a rhumb line, anything else
 * a geodesic. legTrack takes its point count from legLength, so both must branch on that field
 * alike or the spacing stops matching the curve. Points leave as (longitude, latitude), while
 * GeographicLib takes latitude first.
 */
#include "RouteGeometry.h"

#include <algorithm>
#include <cmath>

#include <QLineF>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <GeographicLib/Rhumb.hpp>

namespace sim {

bool isFollowable(const QGeoCoordinate& position)
{
    const double lat = position.latitude(), lon = position.longitude();
    // Longitudes up to 360 either way pass, so both -180 to 180 and 0 to 360 are accepted.
    return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90.0 && std::abs(lon) <= 360.0;
}

double legLength(const Waypoint& from, const Waypoint& to)
{
    if (!isFollowable(from.position) || !isFollowable(to.position))
        return std::nan("");
    const QGeoCoordinate a = from.position, b = to.position;
    double metres = 0.0, azimuth = 0.0, back = 0.0;
    if (from.legGeometry == 0)
        GeographicLib::Rhumb::WGS84().Inverse(a.latitude(), a.longitude(), b.latitude(), b.longitude(), metres,
                                              azimuth);
    else
        GeographicLib::Geodesic::WGS84().Inverse(a.latitude(), a.longitude(), b.latitude(), b.longitude(), metres,
                                                 azimuth, back);
    return metres;
}

std::vector<QPointF> legTrack(const Waypoint& from, const Waypoint& to, double stepMetres, size_t maxPoints)
{
    std::vector<QPointF> track;
    // Must precede the step count: legLength would give NaN, and converting that to size_t is
    // undefined.
    if (!isFollowable(from.position) || !isFollowable(to.position))
        return track;
    const QGeoCoordinate a = from.position, b = to.position;
    const double length = legLength(from, to);
    // A 1050 m leg at 100 m gives ceil(10.5) = 11 steps, so 12 points. The maxPoints cap wins over
    // the spacing, and a zero-length leg still gets one step.
    const size_t steps = std::clamp<size_t>(static_cast<size_t>(std::ceil(length / std::max(stepMetres, 1.0))), 1,
                                            std::max<size_t>(maxPoints, 2) - 1);
    track.reserve(steps + 1);
    track.emplace_back(a.longitude(), a.latitude());
    if (from.legGeometry == 0) {
        const GeographicLib::Rhumb& rhumb = GeographicLib::Rhumb::WGS84();
        double metres = 0.0, azimuth = 0.0;
        rhumb.Inverse(a.latitude(), a.longitude(), b.latitude(), b.longitude(), metres, azimuth);
        const GeographicLib::RhumbLine line = rhumb.Line(a.latitude(), a.longitude(), azimuth);
        for (size_t i = 1; i < steps; ++i) {
            double lat = 0.0, lon = 0.0;
            line.Position(metres * double(i) / double(steps), lat, lon);
            track.emplace_back(lon, lat);
        }
    } else {
        const GeographicLib::GeodesicLine line =
            GeographicLib::Geodesic::WGS84().InverseLine(a.latitude(), a.longitude(), b.latitude(), b.longitude());
        for (size_t i = 1; i < steps; ++i) {
            double lat = 0.0, lon = 0.0;
            line.Position(line.Distance() * double(i) / double(steps), lat, lon);
            track.emplace_back(lon, lat);
        }
    }
    // Both ends are the waypoints' own coordinates, not computed ones, so consecutive legs join
    // exactly.
    track.emplace_back(b.longitude(), b.latitude());
    return track;
}

bool segmentMeetsRect(const QPointF& a, const QPointF& b, const QRectF& rect)
{
    // Catches a segment wholly inside, which crosses no edge.
    if (rect.contains(a) || rect.contains(b))
        return true;
    const QLineF segment(a, b);
    const QPointF corners[] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    for (int i = 0; i < 4; ++i) {
        if (segment.intersects(QLineF(corners[i], corners[(i + 1) % 4]), nullptr) == QLineF::BoundedIntersection)
            return true;
    }
    return false;
}

}  // namespace sim
