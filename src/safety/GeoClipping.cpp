/*
 * Turns latitude and longitude into Clipper integer paths and tests or cuts those paths against a
 * zone. GeoFrame does the conversion first; the area and line tests compare bounding boxes, then
 * run the intersection through one helper, which clipTo exposes directly. Two paths can be
 * compared when their frames share a reference longitude, since another reference may shift one of
 * them by a full turn.
 */
#include "safety/GeoClipping.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/utils/EcsUtils.h"

namespace korvel::ecs::clipping {

namespace {

// Runs the intersection; false with a log line when Clipper refuses or throws.
bool intersect(const Path& subject, const Path& zone, bool open, Paths& pieces)
{
    pieces.clear();
    try {
        ClipperLib::Clipper clipper;
        clipper.PreserveCollinear(true);
        clipper.AddPath(subject, ClipperLib::ptSubject, !open);
        clipper.AddPath(zone, ClipperLib::ptClip, true);
        // Clipper returns open subjects through a PolyTree; its plain Paths overload of Execute
        // throws when an open path was added.
        if (open) {
            ClipperLib::PolyTree tree;
            if (!clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd)) {
                LOG_E << "clipping failed";
                return false;
            }
            ClipperLib::OpenPathsFromPolyTree(tree, pieces);
            return true;
        }
        if (!clipper.Execute(ClipperLib::ctIntersection, pieces, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd)) {
            LOG_E << "clipping failed";
            return false;
        }
        return true;
    } catch (const ClipperLib::clipperException& e) {
        LOG_E << "clipping failed: " << e.what();
        return false;
    }
}

// The bounding boxes of the two paths meet (edges included).
bool boxesMeet(const Path& a, const Path& b)
{
    if (a.empty() || b.empty())
        return false;
    const auto box = [](const Path& path) {
        ClipperLib::IntRect r{path.front().X, path.front().Y, path.front().X, path.front().Y};
        for (const Point& p : path) {
            // Y grows with latitude, so top ends up as the southern edge and bottom as the
            // northern one.
            r.left = std::min(r.left, p.X);
            r.right = std::max(r.right, p.X);
            r.top = std::min(r.top, p.Y);
            r.bottom = std::max(r.bottom, p.Y);
        }
        return r;
    };
    const ClipperLib::IntRect ra = box(a), rb = box(b);
    return ra.left <= rb.right && rb.left <= ra.right && ra.top <= rb.bottom && rb.top <= ra.bottom;
}

}  // namespace

GeoFrame::GeoFrame(double referenceLongitude) : m_reference(referenceLongitude) {}

bool GeoFrame::toPoint(const QGeoCoordinate& coordinate, Point& point) const
{
    const double lat = coordinate.latitude();
    double lon = coordinate.longitude();
    if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(m_reference))
        return false;
    // Whole turns are taken off to bring the longitude within 180 degrees of the reference: with
    // reference 179, -179 gives round(-358 / 360) = -1 and becomes 181, two degrees away instead
    // of 358.
    lon -= 360.0 * std::round((lon - m_reference) / 360.0);
    point = Point(ecsUtils::degreesToGeoInt(lon), ecsUtils::degreesToGeoInt(lat));
    return true;
}

bool GeoFrame::toPath(const std::vector<QGeoCoordinate>& points, Path& path) const
{
    path.clear();
    path.reserve(points.size());
    for (const QGeoCoordinate& coordinate : points) {
        Point point;
        if (!toPoint(coordinate, point))
            return false;
        path.push_back(point);
    }
    return true;
}

QPointF GeoFrame::toLonLat(const Point& point)
{
    // The cast to int holds for a reference within ±180: the longitude then stays within ±360
    // degrees, or 1,296,000,000 units, below the 32-bit limit.
    return {ecsUtils::geoIntToDegrees(int(point.X)), ecsUtils::geoIntToDegrees(int(point.Y))};
}

bool touchesPoint(const Path& zone, const Point& point)
{
    if (zone.size() < 3)
        return false;
    // PointInPolygon gives 1 inside, -1 on the edge and 0 outside, so comparing with zero counts
    // the edge as touching.
    return ClipperLib::PointInPolygon(point, zone) != 0;
}

bool overlaps(const Path& subject, const Path& zone)
{
    // Most objects the engine finds lie beside the narrow alert zone: no clipping for them.
    if (!boxesMeet(subject, zone))
        return false;
    Paths pieces;
    return !intersect(subject, zone, false, pieces) || !pieces.empty();
}

bool crossesOpen(const Path& line, const Path& zone)
{
    if (!boxesMeet(line, zone))
        return false;
    Paths pieces;
    return !intersect(line, zone, true, pieces) || !pieces.empty();
}

bool touches(const Path& object, const Path& zone, bool line)
{
    // A single point has neither area nor length to clip, so it is tested by itself, whatever the
    // line flag says.
    if (object.size() == 1)
        return touchesPoint(zone, object.front());
    if (line)
        return crossesOpen(object, zone);
    // An area's outline may cross the zone where its points leave too little to overlap.
    return overlaps(object, zone) || crossesOpen(object, zone);
}

bool clipTo(const Path& subject, const Path& zone, bool open, Paths& pieces)
{
    return intersect(subject, zone, open, pieces);
}

}  // namespace korvel::ecs::clipping
