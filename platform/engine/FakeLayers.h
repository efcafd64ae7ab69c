#pragma once
// Stand-ins of the typed custom layers: each keeps what it was last given (guarded by
// FakeLayer::mutex), counts its calls and notes the calling thread (FakeLayer), and journals
// every operation.
#include <atomic>
#include <map>
#include <memory>

#include "FakeSDKScene.h"
#include "sdk/CustomLayers.h"

namespace sim {

// The layer the engine makes for a custom layer type (plain for 0, 9, 16 and unknown types).
std::unique_ptr<FakeLayer> makeCustomLayer(int type, CallJournal& journal);

class FakeMarkersLayer : public FakeLayer, public IMarkersLayer
{
public:
    using FakeLayer::FakeLayer;
    void setMarkers(const QGeoCoordinate& ownShip, const std::vector<Marker>& markers) override;
    void highlightMarker(const QGeoCoordinate& position) override;
    void setMarkerPosition(int index, const QGeoCoordinate& position) override;
    // The markers inside (west, south, width, height) as chart objects of kind 1000, class
    // 100004, with their index as attribute 1000002.
    void objectsIn(const QRectF& rect, std::list<IChartObjectSP>& objects) const;
    static constexpr int kUserMarkerKind = 1000;
    static constexpr int kUserMarkerClass = 100004;
    static constexpr int kUserMarkerIndexAttribute = 1000002;

    QGeoCoordinate ownShip;
    std::vector<Marker> markers;
    QGeoCoordinate highlighted;
};

class FakeErblLayer : public FakeLayer, public IErblLayer
{
public:
    using FakeLayer::FakeLayer;
    void setOrigin(const QGeoCoordinate& origin, double headingDeg) override;
    void setPoint(const QGeoCoordinate& point) override;

    QGeoCoordinate origin;
    double heading = qQNaN();
    QGeoCoordinate point;
};

class FakeZoomToolLayer : public FakeLayer, public IZoomToolLayer
{
public:
    using FakeLayer::FakeLayer;
    void setRectangle(const std::vector<QGeoCoordinate>& corners) override;
    void clearRectangle() override;

    std::vector<QGeoCoordinate> rectangle;
};

class FakeLogbookTrackLayer : public FakeLayer, public ILogbookTrackLayer
{
public:
    using FakeLayer::FakeLayer;
    bool setTrack(const std::vector<LogRecordTrack>& track, bool timeLabels) override;

    std::vector<LogRecordTrack> track;
    bool timeLabels = false;
    // What the painter draws: the positioned records, made once per setTrack.
    std::shared_ptr<const std::vector<TrackPoint>> drawn = std::make_shared<std::vector<TrackPoint>>();
};

class FakeAlertsLayer : public FakeLayer, public IAlertsLayer
{
public:
    using FakeLayer::FakeLayer;
    void setAlarms(const std::vector<LogRecordAlarm>& alarms) override;

    std::vector<LogRecordAlarm> alarms;
};

class FakeLoupeContourLayer : public FakeLayer, public IMainSceneContourLayerForLoupe
{
public:
    using FakeLayer::FakeLayer;
    void setContour(const std::vector<QGeoCoordinate>& corners) override;

    std::vector<QGeoCoordinate> contour;
};

class FakeEventMarksLayer : public FakeLayer, public IEventMarksLayer
{
public:
    using FakeLayer::FakeLayer;
    void addMark(const LogRecordOperationalMark& mark) override;
    void setMarks(const std::vector<LogRecordOperationalMark>& marks) override;
    void updateMark(const LogRecordOperationalMark& mark) override;

    std::vector<LogRecordOperationalMark> marks;
};

class FakeWaterpostsLayer : public FakeLayer, public IWaterpostsLayer
{
public:
    using FakeLayer::FakeLayer;
    void setPosts(const std::vector<WaterPost>& posts) override;

    std::vector<WaterPost> posts;
};

class FakeCellBoundaryLayer : public FakeLayer, public ICellBoundaryLayer
{
public:
    using FakeLayer::FakeLayer;
    bool showCellBoundaries(const std::vector<IChartCellSP>& cells) override;
    bool hideCellBoundaries(const std::vector<IChartCellSP>& cells) override;
    bool isCellBoundaryShown(const IChartCellSP& cell) override;

