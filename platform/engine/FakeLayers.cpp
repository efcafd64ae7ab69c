/*
 * Keeps what the chart's overlay layers are given, such as markers, tracks, edited points and
 * targets, so that it can be read back or drawn. The factory picks the layer class for a type
 * number; most setters then hand update a call name, the arguments to journal and a lambda that
 * makes the change. Readers take the layer's mutex themselves and return copies. The marker and
 * target layers can also present their contents as chart objects, which lets a search by rectangle
 * find them like chart features.
 */
#include "FakeLayers.h"

#include <algorithm>

#include "FakeChartObjects.h"

namespace sim {

namespace {

using LayersLock = std::lock_guard<std::mutex>;

// Wraps the position so that it can stand in a journal argument list beside plain numbers and
// flags.
QVariant coordinate(const QGeoCoordinate& c)
{
    return QVariant::fromValue(c);
}

}  // namespace

// A type without a class of its own gets a plain FakeLayer, so the result is never null. The
// caller owns the layer. A new layer class needs its case here, or its type falls through to the
// plain one.
std::unique_ptr<FakeLayer> makeCustomLayer(int type, CallJournal& journal)
{
    switch (type) {
    case CLT_Markers: return std::make_unique<FakeMarkersLayer>(type, journal);
    case CLT_Erbl: return std::make_unique<FakeErblLayer>(type, journal);
    case CLT_ZoomTool: return std::make_unique<FakeZoomToolLayer>(type, journal);
    case CLT_LogbookTrack: return std::make_unique<FakeLogbookTrackLayer>(type, journal);
    case CLT_Alerts: return std::make_unique<FakeAlertsLayer>(type, journal);
    case CLT_LoupeContour: return std::make_unique<FakeLoupeContourLayer>(type, journal);
    case CLT_EventMarks: return std::make_unique<FakeEventMarksLayer>(type, journal);
    case CLT_Waterposts: return std::make_unique<FakeWaterpostsLayer>(type, journal);
    case CLT_CellBoundary: return std::make_unique<FakeCellBoundaryLayer>(type, journal);
    case CLT_GeometryEdit: return std::make_unique<FakeGeometryEditLayer>(type, journal);
    case CLT_SearchAndRescue: return std::make_unique<FakeSARLayer>(type, journal);
    case CLT_Observation: return std::make_unique<FakeObservationLayer>(type, journal);
    case CLT_RuvantaTargets: return std::make_unique<FakeRuvantaTargetsLayer>(type, journal);
    case CLT_Rendezvous: return std::make_unique<FakeRendezvousLayer>(type, journal);
    case CLT_GroundingCheckGeometry: return std::make_unique<FakeGroundingCheckGeometryLayer>(type, journal);
    default: return std::make_unique<FakeLayer>(type, journal);
    }
}

void FakeMarkersLayer::setMarkers(const QGeoCoordinate& ship, const std::vector<Marker>& list)
{
    // The journal gets the length of the list, not its contents; the other list setters here do
    // the same.
    update("IMarkersLayer::setMarkers", {coordinate(ship), static_cast<int>(list.size())}, [&] {
        ownShip = ship;
        markers = list;
    });
}

void FakeMarkersLayer::highlightMarker(const QGeoCoordinate& position)
{
    update("IMarkersLayer::highlightMarker", {coordinate(position)}, [&] { highlighted = position; });
}

void FakeMarkersLayer::setMarkerPosition(int index, const QGeoCoordinate& position)
{
    update("IMarkersLayer::setMarkerPosition", {index, coordinate(position)}, [&] {
        // Matches the marker's own index field, not its place in the list: with markers indexed 3
        // and 7, index 7 moves the second and index 1 moves none. The loop runs to the end, so
        // markers sharing an index move together.
        for (Marker& marker : markers)
            if (marker.index == index)
                marker.position = position;
    });
}

void FakeErblLayer::setOrigin(const QGeoCoordinate& value, double headingDeg)
{
    update("IErblLayer::setOrigin", {coordinate(value), headingDeg}, [&] {
        origin = value;
        heading = headingDeg;
    });
}

void FakeErblLayer::setPoint(const QGeoCoordinate& value)
{
    update("IErblLayer::setPoint", {coordinate(value)}, [&] { point = value; });
}

void FakeZoomToolLayer::setRectangle(const std::vector<QGeoCoordinate>& corners)
{
    update("IZoomToolLayer::setRectangle", {static_cast<int>(corners.size())}, [&] { rectangle = corners; });
}

void FakeZoomToolLayer::clearRectangle()
{
    update("IZoomToolLayer::clearRectangle", {}, [&] { rectangle.clear(); });
}

// Keeps the records as given and builds a second list of the points to draw. A record without a
// latitude or longitude stays in the track but gets no point, so the lengths can differ: three
// records, one without a position, give two points.
bool FakeLogbookTrackLayer::setTrack(const std::vector<LogRecordTrack>& value, bool labels)
{
    auto points = std::make_shared<std::vector<TrackPoint>>();
    for (const auto& record : value) {
        // Both values are optional and must be tested before they are dereferenced. The point is
        // (longitude, latitude), x first.
        if (record.lat && record.lon)
            points->push_back({QPointF(*record.lon, *record.lat), record.time});
    }
    update("ILogbookTrackLayer::setTrack", {static_cast<int>(value.size()), labels}, [&] {
        track = value;
        timeLabels = labels;
        // Each call allocates a new list and puts it in place whole. Whoever still holds the
        // previous pointer goes on with an unchanged list.
        drawn = std::move(points);
    });
    return true;
}

void FakeAlertsLayer::setAlarms(const std::vector<LogRecordAlarm>& value)
{
    update("IAlertsLayer::setAlarms", {static_cast<int>(value.size())}, [&] { alarms = value; });
}

void FakeLoupeContourLayer::setContour(const std::vector<QGeoCoordinate>& corners)
{
    update("IMainSceneContourLayerForLoupe::setContour", {static_cast<int>(corners.size())},
           [&] { contour = corners; });
}

void FakeEventMarksLayer::addMark(const LogRecordOperationalMark& mark)
{
    update("IEventMarksLayer::addMark", {}, [&] { marks.push_back(mark); });
}

void FakeEventMarksLayer::setMarks(const std::vector<LogRecordOperationalMark>& value)
{
    update("IEventMarksLayer::setMarks", {static_cast<int>(value.size())}, [&] { marks = value; });
}

void FakeEventMarksLayer::updateMark(const LogRecordOperationalMark& mark)
{
    update("IEventMarksLayer::updateMark", {}, [&] {
        // Replaces in place, so the order of the marks stays. A number that is not in the list
        // changes nothing; adding is left to addMark, which appends without looking for the same
        // number.
        for (auto& kept : marks) {
            if (kept.number == mark.number)
                kept = mark;
        }
    });
}

void FakeWaterpostsLayer::setPosts(const std::vector<WaterPost>& value)
{
    update("IWaterpostsLayer::setPosts", {static_cast<int>(value.size())}, [&] { posts = value; });
}

// Adds to the cells already shown instead of replacing them. Cells are compared with isEqual, not
// by pointer, so two objects for the same cell count as one. Each addition is seen by the next
// comparison, which also drops repeats within one call: the same cell twice and a null add one
// entry.
bool FakeCellBoundaryLayer::showCellBoundaries(const std::vector<IChartCellSP>& cells)
{
    // Leaves before update, so a refused call changes nothing and does not hand its name and
    // arguments on.
    if (refusing)
        return false;
    update("ICellBoundaryLayer::showCellBoundaries", {static_cast<int>(cells.size())}, [&] {
        for (const auto& cell : cells) {
            // Nulls must stay out of the list, because the comparisons in this class call through
            // its entries without a test.
            if (cell &&
                std::none_of(shown.begin(), shown.end(), [&](const IChartCellSP& s) { return s->isEqual(cell); }))
                shown.push_back(cell);
        }
    });
    return true;
}

// False means only that the layer is refusing. A null cell or one that is not shown removes
// nothing, and the answer is still true.
bool FakeCellBoundaryLayer::hideCellBoundaries(const std::vector<IChartCellSP>& cells)
{
    if (refusing)
        return false;
    update("ICellBoundaryLayer::hideCellBoundaries", {static_cast<int>(cells.size())}, [&] {
        for (const auto& cell : cells) {
            shown.erase(std::remove_if(shown.begin(), shown.end(),
                                       [&](const IChartCellSP& s) { return cell && s->isEqual(cell); }),
                        shown.end());
        }
    });
    return true;
}

bool FakeCellBoundaryLayer::isCellBoundaryShown(const IChartCellSP& cell)
{
    LayersLock lock(mutex);
    return cell && std::any_of(shown.begin(), shown.end(), [&](const IChartCellSP& s) { return s->isEqual(cell); });
}

void FakeGeometryEditLayer::setGeometryType(int type)
{
    update("IGeometryEditLayer::setGeometryType", {type}, [&] { m_type = type; });
}

int FakeGeometryEditLayer::getGeometryType() const
{
    LayersLock lock(mutex);
    return m_type;
}

void FakeGeometryEditLayer::setPoints(const std::vector<QGeoCoordinate>& points)
{
    update("IGeometryEditLayer::setPoints", {static_cast<int>(points.size())}, [&] { m_points = points; });
}

std::vector<QGeoCoordinate> FakeGeometryEditLayer::getPoints() const
{
    LayersLock lock(mutex);
    return m_points;
}

void FakeGeometryEditLayer::insertPointAt(int index, const QGeoCoordinate& point)
{
    {
        // The journal needs the index after clamping, and that depends on the size read under the
        // lock. The method therefore locks for itself and reports through touched afterwards,
        // instead of giving update its arguments in advance.
        LayersLock lock(mutex);
        // Clamps instead of refusing: with three points, index 9 becomes 3 and appends, and -1
        // becomes 0 and goes first. An index outside 0 to size would give insert an invalid
        // iterator.
        index = std::max(0, std::min(index, static_cast<int>(m_points.size())));
        m_points.insert(m_points.begin() + index, point);
    }
    // Journalled with the index the point went to.
    touched("IGeometryEditLayer::insertPointAt", {index, coordinate(point)});
}

void FakeGeometryEditLayer::setPointAt(int index, const QGeoCoordinate& point)
{
    update("IGeometryEditLayer::setPointAt", {index, coordinate(point)}, [&] {
        // Unlike insertion, an index out of range is not clamped: the points stay as they are,
        // while the call is still passed on with the index it was given.
        if (index >= 0 && index < static_cast<int>(m_points.size()))
            m_points[index] = point;
    });
}

void FakeGeometryEditLayer::removePointAt(int index)
{
    update("IGeometryEditLayer::removePointAt", {index}, [&] {
        // Later points move down by one: after removing index 0 of three, the former index 1 is
        // the new 0. Several removals in a row should therefore go from the highest index down.
        if (index >= 0 && index < static_cast<int>(m_points.size()))
            m_points.erase(m_points.begin() + index);
    });
}

// The lambda decides and reports through cleared, which is read after update returns; this relies
// on update running the lambda before it returns. A refusal keeps both the points and the
// selection.
bool FakeGeometryEditLayer::clearGeometry()
{
    bool cleared = false;
    update("IGeometryEditLayer::clearGeometry", {}, [&] {
        cleared = !m_clearRefused;
        if (!cleared)
            return;
        m_points.clear();
        m_selection.clear();
    });
    return cleared;
}

void FakeGeometryEditLayer::setClearRefused(bool refused)
{
    std::lock_guard<std::mutex> lock(mutex);
    m_clearRefused = refused;
}

// A boundary given to setBoundary wins, even an empty one, because the flag decides and not the
// size of the list. Otherwise the framed callback answers, and without a callback the result is
// empty.
std::vector<QGeoCoordinate> FakeGeometryEditLayer::getBoundary() const
{
    std::function<std::vector<QGeoCoordinate>()> framed;
    {
        LayersLock lock(mutex);
        if (m_boundarySet)
            return m_boundary;
        // A copy, so the callable lives through the call below even if the member is replaced
        // meanwhile.
        framed = m_framedBoundary;
    }
    // Asked outside the layer's lock: the scene takes its own.
    return framed ? framed() : std::vector<QGeoCoordinate>();
}

void FakeGeometryEditLayer::setSelection(const std::vector<QGeoCoordinate>& points)
{
    update("IGeometryEditLayer::setSelection", {static_cast<int>(points.size())}, [&] { m_selection = points; });
}

void FakeGeometryEditLayer::clearSelection()
{
    update("IGeometryEditLayer::clearSelection", {}, [&] { m_selection.clear(); });
}

// Locks directly and does not go through update, so no call name is handed on for it;
// useFramedBoundary does the same.
void FakeGeometryEditLayer::setBoundary(std::vector<QGeoCoordinate> boundary)
{
    LayersLock lock(mutex);
    m_boundary = std::move(boundary);
    m_boundarySet = true;
}

void FakeGeometryEditLayer::useFramedBoundary()
{
    LayersLock lock(mutex);
    m_boundary.clear();
    // The flag has to be reset as well: with the list cleared alone, getBoundary would go on
    // answering an empty boundary.
    m_boundarySet = false;
}

std::vector<QGeoCoordinate> FakeGeometryEditLayer::selection() const
{
    LayersLock lock(mutex);
    return m_selection;
}

void FakeObservationLayer::setLops(const std::vector<LopPoint>& value)
{
    update("IObservationLayer::setLops", {static_cast<int>(value.size())}, [&] { lops = value; });
}

void FakeObservationLayer::addObservationPoint(const ObservationPoint& point)
{
    update("IObservationLayer::addObservationPoint", {}, [&] { points.push_back(point); });
}

void FakeObservationLayer::removeObservationPoint(int index)
{
    update("IObservationLayer::removeObservationPoint", {index}, [&] {
        // -1 stands for the last point: of four points, -1 removes the fourth and 0 the first. On
        // an empty list -1 fails both tests and nothing happens, as with other indexes out of
        // range.
        if (index == -1 && !points.empty())
            points.pop_back();
        else if (index >= 0 && index < static_cast<int>(points.size()))
            points.erase(points.begin() + index);
    });
}

int FakeObservationLayer::observationPointCount() const
{
    LayersLock lock(mutex);
    return static_cast<int>(points.size());
}

// Tests the index and copies the point under one lock. A count read earlier may be out of date by
// now, so callers must heed the answer; on false their point is untouched.
bool FakeObservationLayer::getObservationPoint(int index, ObservationPoint& point) const
{
    LayersLock lock(mutex);
    if (index < 0 || index >= static_cast<int>(points.size()))
        return false;
    point = points[index];
    return true;
}

void FakeObservationLayer::setObservations(const std::vector<Observation>& value)
{
    update("IObservationLayer::setObservations", {static_cast<int>(value.size())}, [&] { observations = value; });
}

void FakeGroundingCheckGeometryLayer::setBeams(const QGeoCoordinate& origin1, const QGeoCoordinate& end1,
                                               const QGeoCoordinate& origin2, const QGeoCoordinate& end2)
{
    // Four invalid coordinates are the way to clear the beams. One valid coordinate is enough to
    // store all four, so the list holds either nothing or four points, each origin followed by its
    // end.
    const bool clear = !origin1.isValid() && !end1.isValid() && !origin2.isValid() && !end2.isValid();
    update("IGroundingCheckGeometryLayer::setBeams", {}, [&] {
        beams = clear ? std::vector<QGeoCoordinate>{} : std::vector<QGeoCoordinate>{origin1, end1, origin2, end2};
    });
}

void FakeGroundingCheckGeometryLayer::setSector(const std::list<QGeoCoordinate>& polygon)
{
    update("IGroundingCheckGeometryLayer::setSector", {static_cast<int>(polygon.size())}, [&] { sector = polygon; });
}

void FakeSARLayer::showCommencePoint(const QGeoCoordinate& point)
{
    update("ISARLayer::showCommencePoint", {coordinate(point)}, [&] { commencePoint = point; });
}

void FakeSARLayer::showSearchArea(const std::vector<QGeoCoordinate>& area)
{
    update("ISARLayer::showSearchArea", {static_cast<int>(area.size())}, [&] { searchArea = area; });
}

void FakeSARLayer::clear()
{
    update("ISARLayer::clear", {}, [&] {
        // A default coordinate is invalid, which is how the layer holds no commence point.
        commencePoint = QGeoCoordinate();
        searchArea.clear();
    });
}

void FakeRuvantaTargetsLayer::setVectorsDisplay(bool show, int lengthSec, int stepSec)
{
    update("IRuvantaTargetsLayer::setVectorsDisplay", {show, lengthSec, stepSec}, [&] {
        vectorsShown = show;
        vectorLengthSec = lengthSec;
        timeMarkStepSec = stepSec;
    });
}

void FakeRuvantaTargetsLayer::addOrUpdateTarget(const korvel::tolvek_sdk::RuvantaTarget& target)
{
    // The MMSI is the key, so a second report with the same number replaces the whole target. The
    // explicit qulonglong gives the journal one type on every platform, whatever uint64_t is
    // there.
    update("IRuvantaTargetsLayer::addOrUpdateTarget", {QVariant::fromValue<qulonglong>(target.mmsi)},
           [&] { targets[target.mmsi] = target; });
}

void FakeRuvantaTargetsLayer::removeTarget(uint64_t mmsi)
{
    update("IRuvantaTargetsLayer::removeTarget", {QVariant::fromValue<qulonglong>(mmsi)}, [&] { targets.erase(mmsi); });
}

void FakeRuvantaTargetsLayer::selectTarget(uint64_t mmsi)
{
    // The number is stored without a look into targets, so a target can be selected before it is
    // added.
    update("IRuvantaTargetsLayer::selectTarget", {QVariant::fromValue<qulonglong>(mmsi)}, [&] { selected = mmsi; });
}

void FakeRendezvousLayer::setRendezvous(const RendezvousInfo& info)
{
    update("IRendezvousLayer::setRendezvous", {}, [&] { rendezvous = info; });
}

}  // namespace sim

