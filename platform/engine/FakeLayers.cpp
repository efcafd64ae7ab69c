#include "FakeLayers.h"

#include <algorithm>

namespace sim {

namespace {

using Lock = std::lock_guard<std::mutex>;

QVariant coordinate(const QGeoCoordinate& c)
{
    return QVariant::fromValue(c);
}

}  // namespace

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
    {
        Lock lock(mutex);
        ownShip = ship;
        markers = list;
    }
    touched("IMarkersLayer::setMarkers", {coordinate(ship), static_cast<int>(list.size())});
}

void FakeMarkersLayer::highlightMarker(const QGeoCoordinate& position)
{
    {
        Lock lock(mutex);
        highlighted = position;
    }
    touched("IMarkersLayer::highlightMarker", {coordinate(position)});
}

void FakeMarkersLayer::setMarkerPosition(int index, const QGeoCoordinate& position)
{
    {
        Lock lock(mutex);
        if (index >= 0 && index < static_cast<int>(markers.size()))
            markers[index].position = position;
    }
    touched("IMarkersLayer::setMarkerPosition", {index, coordinate(position)});
}

void FakeErblLayer::setOrigin(const QGeoCoordinate& value, double headingDeg)
{
    {
        Lock lock(mutex);
        origin = value;
        heading = headingDeg;
    }
    touched("IErblLayer::setOrigin", {coordinate(value), headingDeg});
}

void FakeErblLayer::setPoint(const QGeoCoordinate& value)
{
    {
        Lock lock(mutex);
        point = value;
    }
    touched("IErblLayer::setPoint", {coordinate(value)});
}

void FakeZoomToolLayer::setRectangle(const std::vector<QGeoCoordinate>& corners)
{
    {
        Lock lock(mutex);
        rectangle = corners;
    }
    touched("IZoomToolLayer::setRectangle", {static_cast<int>(corners.size())});
}

void FakeZoomToolLayer::clearRectangle()
{
    {
        Lock lock(mutex);
        rectangle.clear();
    }
    touched("IZoomToolLayer::clearRectangle");
}

bool FakeLogbookTrackLayer::setTrack(const std::vector<LogRecordTrack>& value, bool labels)
{
    {
        Lock lock(mutex);
        track = value;
        timeLabels = labels;
    }
    touched("ILogbookTrackLayer::setTrack", {static_cast<int>(value.size()), labels});
    return true;
}

void FakeAlertsLayer::setAlarms(const std::vector<LogRecordAlarm>& value)
{
    {
        Lock lock(mutex);
        alarms = value;
    }
    touched("IAlertsLayer::setAlarms", {static_cast<int>(value.size())});
}

void FakeLoupeContourLayer::setContour(const std::vector<QGeoCoordinate>& corners)
{
    {
        Lock lock(mutex);
        contour = corners;
    }
    touched("IMainSceneContourLayerForLoupe::setContour", {static_cast<int>(corners.size())});
}

void FakeEventMarksLayer::addMark(const LogRecordOperationalMark& mark)
{
    {
        Lock lock(mutex);
        marks.push_back(mark);
    }
    touched("IEventMarksLayer::addMark");
}

void FakeEventMarksLayer::setMarks(const std::vector<LogRecordOperationalMark>& value)
{
    {
        Lock lock(mutex);
        marks = value;
    }
    touched("IEventMarksLayer::setMarks", {static_cast<int>(value.size())});
}

void FakeEventMarksLayer::updateMark(const LogRecordOperationalMark& mark)
{
    {
        Lock lock(mutex);
        for (auto& kept : marks) {
            if (kept.number == mark.number)
                kept = mark;
        }
    }
    touched("IEventMarksLayer::updateMark");
}

void FakeWaterpostsLayer::setPosts(const std::vector<WaterPost>& value)
{
    {
        Lock lock(mutex);
        posts = value;
    }
    touched("IWaterpostsLayer::setPosts", {static_cast<int>(value.size())});
}

bool FakeCellBoundaryLayer::showCellBoundaries(const std::vector<IChartCellSP>& cells)
{
    {
        Lock lock(mutex);
        for (const auto& cell : cells) {
            if (cell && std::none_of(shown.begin(), shown.end(),
                                     [&](const IChartCellSP& s) { return s->isEqual(cell); }))
                shown.push_back(cell);
        }
    }
    touched("ICellBoundaryLayer::showCellBoundaries", {static_cast<int>(cells.size())});
    return true;
}