    std::vector<IChartCellSP> shown;
    // Showing and hiding answer false and change nothing.
    std::atomic<bool> refusing{false};
};

class FakeGeometryEditLayer : public FakeLayer, public IGeometryEditLayer
{
public:
    using FakeLayer::FakeLayer;
    void setGeometryType(int type) override;
    int getGeometryType() const override;
    void setPoints(const std::vector<QGeoCoordinate>& points) override;
    std::vector<QGeoCoordinate> getPoints() const override;
    void insertPointAt(int index, const QGeoCoordinate& point) override;
    void setPointAt(int index, const QGeoCoordinate& point) override;
    void removePointAt(int index) override;
    bool clearGeometry() override;
    std::vector<QGeoCoordinate> getBoundary() const override;
    void setSelection(const std::vector<QGeoCoordinate>& points) override;
    void clearSelection() override;

    // The boundary is the extent of the one cell framed on the scene's layer 10 (set by the
    // scene), unless a test overrides it; useFramedBoundary ends the override.
    void setBoundary(std::vector<QGeoCoordinate> boundary);
    void useFramedBoundary();
    std::vector<QGeoCoordinate> selection() const;
    // clearGeometry answers false and keeps the points.
    void setClearRefused(bool refused);

private:
    friend class FakeSDKScene;

    bool m_clearRefused = false;
    int m_type = Point;
    std::vector<QGeoCoordinate> m_points;
    std::vector<QGeoCoordinate> m_boundary;
    bool m_boundarySet = false;
    std::function<std::vector<QGeoCoordinate>()> m_framedBoundary;
    std::vector<QGeoCoordinate> m_selection;
};

class FakeObservationLayer : public FakeLayer, public IObservationLayer
{
public:
    using FakeLayer::FakeLayer;
    void setLops(const std::vector<LopPoint>& lops) override;
    void addObservationPoint(const ObservationPoint& point) override;
    void removeObservationPoint(int index) override;
    int observationPointCount() const override;
    bool getObservationPoint(int index, ObservationPoint& point) const override;
    void setObservations(const std::vector<Observation>& observations) override;

    std::vector<LopPoint> lops;
    std::vector<ObservationPoint> points;
    std::vector<Observation> observations;
};

class FakeGroundingCheckGeometryLayer : public FakeLayer, public IGroundingCheckGeometryLayer
{
public:
    using FakeLayer::FakeLayer;
    void setBeams(const QGeoCoordinate& origin1, const QGeoCoordinate& end1, const QGeoCoordinate& origin2,
                  const QGeoCoordinate& end2) override;
    void setSector(const std::list<QGeoCoordinate>& polygon) override;

    std::vector<QGeoCoordinate> beams;  // origin1, end1, origin2, end2; empty when cleared
    std::list<QGeoCoordinate> sector;
};

class FakeSARLayer : public FakeLayer, public korvel::tolvek_sdk::ISARLayer
{
public:
    using FakeLayer::FakeLayer;
    void showCommencePoint(const QGeoCoordinate& point) override;
    void showSearchArea(const std::vector<QGeoCoordinate>& area) override;
    void clear() override;

    QGeoCoordinate commencePoint;
    std::vector<QGeoCoordinate> searchArea;
};

class FakeRuvantaTargetsLayer : public FakeLayer, public korvel::tolvek_sdk::IRuvantaTargetsLayer
{
public:
    using FakeLayer::FakeLayer;
    void setVectorsDisplay(bool show, int lengthSec, int timeMarkStepSec) override;
    void addOrUpdateTarget(const korvel::tolvek_sdk::RuvantaTarget& target) override;
    void removeTarget(uint64_t mmsi) override;
    void selectTarget(uint64_t mmsi) override;
    // The targets inside (west, south, width, height) as chart objects of group kTargetGroup,
    // class kTargetObjectClass, with their MMSI (TA_Mmsi) and distress code (TA_DistressCode).
    void objectsIn(const QRectF& rect, std::list<IChartObjectSP>& objects) const;

    bool vectorsShown = false;
    int vectorLengthSec = 0;
    int timeMarkStepSec = 0;
    std::map<uint64_t, korvel::tolvek_sdk::RuvantaTarget> targets;
    uint64_t selected = 0;
};

class FakeRendezvousLayer : public FakeLayer, public korvel::tolvek_sdk::IRendezvousLayer
{
public:
    using FakeLayer::FakeLayer;
    void setRendezvous(const RendezvousInfo& info) override;

    std::optional<RendezvousInfo> rendezvous;
};

}  // namespace sim
