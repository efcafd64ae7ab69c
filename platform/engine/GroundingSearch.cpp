/*
 * Finds the chart objects that a zone touches and holds them as a result whose filters can change
 * later. The index is filled once from a store: objects with a hazard rule go into the grid
 * squares their bounding boxes cover, or into a separate list when they are too wide. A search
 * gathers entries from the squares under the zone, drops those the rules call harmless, and only
 * then runs the exact geometry test in scaled integers. The search leaves the index unchanged and
 * takes no lock, while the result guards its filters and shown list with a mutex.
 */
#include "GroundingSearch.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <clipper.hpp>

namespace sim {

namespace {

// Side of a grid square in degrees, used both to file entries and to look them up, so the two must
// share it.
constexpr double kGridDegrees = 0.01;
constexpr double kCellsForWide = 256.0;  // a bounding box over more grid cells is looked at always
// One integer unit is 1/3,600,000 degree, about 3 cm of latitude, so 180° becomes 648,000,000.
// Rounding moves a point by at most half a unit.
constexpr double kGeoIntPerDegree = 3600000.0;

ClipperLib::IntPoint toInt(const QPointF& lonLat)
{
    return {static_cast<ClipperLib::cInt>(std::llround(lonLat.x() * kGeoIntPerDegree)),
            static_cast<ClipperLib::cInt>(std::llround(lonLat.y() * kGeoIntPerDegree))};
}

// The shift is in degrees and moves longitudes only, which lets the zone be laid over objects
// stored on the other side of 180°.
ClipperLib::Path toPath(const std::vector<QPointF>& points, double shift = 0.0)
{
    ClipperLib::Path path;
    path.reserve(points.size());
    for (const QPointF& p : points)
        path.push_back(toInt(QPointF(p.x() + shift, p.y())));
    return path;
}

// Needs at least one point, as it reads the first. The rectangle's top is the south edge and its
// bottom the north edge, so top() is the smaller latitude throughout this code.
QRectF boundsOf(const std::vector<QPointF>& points)
{
    double west = points.front().x(), east = west, south = points.front().y(), north = south;
    for (const QPointF& p : points) {
        west = std::min(west, p.x());
        east = std::max(east, p.x());
        south = std::min(south, p.y());
        north = std::max(north, p.y());
    }
    return QRectF(west, south, east - west, north - south);
}

// Rectangles meet, edges and points included.
bool meet(const QRectF& a, const QRectF& b)
{
    // QRectF::intersects answers false for a rectangle without width or height, which would lose
    // point objects, so the edges are compared here with <=.
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// Open lines need the PolyTree form of Execute, since Clipper does not return open paths in a
// plain path list. A failed run counts as a hit, like the exception below.
bool nonEmpty(ClipperLib::Clipper& clipper, bool open)
{
    try {
        if (open) {
            ClipperLib::PolyTree tree;
            if (!clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
                return true;
            ClipperLib::Paths paths;
            ClipperLib::OpenPathsFromPolyTree(tree, paths);
            return !paths.empty();
        }
        ClipperLib::Paths paths;
        if (!clipper.Execute(ClipperLib::ctIntersection, paths, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd))
            return true;
        return !paths.empty();
    } catch (const ClipperLib::clipperException&) {
        return true;  // an engine that cannot tell reports the object rather than drop it
    }
}

// The zone's bounding box in integer coordinates, widened so that points rounded onto it stay
// clear of the zone.
struct IntBox
{
    // The order left, bottom, right, top matters: boxOf fills the box by position.
    double left, bottom, right, top;
};

IntBox boxOf(const ClipperLib::Path& path)
{
    // The margin is about 31 m of latitude, far more than the half unit a rounded cut point can
    // move.
    constexpr double kMargin = 1000.0;  // 1/3,600 degree
    IntBox box{double(path.front().X), double(path.front().Y), double(path.front().X), double(path.front().Y)};
    for (const ClipperLib::IntPoint& p : path) {
        box.left = std::min(box.left, double(p.X));
        box.right = std::max(box.right, double(p.X));
        box.bottom = std::min(box.bottom, double(p.Y));
        box.top = std::max(box.top, double(p.Y));
    }
    return {box.left - kMargin, box.bottom - kMargin, box.right + kMargin, box.top + kMargin};
}

using DoublePoint = std::pair<double, double>;

ClipperLib::IntPoint rounded(const DoublePoint& p)
{
    return {static_cast<ClipperLib::cInt>(std::llround(p.first)),
            static_cast<ClipperLib::cInt>(std::llround(p.second))};
}

// The part of a ring within the box, edge by edge (Sutherland-Hodgman): what the ring shares
// with anything inside the box is unchanged, and a long ring shrinks to the few vertices near
// the zone before the exact test.
ClipperLib::Path ringInBox(const std::vector<QPointF>& ring, const IntBox& box)
{
    std::vector<DoublePoint> in, out;
    in.reserve(ring.size());
    for (const QPointF& p : ring) {
        const ClipperLib::IntPoint i = toInt(p);
        in.emplace_back(double(i.X), double(i.Y));
    }
    // The sides are cut in the order left, right, bottom, top, and the output of one pass is the
    // input of the next. A ring that lies wholly beyond one side becomes empty and ends the loop.
    for (int edge = 0; edge < 4 && !in.empty(); ++edge) {
        const bool alongX = edge < 2;
        const double bound = edge == 0 ? box.left : edge == 1 ? box.right : edge == 2 ? box.bottom : box.top;
        const bool keepAbove = edge == 0 || edge == 2;
        const auto inside = [&](const DoublePoint& p) {
            const double v = alongX ? p.first : p.second;
            return keepAbove ? v >= bound : v <= bound;
        };
        // Called only when one end is inside and the other is not, so the divisor cannot be zero.
        // With a bound of 100 and an edge from 40 to 140, t is 60 / 100 = 0.6 and the cut falls on
        // 100.
        const auto cut = [&](const DoublePoint& a, const DoublePoint& b) {
            const double t =
                alongX ? (bound - a.first) / (b.first - a.first) : (bound - a.second) / (b.second - a.second);
            return DoublePoint(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second));
        };
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            // The vertex before the first is the last one, so the closing edge is cut too, whether
            // or not the ring repeats its first point.
            const DoublePoint& previous = in[(i + in.size() - 1) % in.size()];
            const DoublePoint& current = in[i];
            if (inside(current)) {
                if (!inside(previous))
                    out.push_back(cut(previous, current));
                out.push_back(current);
            } else if (inside(previous)) {
                // An edge going out leaves just its crossing point; an edge coming in gives the
                // crossing and then the vertex, which keeps the ring's order.
                out.push_back(cut(previous, current));
            }
        }
        in.swap(out);
    }
    ClipperLib::Path path;
    path.reserve(in.size());
    for (const DoublePoint& p : in)
        path.push_back(rounded(p));
    return path;
}

// The segments of a line within the box (Liang-Barsky), each on its own.
void lineInBox(const std::vector<QPointF>& line, const IntBox& box, ClipperLib::Paths& pieces)
{
    for (size_t i = 1; i < line.size(); ++i) {
        const ClipperLib::IntPoint a = toInt(line[i - 1]), b = toInt(line[i]);
        const double x = double(a.X), y = double(a.Y), dx = double(b.X - a.X), dy = double(b.Y - a.Y);
        double t0 = 0.0, t1 = 1.0;
        bool outside = false;
        // A negative p means the segment enters across that side and raises t0; a positive p means
        // it leaves and lowers t1. For x = 0, dx = 200 and a box from 50 to 150, the first pair
        // gives t0 = 0.25 and the second t1 = 0.75, so the piece runs from 50 to 150.
        for (const auto& [p, q] : {std::pair<double, double>{-dx, x - box.left},
                                   {dx, box.right - x},
                                   {-dy, y - box.bottom},
                                   {dy, box.top - y}}) {
            // The segment runs parallel to this side, so there is no crossing to compute and a
            // division by zero to avoid; it is out if it lies beyond the side.
            if (p == 0.0) {
                outside = outside || q < 0.0;
                continue;
            }
            const double r = q / p;
            if (p < 0.0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
        }
        if (outside || t0 > t1)
            continue;
        pieces.push_back({rounded({x + t0 * dx, y + t0 * dy}), rounded({x + t1 * dx, y + t1 * dy})});
    }
}

// Each part of a line; the rings of an area that lie within no other ring (holes stay with
// the ring around them).
std::vector<size_t> piecesOf(const FeatureGeometry& g)
{
    std::vector<size_t> pieces;
    for (size_t i = 0; i < g.parts.size(); ++i) {
        if (g.parts[i].size() < 2)
            continue;
        bool outer = true;
        if (g.type == FeatureGeometry::Area) {
            // One vertex stands for the whole ring, which holds as long as rings do not cross.
            // PointInPolygon gives 1 strictly inside and -1 on the edge, so a vertex on another
            // ring's edge is not counted as within it.
            const ClipperLib::IntPoint first = toInt(g.parts[i].front());
            int around = 0;
            for (size_t j = 0; j < g.parts.size(); ++j)
                if (j != i && g.parts[j].size() > 2 && ClipperLib::PointInPolygon(first, toPath(g.parts[j])) == 1)
                    ++around;
            // An even count is an outer ring and an odd one a hole. A ring inside a hole of a
            // larger ring has a count of 2 and so is a piece of its own.
            outer = around % 2 == 0;
        }
        if (outer)
            pieces.push_back(i);
    }
    return pieces;
}

}  // namespace

// ---- the index ----

std::shared_ptr<const GroundingIndex> GroundingIndex::of(const std::shared_ptr<const ChartStore>& store)
{
    return indexOfStore<GroundingIndex>(store);
}

GroundingIndex::GroundingIndex(const ChartStore& store)
{
    const int sounding = classCodeOf(QStringLiteral("SOUNDG"));
    for (const auto& cell : store.cellsByScale()) {
        // Entries follow the store's order, and search relies on their numbers to return hazards
        // in that order.
        for (const auto& object : cell->features) {
            const FeatureGeometry& g = object->geometry;
            // Only the class is tested here, not filters or depth limits, so one index can serve
            // searches under different rules.
            if (g.type == FeatureGeometry::None || g.parts.empty() || !HazardRules::knows(*object, cell->cellType))
                continue;
            // A sounding object can hold many points with different depths. Each becomes an entry
            // with a rectangle of no size, to be judged and reported on its own.
            if (object->classCode == sounding && g.type == FeatureGeometry::Point) {
                const auto& points = g.parts.front();
                for (size_t i = 0; i < points.size(); ++i) {
                    // A point without a stored depth gets NaN, which search treats as dangerous.
                    const double depth = i < g.depths.size() ? g.depths[i] : qQNaN();
                    add({object, cell->cellType, QRectF(points[i], QSizeF(0, 0)), int(i), depth, {}});
                }
                continue;
            }
            const bool parts = g.parts.size() > 1 && g.type != FeatureGeometry::Point;
            add({object, cell->cellType, g.bounds, -1, qQNaN(), parts ? piecesOf(g) : std::vector<size_t>()});
        }
    }
}

void GroundingIndex::add(Entry entry)
{
    // The entry's number is its position in m_entries, so it is taken before the push.
    const auto index = static_cast<unsigned>(m_entries.size());
    const QRectF& b = entry.bounds;
    // QRectF::united drops rectangles of no size, such as points.
    if (m_entries.empty()) {
        m_extent = b;
    } else {
        const double west = std::min(m_extent.left(), b.left()), east = std::max(m_extent.right(), b.right());
        const double south = std::min(m_extent.top(), b.top()), north = std::max(m_extent.bottom(), b.bottom());
        m_extent = QRectF(west, south, east - west, north - south);
    }
    // Floor, not a cast, because a cast rounds towards zero: -0.5 and 0.5 would both fall in
    // square 0 instead of -1 and 0.
    const int x0 = int(std::floor(b.left() / kGridDegrees)), x1 = int(std::floor(b.right() / kGridDegrees));
    const int y0 = int(std::floor(b.top() / kGridDegrees)), y1 = int(std::floor(b.bottom() / kGridDegrees));
    m_entries.push_back(std::move(entry));
    // Counted in double so that a huge box cannot overflow int. A box of 16 by 16 squares makes
    // 256 and still goes into the grid; 17 by 16 makes 272 and goes to m_wide alone.
    if ((double(x1) - x0 + 1) * (double(y1) - y0 + 1) > kCellsForWide) {
        m_wide.push_back(index);
        return;
    }
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            m_grid[key(x, y)].push_back(index);
}

std::vector<ZoneHazard> GroundingIndex::search(const std::vector<QPointF>& zoneIn, const HazardRules& rules) const
{
    std::vector<ZoneHazard> found;
    if (zoneIn.size() < 3 || m_entries.empty())
        return found;
    // Longitudes continue from the first vertex, across 180° if need be.
    std::vector<QPointF> zone;
    zone.reserve(zoneIn.size());
    for (const QPointF& p : zoneIn) {
        // A zone starting at 179.9 with a next vertex at -179.9 has a difference of -359.8, so
        // that vertex becomes 180.1. Otherwise the bounding box would span nearly the whole globe.
        double lon = p.x();
        while (lon - zoneIn.front().x() > 180.0)
            lon -= 360.0;
        while (lon - zoneIn.front().x() < -180.0)
            lon += 360.0;
        zone.emplace_back(lon, p.y());
    }
    const QRectF zoneBounds = boundsOf(zone);

    std::vector<std::pair<unsigned, double>> candidates;  // entry, shift of the zone
    // Stored longitudes may lie a full turn from the zone's. A zone from 179.8 to 180.1 meets
    // objects at -179.95 only after the shift by -360.
    for (const double shift : {0.0, -360.0, 360.0}) {
        const QRectF shifted = zoneBounds.translated(shift, 0.0);
        if (!meet(shifted, m_extent))
            continue;
        const int x0 = int(std::floor(shifted.left() / kGridDegrees));
        const int x1 = int(std::floor(shifted.right() / kGridDegrees));
        const int y0 = int(std::floor(shifted.top() / kGridDegrees));
        const int y1 = int(std::floor(shifted.bottom() / kGridDegrees));
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                const auto cell = m_grid.constFind(key(x, y));
                if (cell == m_grid.constEnd())
                    continue;
                for (unsigned e : *cell)
                    candidates.emplace_back(e, shift);
            }
        }
        // Wide entries are in no grid square, so they have to be added here.
        for (unsigned e : m_wide)
            candidates.emplace_back(e, shift);
    }
    // An object that covers several squares is listed once per square. Sorting brings the repeats
    // together for unique and restores the order of the entries.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     candidates.end());