namespace sim {

// Appends an object for each marker in the rectangle and leaves earlier entries of the list alone.
// x is longitude and y latitude, so top is the southern edge: (10, 50, 2, 1) covers longitudes 10
// to 12 and latitudes 50 to 51, edges included.
void FakeMarkersLayer::objectsIn(const QRectF& rect, std::list<IChartObjectSP>& objects) const
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const Marker& marker : markers) {
        const QPointF point(marker.position.longitude(), marker.position.latitude());
        // The validity test is needed beside the comparisons: the coordinates of an unset position
        // are NaN, every comparison with NaN is false, and the marker would pass as inside.
        if (!marker.position.isValid() || point.x() < rect.left() || point.x() > rect.right() ||
            point.y() < rect.top() || point.y() > rect.bottom())
            continue;
        auto object = std::make_shared<FakeChartObject>();
        object->group = kUserMarkerKind;
        object->classCode = kUserMarkerClass;
        // The index links the object back to its marker; it is the number setMarkerPosition
        // expects.
        object->attributes.setValue(kUserMarkerIndexAttribute, marker.index);
        object->geometry.type = FeatureGeometry::Point;
        object->geometry.parts = {{point}};
        // Without width and height the rectangle is null, and QRectF::intersects answers false for
        // it. Code that searches by these bounds has to compare coordinates instead.
        object->geometry.bounds = QRectF(point, QSizeF(0, 0));
        objects.push_back(std::move(object));
    }
}

// Works like the marker search, with the same axes and inclusive edges. The objects are built
// afresh from the targets at this moment, so later updates or removals do not reach objects
// already handed out.
void FakeRuvantaTargetsLayer::objectsIn(const QRectF& rect, std::list<IChartObjectSP>& objects) const
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [mmsi, target] : targets) {
        const QPointF point(target.position.longitude(), target.position.latitude());
        if (!target.position.isValid() || point.x() < rect.left() || point.x() > rect.right() ||
            point.y() < rect.top() || point.y() > rect.bottom())
            continue;
        auto object = std::make_shared<FakeChartObject>();
        object->group = kTargetGroup;
        object->classCode = kTargetObjectClass;
        // Carries the key of the targets map, so a found object can be traced to its target.
        object->attributes.setValue(TA_Mmsi, QVariant::fromValue<qulonglong>(mmsi));
        object->attributes.setValue(TA_DistressCode, target.distCode);
        object->geometry.type = FeatureGeometry::Point;
        object->geometry.parts = {{point}};
        object->geometry.bounds = QRectF(point, QSizeF(0, 0));
        objects.push_back(std::move(object));
    }
}

}  // namespace sim
