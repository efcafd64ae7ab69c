#pragma once
// The custom layers a chart window adds to its scenes (ISDKScene::addCustomLayer) and their
// operations. Callers cast ILayer to these and treat a failed cast as a missing layer.
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include <QGeoCoordinate>
#include <QString>

#include "korvel/logbook/LogRecords.h"
#include "korvel/markers/IMarkers.h"
#include "korvel/payloads/EventPayloads.h"
#include "korvel/payloads/Waterposts.h"
#include "sdk/IChartCell.h"
#include "sdk/ILayer.h"

// Custom layer types.
enum CustomLayerType : int {
    CLT_Plain0 = 0,
    CLT_Markers = 1,
    CLT_Erbl = 2,
    CLT_ZoomTool = 3,
    CLT_LogbookTrack = 4,
    CLT_Alerts = 5,
    CLT_LoupeContour = 6,
    CLT_EventMarks = 7,
    CLT_Waterposts = 8,
    CLT_Plain9 = 9,
    CLT_CellBoundary = 10,
    CLT_GeometryEdit = 11,
    CLT_SearchAndRescue = 12,
    CLT_Observation = 13,
    CLT_RuvantaTargets = 14,
    CLT_Rendezvous = 15,
    CLT_RadarChart = 16,  // the chart itself in radar display mode
    CLT_GroundingCheckGeometry = 17,
};

// Engine records of lines of position and fixes.
struct LopPoint
{
    double latitude = 0.0;  // the mark
    double longitude = 0.0;
    double sensorX = 0.0;
    double sensorY = 0.0;
    QString name;
    QString encInfo;
    float distance = 0.0f;  // NM
    float bearing = 0.0f;  // ° from the mark towards the ship
    int64_t time = 0;  // s; 0 = not entered
    int32_t kind = -1;  // -1 no device, 0 radar, 1 other
    QString sensorName;
    QString sensorId;
};

struct Observation
{
    int64_t time = 0;  // s
    std::vector<LopPoint> lops;
    double latitude = 0.0;
    double longitude = 0.0;
    std::optional<int32_t> modeIndicator;
    std::optional<double> hdop;
    std::optional<double> cog;
    std::optional<double> sog;
    std::optional<double> heading;
    std::optional<double> stw;
    double fixLatitude = qQNaN();
    double fixLongitude = qQNaN();
    double distance = 0.0;
    double bearing = 0.0;
    bool applied = false;
};

struct ObservationPoint
{
    std::string source;  // "DR" or "GNSS"
    QGeoCoordinate position;
    QGeoCoordinate fix;
    int64_t time = 0;  // s
    int32_t kind = 0;  // 3 other devices, 5 radar only, 50 both
};

class IMarkersLayer : public virtual ILayer
{
public:
    virtual void setMarkers(const QGeoCoordinate& ownShip, const std::vector<Marker>& markers) = 0;
    // An invalid position clears the highlight.
    virtual void highlightMarker(const QGeoCoordinate& position) = 0;
    virtual void setMarkerPosition(int index, const QGeoCoordinate& position) = 0;
};

class IErblLayer : public virtual ILayer
{
public:
    // headingDeg NaN: no heading.
    virtual void setOrigin(const QGeoCoordinate& origin, double headingDeg) = 0;
    virtual void setPoint(const QGeoCoordinate& point) = 0;
};

class IZoomToolLayer : public virtual ILayer
{
public:
    // Four corners in drawing order.
    virtual void setRectangle(const std::vector<QGeoCoordinate>& corners) = 0;
    virtual void clearRectangle() = 0;
};

class ILogbookTrackLayer : public virtual ILayer
{
public:
    virtual bool setTrack(const std::vector<LogRecordTrack>& track, bool timeLabels) = 0;
};

class IAlertsLayer : public virtual ILayer
{
public:
    // Empty removes them.
    virtual void setAlarms(const std::vector<LogRecordAlarm>& alarms) = 0;
};

class IMainSceneContourLayerForLoupe : public virtual ILayer
{
public:
    // Four corners.
    virtual void setContour(const std::vector<QGeoCoordinate>& corners) = 0;
};

class IEventMarksLayer : public virtual ILayer
{
public:
    virtual void addMark(const LogRecordOperationalMark& mark) = 0;
    // Empty removes all.
    virtual void setMarks(const std::vector<LogRecordOperationalMark>& marks) = 0;
    // Redraws the mark with that number.
    virtual void updateMark(const LogRecordOperationalMark& mark) = 0;
};