    ClipperLib::Path zonePaths[3];  // by shift: 0, -360, +360
    const auto zonePath = [&](double shift) -> const ClipperLib::Path& {
        ClipperLib::Path& path = zonePaths[shift == 0.0 ? 0 : shift < 0.0 ? 1 : 2];
        // An empty path means not built yet; the zone has at least three vertices, so a built path
        // is not empty.
        if (path.empty())
            path = toPath(zone, shift);
        return path;
    };
    for (const auto& [index, shift] : candidates) {
        const Entry& entry = m_entries[index];
        const QRectF shiftedBounds = zoneBounds.translated(shift, 0.0);
        // Sharing a grid square does not mean the boxes meet. This cheap test comes before the
        // rules, and the rules before the costly exact test.
        if (!meet(entry.bounds, shiftedBounds))
            continue;
        const int priority = rules.priority(*entry.object, entry.cellType);
        if (priority <= 0)
            continue;
        // A sounding counts where it is shallower than the safety depth, or of no known depth.
        if (entry.point >= 0 && !std::isnan(entry.depth) && entry.depth >= rules.safetyDepth)
            continue;
        if (!touches(entry, zonePath(shift)))
            continue;
        ZoneHazard hazard{entry.object, entry.cellType, priority, std::nullopt, std::nullopt};
        if (entry.point >= 0)
            hazard.point = entry.object->geometry.parts.front()[size_t(entry.point)];
        // Whoever reads the points of an object sees one part: each part in the zone comes
        // back on its own, so that none is missed.
        const size_t before = found.size();
        if (entry.pieces.size() > 1) {
            for (size_t piece : entry.pieces) {
                if (!partsTouch(entry.object->geometry, {piece}, zonePath(shift)))
                    continue;
                found.push_back(hazard);
                found.back().part = piece;
            }
        }
        // Nothing was added by piece, so the object comes back once with no part set. Soundings
        // and objects of one part take this path.
        if (found.size() == before)
            found.push_back(std::move(hazard));
    }
    return found;
}

