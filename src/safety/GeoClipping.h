#pragma once
// Polygon tests on geographic coordinates through Clipper: points become integers of
// 1/3,600,000 degree (x longitude, y latitude), every longitude first brought within 180° of a
// reference (own ship), so that shapes near 180° stay whole. The even-odd rule fills areas.
#include <vector>

#include <QGeoCoordinate>
#include <QPointF>

#include <clipper.hpp>

namespace korvel::ecs::clipping {

using Path = ClipperLib::Path;
using Paths = ClipperLib::Paths;
using Point = ClipperLib::IntPoint;

class GeoFrame
{
public:
    explicit GeoFrame(double referenceLongitude);

    // False (path left as far as it got) when a coordinate is not a finite number.
    bool toPath(const std::vector<QGeoCoordinate>& points, Path& path) const;
    template<class Container> bool toPath(const Container& points, Path& path) const
    {
        return toPath(std::vector<QGeoCoordinate>(points.begin(), points.end()), path);
    }
    bool toPoint(const QGeoCoordinate& coordinate, Point& point) const;
    // Back to (longitude, latitude) in degrees; longitudes may lie beyond ±180 near the
    // reference.
    static QPointF toLonLat(const Point& point);

private:
    double m_reference;
};

// The point inside the zone or on its edge; a zone of fewer than 3 points holds none.
bool touchesPoint(const Path& zone, const Point& point);
// The closed subject and the zone share area. A failed clipping counts as overlapping.
bool overlaps(const Path& subject, const Path& zone);
// The open path runs through the zone. A failed clipping counts as crossing.
bool crossesOpen(const Path& line, const Path& zone);
// The chart object touches the zone: a point inside it or on its edge, a line (open, never
// closed by its chord) running through it, an area sharing some of it.
bool touches(const Path& object, const Path& zone, bool line);
// The pieces of the subject within the zone (closed subject: areas; open: lines). False when
// the clipping failed.
bool clipTo(const Path& subject, const Path& zone, bool open, Paths& pieces);

}  // namespace korvel::ecs::clipping