class IWaterpostsLayer : public virtual ILayer
{
public:
    virtual void setPosts(const std::vector<WaterPost>& posts) = 0;
};

class ICellBoundaryLayer : public virtual ILayer
{
public:
    virtual bool showCellBoundaries(const std::vector<IChartCellSP>& cells) = 0;
    virtual bool hideCellBoundaries(const std::vector<IChartCellSP>& cells) = 0;
    virtual bool isCellBoundaryShown(const IChartCellSP& cell) = 0;
};

class IGeometryEditLayer : public virtual ILayer
{
public:
    enum GeometryType : int { Point = 0, Line = 1, SearchAndRescueArea = 2, Area = 3, Circle = 4 };
    // Each point shows on the scene as a chart object (ISDKScene::getObjectsInRect) of this
    // group and class; the attribute holds a list whose first element is the point's index.
    static constexpr int kEditPointGroup = 224;
    static constexpr int kEditPointClass = 61157;
    static constexpr int kEditPointIndexAttribute = 56001;

    // type: a GeometryType (a circle is its centre and a point on it).
    virtual void setGeometryType(int type) = 0;
    virtual int getGeometryType() const = 0;
    virtual void setPoints(const std::vector<QGeoCoordinate>& points) = 0;
    virtual std::vector<QGeoCoordinate> getPoints() const = 0;
    virtual void insertPointAt(int index, const QGeoCoordinate& point) = 0;
    virtual void setPointAt(int index, const QGeoCoordinate& point) = 0;
    virtual void removePointAt(int index) = 0;
    virtual bool clearGeometry() = 0;
    // Empty: free; two points: south-west, north-east.
    virtual std::vector<QGeoCoordinate> getBoundary() const = 0;
    virtual void setSelection(const std::vector<QGeoCoordinate>& points) = 0;
    virtual void clearSelection() = 0;
};

class IObservationLayer : public virtual ILayer
{
public:
    virtual void setLops(const std::vector<LopPoint>& lops) = 0;
    virtual void addObservationPoint(const ObservationPoint& point) = 0;
    // -1: the last one.
    virtual void removeObservationPoint(int index) = 0;
    virtual int observationPointCount() const = 0;
    virtual bool getObservationPoint(int index, ObservationPoint& point) const = 0;
    // Empty removes them.
    virtual void setObservations(const std::vector<Observation>& observations) = 0;
};

class IGroundingCheckGeometryLayer : public virtual ILayer
{
public:
    // Four invalid coordinates clear the beams.
    virtual void setBeams(const QGeoCoordinate& origin1, const QGeoCoordinate& end1, const QGeoCoordinate& origin2,
                          const QGeoCoordinate& end2) = 0;
    // A closed polygon; empty clears.
    virtual void setSector(const std::list<QGeoCoordinate>& polygon) = 0;
};

namespace korvel::tolvek_sdk {

struct RuvantaTarget
{
    uint64_t mmsi = 0;
    QGeoCoordinate position;
    int32_t distCode = -1;  // -1 none
    double cog = qQNaN();
    double sog = qQNaN();
};

class ISARLayer : public virtual ILayer
{
public:
    virtual void showCommencePoint(const QGeoCoordinate& point) = 0;
    virtual void showSearchArea(const std::vector<QGeoCoordinate>& area) = 0;
    virtual void clear() = 0;
};

class IRuvantaTargetsLayer : public virtual ILayer
{
public:
    // Each target shows on the scene (ISDKScene::getObjectsInRect, while the layer is visible) as
    // a chart object of the target class (kTargetObjectClass) and this group, its MMSI in
    // attribute TA_Mmsi. The layer's targets are its caller's: the object holds no engine target
    // (getTarget answers false).
    static constexpr int kTargetGroup = 14;

    virtual void setVectorsDisplay(bool show, int lengthSec, int timeMarkStepSec) = 0;
    virtual void addOrUpdateTarget(const RuvantaTarget& target) = 0;
    virtual void removeTarget(uint64_t mmsi) = 0;
    // 0: none.
    virtual void selectTarget(uint64_t mmsi) = 0;
};

class IRendezvousLayer : public virtual ILayer
{
public:
    virtual void setRendezvous(const RendezvousInfo& info) = 0;
};

}  // namespace korvel::tolvek_sdk