bool GroundingIndex::touches(const Entry& entry, const ClipperLib::Path& zonePath) const
{
    const FeatureGeometry& g = entry.object->geometry;
    // Nonzero covers both inside (1) and on the zone's edge (-1).
    if (entry.point >= 0)
        return ClipperLib::PointInPolygon(toInt(g.parts.front()[size_t(entry.point)]), zonePath) != 0;
    if (g.type == FeatureGeometry::Point) {
        for (const auto& part : g.parts)
            for (const QPointF& p : part)
                if (ClipperLib::PointInPolygon(toInt(p), zonePath) != 0)
                    return true;
        return false;
    }
    // The parts go in together so that the odd-even rule cuts the holes out: a zone wholly inside
    // a hole does not touch the area.
    std::vector<size_t> all(g.parts.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return partsTouch(g, all, zonePath);
}

bool GroundingIndex::partsTouch(const FeatureGeometry& g, const std::vector<size_t>& parts,
                                const ClipperLib::Path& zonePath)
{
    ClipperLib::Clipper clipper;
    const bool open = g.type == FeatureGeometry::Line;
    const IntBox box = boxOf(zonePath);
    ClipperLib::Paths subject;
    for (size_t i : parts) {
        if (g.parts[i].size() < 2)
            continue;
        if (open) {
            lineInBox(g.parts[i], box, subject);
        } else {
            // Fewer than three vertices enclose nothing, so such a remainder is left out.
            ClipperLib::Path ring = ringInBox(g.parts[i], box);
            if (ring.size() >= 3)
                subject.push_back(std::move(ring));
        }
    }
    // Nothing came near the zone, which settles the question without running Clipper.
    if (subject.empty())
        return false;
    // Clipper throws when a coordinate is beyond its range; as in nonEmpty, the object is then
    // reported.
    try {
        clipper.AddPaths(subject, ClipperLib::ptSubject, !open);
        clipper.AddPath(zonePath, ClipperLib::ptClip, true);
    } catch (const ClipperLib::clipperException&) {
        return true;
    }
    return nonEmpty(clipper, open);
}

// ---- the result ----

FakeGroundingCheckResults::FakeGroundingCheckResults(std::vector<ZoneHazard> found, HazardRules rules,
                                                     std::list<QGeoCoordinate> zone)
    : m_found(std::move(found)), m_isScripted(false), m_zone(std::move(zone)), m_rules(std::move(rules))
{
}

FakeGroundingCheckResults::FakeGroundingCheckResults(std::vector<IChartObjectSP> scripted,
                                                     std::list<QGeoCoordinate> zone)
    : m_scripted(std::move(scripted)), m_isScripted(true), m_zone(std::move(zone))
{
}

bool FakeGroundingCheckResults::getObjects(std::list<IChartObjectSP>& objects) const
{
    if (m_isScripted) {
        // Objects are appended and the caller's list is not cleared, here and below.
        objects.insert(objects.end(), m_scripted.begin(), m_scripted.end());
        return true;
    }
    for (const auto& hazard : hazards())
        objects.push_back(std::const_pointer_cast<HazardObject>(hazard));
    return true;
}

std::vector<std::shared_ptr<const HazardObject>> FakeGroundingCheckResults::hazards() const
{
    std::vector<std::shared_ptr<const HazardObject>> out;
    if (m_isScripted) {
        // Scripted objects of other types are skipped, so this can return fewer than getObjects
        // does.
        for (const auto& object : m_scripted)
            if (auto hazard = std::dynamic_pointer_cast<const HazardObject>(object))
                out.push_back(std::move(hazard));
        return out;
    }
    // The rules are copied under the lock and used after its release, so one call works with one
    // set of filters. m_found is const and needs no lock.
    HazardRules rules;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        rules = m_rules;
    }
    out.reserve(m_found.size());
    for (const ZoneHazard& hazard : m_found) {
        if (rules.priority(*hazard.object, hazard.cellType) <= 0)
            continue;
        // The rules above only decide whether the hazard is kept; the priority is the one found by
        // the search. New objects are made on each call, so compare them with isEqual, not by
        // pointer.
        out.push_back(std::make_shared<const HazardObject>(hazard.object, hazard.priority, hazard.point, hazard.part));
    }
    return out;
}