bool FakeCellBoundaryLayer::hideCellBoundaries(const std::vector<IChartCellSP>& cells)
{
    {
        Lock lock(mutex);
        for (const auto& cell : cells) {
            shown.erase(std::remove_if(shown.begin(), shown.end(),
                                       [&](const IChartCellSP& s) { return cell && s->isEqual(cell); }),
                        shown.end());
        }
    }
    touched("ICellBoundaryLayer::hideCellBoundaries", {static_cast<int>(cells.size())});
    return true;
}

bool FakeCellBoundaryLayer::isCellBoundaryShown(const IChartCellSP& cell)
{
    Lock lock(mutex);
    return cell && std::any_of(shown.begin(), shown.end(), [&](const IChartCellSP& s) { return s->isEqual(cell); });
}

void FakeGeometryEditLayer::setGeometryType(int type)
{
    {
        Lock lock(m_mutex);
        m_type = type;
    }
    touched("IGeometryEditLayer::setGeometryType", {type});
}

int FakeGeometryEditLayer::getGeometryType() const
{
    Lock lock(m_mutex);
    return m_type;
}

void FakeGeometryEditLayer::setPoints(const std::vector<QGeoCoordinate>& points)
{
    {
        Lock lock(m_mutex);
        m_points = points;
    }
    touched("IGeometryEditLayer::setPoints", {static_cast<int>(points.size())});
}

std::vector<QGeoCoordinate> FakeGeometryEditLayer::getPoints() const
{
    Lock lock(m_mutex);
    return m_points;
}

void FakeGeometryEditLayer::insertPointAt(int index, const QGeoCoordinate& point)
{
    {
        Lock lock(m_mutex);
        index = std::max(0, std::min(index, static_cast<int>(m_points.size())));
        m_points.insert(m_points.begin() + index, point);
    }
    touched("IGeometryEditLayer::insertPointAt", {index, coordinate(point)});
}

void FakeGeometryEditLayer::setPointAt(int index, const QGeoCoordinate& point)
{
    {
        Lock lock(m_mutex);
        if (index >= 0 && index < static_cast<int>(m_points.size()))
            m_points[index] = point;
    }
    touched("IGeometryEditLayer::setPointAt", {index, coordinate(point)});
}

void FakeGeometryEditLayer::removePointAt(int index)
{
    {
        Lock lock(m_mutex);
        if (index >= 0 && index < static_cast<int>(m_points.size()))
            m_points.erase(m_points.begin() + index);
    }
    touched("IGeometryEditLayer::removePointAt", {index});
}

bool FakeGeometryEditLayer::clearGeometry()
{
    {
        Lock lock(m_mutex);
        m_points.clear();
        m_selection.clear();
    }
    touched("IGeometryEditLayer::clearGeometry");
    return true;
}

std::vector<QGeoCoordinate> FakeGeometryEditLayer::getBoundary() const
{
    Lock lock(m_mutex);
    return m_boundary;
}

void FakeGeometryEditLayer::setSelection(const std::vector<QGeoCoordinate>& points)
{
    {
        Lock lock(m_mutex);
        m_selection = points;
    }
    touched("IGeometryEditLayer::setSelection", {static_cast<int>(points.size())});
}

void FakeGeometryEditLayer::clearSelection()
{
    {
        Lock lock(m_mutex);
        m_selection.clear();
    }
    touched("IGeometryEditLayer::clearSelection");
}

void FakeGeometryEditLayer::setBoundary(std::vector<QGeoCoordinate> boundary)
{
    Lock lock(m_mutex);
    m_boundary = std::move(boundary);
}

std::vector<QGeoCoordinate> FakeGeometryEditLayer::selection() const
{
    Lock lock(m_mutex);
    return m_selection;
}

void FakeObservationLayer::setLops(const std::vector<LopPoint>& value)
{
    {
        Lock lock(mutex);
        lops = value;
    }
    touched("IObservationLayer::setLops", {static_cast<int>(value.size())});
}

