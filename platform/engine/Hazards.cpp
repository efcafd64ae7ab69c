/*
 * Rates how dangerous a chart object is and finds the dangerous ones near a track. Two tables give
 * a class its rule, one for user charts and one for other cells, and the rating combines that rule
 * with the object's attributes, the limits and the filters. The index splits the geometry of
 * objects that have a rule into segments and points filed in a grid. A Search walks a track over
 * that grid and measures distances on a flat plane laid out for each track segment. It keeps
 * caches and marks between calls, so two threads must not use one Search together.
 */
#include "Hazards.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "sdk/FeatureAttributeCodeEnum.h"

namespace sim {

namespace {

// Kinds of rule, each with the class filter it answers to.
enum class Kind {
    DepthArea,  // DRVAL1 below the safety contour
    Land,  // always
    DepthContour,  // VALDCO below the safety contour
    Danger,  // VALSOU above the safety depth is safe
    Sounding,  // judged per point
    Clearance,  // VERCLR above the safety height is safe
    NavAid,  // always
    EngineSubKind,  // class 8200: only with sub-kind 2
    Special,  // a special-condition area
    RestrictedArea,  // 208, or 209 / 210 by its restrictions and category
    UserArea,  // in a user chart
};

struct Rule
{
    Kind kind;
    GroundCheckFilters filter;
};

// An attribute code, not a class: Kind::EngineSubKind looks for the value 2 in it.
constexpr int kEngineSubKind = 8196;
constexpr int kEngineAlertingClass = 8200;
constexpr int kAvoidedArea = 14;  // RESTRN: area to be avoided
constexpr int kPssa = 28;  // CATREA: particularly sensitive sea area
// Side of a grid square, about 550 m of latitude.
constexpr double kCellDegrees = 0.005;

void add(QHash<int, Rule>& rules, std::initializer_list<const char*> acronyms, Rule rule)
{
    // Insert replaces an earlier rule for the same code, so a class has one rule per table and the
    // last one added wins.
    for (const char* acronym : acronyms)
        rules.insert(classCodeOf(QLatin1String(acronym)), rule);
}

const QHash<int, Rule>& encRules()
{
    // Built on the first call; C++ makes other threads wait until a static local is ready, so no
    // lock is needed.
    static const QHash<int, Rule> rules = [] {
        QHash<int, Rule> r;
        add(r, {"DEPARE"}, {Kind::DepthArea, SAFETY_CONTOUR});
        add(r, {"LNDARE", "COALNE"}, {Kind::Land, SAFETY_CONTOUR});
        add(r, {"DEPCNT"}, {Kind::DepthContour, SAFETY_CONTOUR});
        add(r, {"OBSTRN", "UWTROC", "WRECKS"}, {Kind::Danger, NAVIGATIONAL_HAZARDS});
        add(r, {"SOUNDG"}, {Kind::Sounding, NAVIGATIONAL_HAZARDS});
        add(r, {"BRIDGE", "CBLOHD", "PIPOHD", "CONVYR"}, {Kind::Clearance, NAVIGATIONAL_HAZARDS});
        add(r, {"BOYCAR", "BOYINB", "BOYISD", "BOYLAT", "BOYSAW", "BOYSPP", "BCNCAR", "BCNISD",
                "BCNLAT", "BCNSAW", "BCNSPP", "LITFLT", "PYLONS", "DAMCON", "GATCON", "FLODOC",
                "MORFAC", "OILBAR", "DOCARE", "LOKBSN", "DRGARE", "CANALS", "ICEARE"},
            {Kind::NavAid, NAVIGATIONAL_HAZARDS});
        // These classes are given by number, without an acronym to look up.
        for (int engineClass : {8195, 21384, 21385, 21386, 56000})
            r.insert(engineClass, {Kind::NavAid, NAVIGATIONAL_HAZARDS});
        r.insert(kEngineAlertingClass, {Kind::EngineSubKind, NAVIGATIONAL_HAZARDS});
        add(r, {"ACHARE"}, {Kind::Special, ANCORAGE_AREA});
        add(r, {"CTNARE"}, {Kind::Special, CAUTION_AREA});
        add(r, {"MIPARE"}, {Kind::Special, MILITARY_PRACTICE_AREA});
        add(r, {"MARCUL"}, {Kind::Special, MARINE_FARM_CULTURE});
        add(r, {"SPLARE"}, {Kind::Special, SEA_PLANE_LANDING_AREA});
        add(r, {"ISTZNE"}, {Kind::Special, INSHORE_TRAFFIC_ZONE});
        add(r, {"OFSPLF"}, {Kind::Special, OFFSHORE_PODUCTION_AREA});
        add(r, {"RESARE"}, {Kind::RestrictedArea, RESTRICTED_AREA});
        add(r, {"SUBTLN"}, {Kind::Special, SUBMARINE_TRANSIT_LINE});
        add(r, {"TSEZNE"}, {Kind::Special, TRAFFIC_SEPARATION_ZONE});
        add(r, {"ICNARE"}, {Kind::Special, AREAS_SPECIAL_CONDITIONS});
        return r;
    }();
    return rules;
}

const QHash<int, Rule>& userChartRules()
{
    static const QHash<int, Rule> rules = [] {
        QHash<int, Rule> r;
        // RESARE and DEPCNT are in both tables with different rules. In a user chart a DEPCNT
        // rates 3 whatever its VALDCO, while elsewhere it rates 1 when its value is below the
        // safety contour or unknown.
        add(r, {"ACHARE", "CTSARE", "FSHZNE"}, {Kind::UserArea, INFORMATION_AREAS});
        add(r, {"DMPGRD", "PIPARE", "CBLARE", "RESARE"}, {Kind::UserArea, PROTECTED_AREAS});
        add(r, {"FERYRT", "DWRTCL"}, {Kind::UserArea, SHIP_ROUTING_SYSTEMS_AND_FERRY_ROUTES});
        add(r, {"DEPCNT", "CONZNE", "EXEZNE"}, {Kind::UserArea, MISCELLANEOUS});
        return r;
    }();
    return rules;
}

bool listHolds(const FakeChartObject& object, int code, int wanted)
{
    QVariant value;
    try {
        if (!object.attributes.read(code, value))
            return false;
    } catch (...) {
        // A failed read counts as the value not being there.
        return false;
    }
    const QVariantList list = value.toList();
    // A single value converts to an empty list and is compared directly. A value that is no number
    // reads as 0, which matches none of the wanted values 2, 14 and 28.
    if (list.isEmpty())
        return value.toInt() == wanted;
    return std::any_of(list.begin(), list.end(), [&](const QVariant& v) { return v.toInt() == wanted; });
}

// Below the limit, or unknown: dangerous.
bool notAbove(const FakeChartObject& object, int code, double limit)
{
    // Written as a negation because a comparison with NaN is false: an unknown value then comes
    // out as dangerous, which "< limit" would not do. With a limit of 10, a value of 10 passes and
    // 9.9 does not.
    return !(numberAttribute(object, code) >= limit);
}

// Metres per degree of latitude and of longitude about a latitude (WGS-84, series).
struct Scale
{
    explicit Scale(double latitude)
    {
        const double phi = latitude * M_PI / 180.0;
        y = 111132.92 - 559.82 * std::cos(2 * phi) + 1.175 * std::cos(4 * phi);
        // At the equator this gives about 111,319 m and at 60° about 55,800 m. The floor of 1
        // keeps the value positive at the poles, where near divides by it.
        x = std::max(1.0, 111412.84 * std::cos(phi) - 93.5 * std::cos(3 * phi) + 0.118 * std::cos(5 * phi));
    }
    double x, y;
};

// Brings a difference of longitudes to the short way round: 359.8 becomes -0.2. Both 180 and -180
// are left as they are.
double wrap(double degrees)
{
    while (degrees > 180.0)
        degrees -= 360.0;
    while (degrees < -180.0)
        degrees += 360.0;
    return degrees;
}

// Planar metres about an origin.
struct Frame
{
    Frame(const QPointF& origin, const Scale& scale) : o(origin), s(scale) {}
    // Wrapping the difference keeps points on both sides of 180° close together: from an origin at
    // 179.9, a point at -179.9 lies 0.2° east. One scale serves the whole plane, so distances are
    // good only near the origin.
    QPointF operator()(const QPointF& p) const { return {wrap(p.x() - o.x()) * s.x, (p.y() - o.y()) * s.y}; }
    QPointF o;
    Scale s;
};

double pointSegment(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    // A segment of no length, as points are stored, has no direction to project on; t = 0 then
    // measures to a.
    double t = length2 > 0.0 ? QPointF::dotProduct(p - a, ab) / length2 : 0.0;
    // Clamping moves a foot that falls beyond an end back to that end. For a = (0, 0), b = (10, 0)
    // and p = (13, 4), t goes from 1.3 to 1 and the distance is 5.
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

double cross(const QPointF& a, const QPointF& b)
{
    return a.x() * b.y() - a.y() * b.x();
}

bool segmentsCross(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    // The signs tell on which side of one segment the ends of the other lie; the two cross when
    // both pairs are split. Touching or collinear segments give a zero and answer false, which
    // leaves them to the end-point distances in segmentSegment.
    const double d1 = cross(b - a, c - a), d2 = cross(b - a, d - a);
    const double d3 = cross(d - c, a - c), d4 = cross(d - c, b - c);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

double segmentSegment(const QPointF& a, const QPointF& b, const QPointF& c, const QPointF& d)
{
    if (segmentsCross(a, b, c, d))
        return 0.0;
    // Segments that do not cross are closest at an end of one of them, so four point distances are
    // enough.
    return std::min({pointSegment(a, c, d), pointSegment(b, c, d), pointSegment(c, a, b), pointSegment(d, a, b)});
}

}  // namespace

int HazardRules::priority(const FakeChartObject& object, int cellType) const
{
    // An excluded class rates 0 before its rule or filter is looked at.
    if (excludedClasses.count(object.classCode))
        return 0;
    const QHash<int, Rule>& rules = cellType == IChartCell::kUserChartCell ? userChartRules() : encRules();
    const auto found = rules.constFind(object.classCode);
    if (found == rules.constEnd())
        return 0;
    const Rule rule = *found;
    // The result is 1, 2 or 3, with 1 the most urgent, or 0 for no hazard. Without a default case,
    // compilers can warn when a new Kind has no branch.
    switch (rule.kind) {
    case Kind::DepthArea: return isOn(rule.filter) && notAbove(object, DRVAL1, safetyContour) ? 1 : 0;
    case Kind::Land: return isOn(rule.filter) ? 1 : 0;
    case Kind::DepthContour: return isOn(rule.filter) && notAbove(object, VALDCO, safetyContour) ? 1 : 0;
    case Kind::Danger: return isOn(rule.filter) && notAbove(object, VALSOU, safetyDepth) ? 2 : 0;
    case Kind::Clearance: return isOn(rule.filter) && notAbove(object, VERCLR, safetyHeight) ? 2 : 0;
    // The depth of a sounding is not checked here, because one object can hold many; both searches
    // compare each point with the safety depth themselves.
    case Kind::Sounding:
    case Kind::NavAid: return isOn(rule.filter) ? 2 : 0;
    case Kind::EngineSubKind: return isOn(rule.filter) && listHolds(object, kEngineSubKind, 2) ? 2 : 0;
    // Two switches must be on, the class's own and the general one for special conditions.
    case Kind::Special: return isOn(rule.filter) && isOn(AREAS_SPECIAL_CONDITIONS) ? 3 : 0;
    case Kind::RestrictedArea: {
        // The object's attributes choose the filter here, not the one in the table, and the first
        // match wins. An area with both RESTRN 14 and CATREA 28 answers to AREA_STOBEAVIODED
        // alone.
        const GroundCheckFilters filter = listHolds(object, RESTRN, kAvoidedArea) ? AREA_STOBEAVIODED
                                          : listHolds(object, CATREA, kPssa)      ? PARTICULARY_SENSITIVE_SEA_AREA
                                                                                  : RESTRICTED_AREA;
        return isOn(filter) && isOn(AREAS_SPECIAL_CONDITIONS) ? 3 : 0;
    }
    case Kind::UserArea: return isOn(rule.filter) && isOn(USER_DEFINED_AREAS_FOR_WHICH_SPECIAL_CONDITION_EXIST) ? 3 : 0;
    }
    return 0;
}

bool HazardRules::knows(const FakeChartObject& object, int cellType)
{
    // Filters, limits and excluded classes play no part, so an index built with this test stays
    // valid when they change.
    const QHash<int, Rule>& rules = cellType == IChartCell::kUserChartCell ? userChartRules() : encRules();
    return rules.contains(object.classCode);
}

HazardObject::HazardObject(std::shared_ptr<const FakeChartObject> object, int priority, std::optional<QPointF> point,
                           std::optional<size_t> part)
    : m_object(std::move(object)), m_priority(priority), m_point(point), m_part(part)
{
}

bool HazardObject::getGeometryPoints(std::vector<QGeoCoordinate>& points) const
{
    // A part takes precedence, then the whole object, and the single point is used only when it is
    // set.
    if (m_part)
        return m_object->geometry.partPoints(*m_part, points);
    if (!m_point)
        return m_object->getGeometryPoints(points);
    // The stored point is (longitude, latitude), but QGeoCoordinate takes latitude first. The
    // remainder folds the longitude into -180 to 180, so 190 becomes -170.
    points.emplace_back(m_point->y(), std::remainder(m_point->x(), 360.0));
    return true;
}

bool HazardObject::getAttributeValue(int code, QVariant& value) const
{
    // The priority belongs to this hazard and is answered here; other codes go to the chart
    // object.
    if (code == HAZARD_PRIORITY) {
        value = m_priority;
        return true;
    }
    return m_object->getAttributeValue(code, value);
}

bool HazardObject::isEqual(const IChartObjectSP& other) const
{
    // Two hazards are equal only with the same point and part, so two soundings of one object
    // differ. The inner object is unwrapped, so that chart objects are compared with each other.
    if (const auto* hazard = dynamic_cast<const HazardObject*>(other.get()))
        return hazard->m_point == m_point && hazard->m_part == m_part &&
               (hazard->m_object == m_object ||
                m_object->isEqual(std::const_pointer_cast<FakeChartObject>(hazard->m_object)));
    // Against a plain chart object the point and part do not count: each hazard made from an
    // object matches it.
    return m_object->isEqual(other);
}

std::shared_ptr<const HazardIndex> HazardIndex::of(const std::shared_ptr<const ChartStore>& store)
{
    return indexOfStore<HazardIndex>(store);
}

HazardIndex::HazardIndex(const ChartStore& store)
{
    const QHash<int, Rule>& enc = encRules();
    const QHash<int, Rule>& user = userChartRules();
    for (const auto& cell : store.cellsByScale()) {
        const QHash<int, Rule>& rules = cell->cellType == IChartCell::kUserChartCell ? user : enc;
        for (const auto& object : cell->features) {
            // Objects without a rule are left out, so no search spends time on them.
            const auto rule = rules.constFind(object->classCode);
            if (rule == rules.constEnd() || object->geometry.type == FeatureGeometry::None)
                continue;
            // The third coordinate is a depth only for soundings.
            const bool sounding = rule->kind == Kind::Sounding;
            const auto entry = static_cast<unsigned>(m_entries.size());
            const bool area = object->geometry.type == FeatureGeometry::Area;
            // Areas are also listed separately, since a track well inside one may have no edge
            // within reach.
            m_entries.push_back({object, cell->cellType, area});
            if (area)
                m_areas.push_back(entry);
            const FeatureGeometry& g = object->geometry;
            if (g.type == FeatureGeometry::Point) {
                // The depths form one list across the parts, so n runs on from part to part
                // instead of restarting.
                size_t n = 0;
                for (const auto& part : g.parts) {
                    for (const QPointF& p : part) {
                        const double depth = sounding && n < g.depths.size() ? g.depths[n] : qQNaN();
                        // A point is stored as a segment whose ends are equal, so a single
                        // distance test serves points and edges.
                        add({entry, p, p, depth});
                        ++n;
                    }
                }
                continue;
            }
            for (const auto& part : g.parts) {
                // Writing i + 1 < size avoids subtracting from an unsigned size, which would wrap
                // round for an empty part.
                for (size_t i = 0; i + 1 < part.size(); ++i)
                    add({entry, part[i], part[i + 1]});
                if (part.size() == 1)
                    add({entry, part[0], part[0]});
            }
        }
    }
}

void HazardIndex::add(const Primitive& primitive)
{
    const auto index = static_cast<unsigned>(m_primitives.size());
    m_primitives.push_back(primitive);
    const double west = std::min(primitive.a.x(), primitive.b.x()), east = std::max(primitive.a.x(), primitive.b.x());
    const double south = std::min(primitive.a.y(), primitive.b.y()), north = std::max(primitive.a.y(), primitive.b.y());
    // Files the primitive under the squares of its bounding box, including some that a slanting
    // segment does not cross. Longitudes 0.012 to 0.018 divide to 2.4 and 3.6 and give columns 2
    // and 3.
    for (int x = int(std::floor(west / kCellDegrees)); x <= int(std::floor(east / kCellDegrees)); ++x) {
        for (int y = int(std::floor(south / kCellDegrees)); y <= int(std::floor(north / kCellDegrees)); ++y)
            m_grid[key(x, y)].push_back(index);
    }
}

HazardIndex::Search::Search(const HazardIndex& index, const HazardRules& rules)
    : m_index(index), m_rules(rules), m_priority(index.m_entries.size(), -1),
      m_seenPrimitive(index.m_primitives.size(), 0), m_foundObject(index.m_entries.size(), 0)
{
}

int HazardIndex::Search::priorityOf(size_t object)
{
    // The rules are asked once per object and the answer kept; reading attributes for each
    // primitive of a long coast would be slow.
    if (m_priority[object] < 0) {
        const Entry& entry = m_index.m_entries[object];
        m_priority[object] = static_cast<signed char>(m_rules.priority(*entry.object, entry.cellType));
    }
    return m_priority[object];
}

void HazardIndex::Search::near(const std::vector<QPointF>& track, double metres, std::vector<Found>& found)
{
    // An infinite or NaN distance would give grid bounds that do not fit in an int.
    if (track.empty() || !std::isfinite(metres))
        return;
    // A negative distance becomes 0, which finds only what the track touches or crosses.
    metres = std::max(0.0, metres);
    // A new number makes the marks of earlier calls stale, so they need not be cleared.
    ++m_track;
    const auto take = [&](unsigned entry, int priority) {
        // An object is reported once per call, however many of its edges are near. Results are
        // added to whatever found already holds.
        if (m_foundObject[entry] == m_track)
            return;
        m_foundObject[entry] = m_track;
        found.push_back({m_index.m_entries[entry].object, priority});
    };

    // An area around the track's start: the whole track may lie inside it.
    const QPointF& start = track.front();
    // Testing the start is enough: a track that starts outside and goes in has to cross an edge,
    // and the segment test below finds that.
    for (unsigned entry : m_index.m_areas) {
        const int priority = priorityOf(entry);
        if (priority > 0 && m_foundObject[entry] != m_track &&
            areaContains(m_index.m_entries[entry].object->geometry, start))
            take(entry, priority);
    }

    // A track of one point is handled as one segment of no length.
    const size_t segments = track.size() == 1 ? 1 : track.size() - 1;
    for (size_t s = 0; s < segments; ++s) {
        const QPointF a = track[s];
        // The second point goes the short way round, across 180° if need be.
        const QPointF b = track.size() == 1 ? a : QPointF(a.x() + wrap(track[s + 1].x() - a.x()), track[s + 1].y());
        // The scale is taken at the segment's middle latitude, so a long track gets a fresh one
        // for each segment.
        const Scale scale((a.y() + b.y()) / 2.0);
        const Frame frame(a, scale);
        const QPointF pa = frame(a), pb = frame(b);
        // The reach in degrees depends on latitude: at 60°, 1,000 m is about 0.018° of longitude
        // but 0.009° of latitude. The cap of 180 matters near the poles, where a degree of
        // longitude shrinks towards nothing.
        const double dLon = std::min(180.0, metres / scale.x), dLat = metres / scale.y;
        const int x0 = int(std::floor((std::min(a.x(), b.x()) - dLon) / kCellDegrees));
        const int x1 = int(std::floor((std::max(a.x(), b.x()) + dLon) / kCellDegrees));
        const int y0 = int(std::floor((std::min(a.y(), b.y()) - dLat) / kCellDegrees));
        const int y1 = int(std::floor((std::max(a.y(), b.y()) + dLat) / kCellDegrees));
        // A primitive filed in several squares is measured once per segment. The next segment
        // needs a new stamp, because what was too far from this one may be near that one.
        ++m_stamp;
        const auto look = [&](unsigned p) {
            if (m_seenPrimitive[p] == m_stamp)
                return;
            m_seenPrimitive[p] = m_stamp;
            const Primitive& primitive = m_index.m_primitives[p];
            // Its object has already been reported in this call, so the distance no longer
            // matters.
            if (m_foundObject[primitive.entry] == m_track)
                return;
            const int priority = priorityOf(primitive.entry);
            if (priority <= 0)
                return;
            // A sounding counts where it is shallower than the safety depth, or of no known depth.
            if (!std::isnan(primitive.depth) && primitive.depth >= m_rules.safetyDepth)
                return;
            // Both segments are placed in the same frame before measuring, and a distance exactly
            // equal to the limit counts.
            if (segmentSegment(pa, pb, frame(primitive.a), frame(primitive.b)) <= metres)
                take(primitive.entry, priority);
        };
        // With a wide reach there can be more squares than primitives, and then going through the
        // primitives directly is less work. Counting in double avoids int overflow.
        const double cells = (double(x1) - x0 + 1) * (double(y1) - y0 + 1);
        if (cells > double(m_index.m_primitives.size())) {
            for (unsigned p = 0; p < m_index.m_primitives.size(); ++p)
                look(p);
            continue;
        }
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                const auto cell = m_index.m_grid.constFind(m_index.key(x, y));
                if (cell == m_index.m_grid.constEnd())
                    continue;
                for (unsigned p : *cell)
                    look(p);
            }
        }
    }
}

}  // namespace sim