std::vector<std::shared_ptr<const HazardObject>> FakeGroundingCheckResults::shownHazards() const
{
    // No list means that everything is shown, while an empty list means that nothing is.
    std::optional<std::list<IChartObjectSP>> shown;
    {
        // The lock must end before hazards() is called, since that locks the same mutex and
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(m_mutex);
        shown = m_shown;
    }
    std::vector<std::shared_ptr<const HazardObject>> out = hazards();
    if (!shown)
        return out;
    out.erase(std::remove_if(out.begin(), out.end(),
                             [&](const std::shared_ptr<const HazardObject>& hazard) {
                                 return std::none_of(shown->begin(), shown->end(), [&](const IChartObjectSP& object) {
                                     return object && hazard->isEqual(object);
                                 });
                             }),
              out.end());
    return out;
}

void FakeGroundingCheckResults::showOnly(const std::list<IChartObjectSP>& objects)
{
    // Replaces the earlier list rather than adding to it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown = objects;
}

void FakeGroundingCheckResults::setFilters(const QHash<GroundCheckFilters, bool>& filters)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The search is not run again, so switching a filter on can bring back only objects that are
    // already in m_found.
    m_rules.filters = filters;
}

QHash<GroundCheckFilters, bool> FakeGroundingCheckResults::filters() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rules.filters;
}

}  // namespace sim