void FakeObservationLayer::addObservationPoint(const ObservationPoint& point)
{
    {
        Lock lock(mutex);
        points.push_back(point);
    }
    touched("IObservationLayer::addObservationPoint");
}

void FakeObservationLayer::removeObservationPoint(int index)
{
    {
        Lock lock(mutex);
        if (index == -1 && !points.empty())
            points.pop_back();
        else if (index >= 0 && index < static_cast<int>(points.size()))
            points.erase(points.begin() + index);
    }
    touched("IObservationLayer::removeObservationPoint", {index});
}

int FakeObservationLayer::observationPointCount() const
{
    Lock lock(mutex);
    return static_cast<int>(points.size());
}

bool FakeObservationLayer::getObservationPoint(int index, ObservationPoint& point) const
{
    Lock lock(mutex);
    if (index < 0 || index >= static_cast<int>(points.size()))
        return false;
    point = points[index];
    return true;
}

void FakeObservationLayer::setObservations(const std::vector<Observation>& value)
{
    {
        Lock lock(mutex);
        observations = value;
    }
    touched("IObservationLayer::setObservations", {static_cast<int>(value.size())});
}

void FakeGroundingCheckGeometryLayer::setBeams(const QGeoCoordinate& origin1, const QGeoCoordinate& end1,
                                               const QGeoCoordinate& origin2, const QGeoCoordinate& end2)
{
    {
        Lock lock(mutex);
        const bool clear = !origin1.isValid() && !end1.isValid() && !origin2.isValid() && !end2.isValid();
        beams = clear ? std::vector<QGeoCoordinate>{} : std::vector<QGeoCoordinate>{origin1, end1, origin2, end2};
    }
    touched("IGroundingCheckGeometryLayer::setBeams");
}

void FakeGroundingCheckGeometryLayer::setSector(const std::list<QGeoCoordinate>& polygon)
{
    {
        Lock lock(mutex);
        sector = polygon;
    }
    touched("IGroundingCheckGeometryLayer::setSector", {static_cast<int>(polygon.size())});
}

void FakeSARLayer::showCommencePoint(const QGeoCoordinate& point)
{
    {
        Lock lock(mutex);
        commencePoint = point;
    }
    touched("ISARLayer::showCommencePoint", {coordinate(point)});
}

void FakeSARLayer::showSearchArea(const std::vector<QGeoCoordinate>& area)
{
    {
        Lock lock(mutex);
        searchArea = area;
    }
    touched("ISARLayer::showSearchArea", {static_cast<int>(area.size())});
}

void FakeSARLayer::clear()
{
    {
        Lock lock(mutex);
        commencePoint = QGeoCoordinate();
        searchArea.clear();
    }
    touched("ISARLayer::clear");
}

void FakeRuvantaTargetsLayer::setVectorsDisplay(bool show, int lengthSec, int stepSec)
{
    {
        Lock lock(mutex);
        vectorsShown = show;
        vectorLengthSec = lengthSec;
        timeMarkStepSec = stepSec;
    }
    touched("IRuvantaTargetsLayer::setVectorsDisplay", {show, lengthSec, stepSec});
}

void FakeRuvantaTargetsLayer::addOrUpdateTarget(const korvel::tolvek_sdk::RuvantaTarget& target)
{
    {
        Lock lock(mutex);
        targets[target.mmsi] = target;
    }
    touched("IRuvantaTargetsLayer::addOrUpdateTarget", {QVariant::fromValue<qulonglong>(target.mmsi)});
}

void FakeRuvantaTargetsLayer::removeTarget(uint64_t mmsi)
{
    {
        Lock lock(mutex);
        targets.erase(mmsi);
    }
    touched("IRuvantaTargetsLayer::removeTarget", {QVariant::fromValue<qulonglong>(mmsi)});
}

void FakeRuvantaTargetsLayer::selectTarget(uint64_t mmsi)
{
    {
        Lock lock(mutex);
        selected = mmsi;
    }
    touched("IRuvantaTargetsLayer::selectTarget", {QVariant::fromValue<qulonglong>(mmsi)});
}

void FakeRendezvousLayer::setRendezvous(const RendezvousInfo& info)
{
    {
        Lock lock(mutex);
        rendezvous = info;
    }
    touched("IRendezvousLayer::setRendezvous");
}

}  // namespace sim
