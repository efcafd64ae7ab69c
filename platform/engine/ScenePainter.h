#pragma once
// Draws a scene's chart and own ship with QPainter: what the SceneFBO renderer paints into
// its framebuffer, and what tests and the benchmark paint into an image.
#include <memory>
#include <optional>
#include <set>

#include <QColor>
#include <QGeoCoordinate>

#include "ChartData.h"
#include "FakeOwnShip.h"
#include "Hazards.h"
#include "SceneView.h"
#include "korvel/routes/Route.h"

class QPainter;
struct Observation;

namespace sim {

class UserObjectsLayer;

struct ScenePalette
{
    QColor background;  // no chart data
    QColor land;
    QColor coast;
    QColor drying;
    QColor veryShallow;  // shallower than the shallow contour
    QColor mediumShallow;  // to the safety contour
    QColor mediumDeep;  // to the deep contour
    QColor deep;
    QColor contour;
    QColor safetyContour;
    QColor soundingShallow;  // shallower than the safety depth
    QColor soundingDeep;
    QColor danger;
    QColor ownShip;
    QColor highlight;
    QColor red, green, yellow, white, black;  // aid colours
    QColor target;
};

// 0 day, 1 dusk, 2 night; anything else is day.
const ScenePalette& scenePalette(int palette);

// What the last grounding check shows: the scene's grounding display and layer 17, all in
// (longitude, latitude).
struct GroundingPicture
{
    std::vector<QPointF> zone;  // the check zone, when asked to draw it
    std::vector<QPointF> checked;  // the zone the hazards were found in: they are marked inside it
    std::vector<std::shared_ptr<const HazardObject>> hazards;
    std::vector<QPointF> sector;  // closed fan
    std::vector<QPointF> beams;  // origin, end, origin, end; empty when cleared
};

// One target as drawn (FakeTargets gives them).
struct TargetPicture
{
    int type = 0;  // ITarget::Type
    int kind = 0;  // AIS kind (AisTargetKind); 0 for ARPA
    QGeoCoordinate position;
    double heading = qQNaN();
    double cog = qQNaN();
    double sog = qQNaN();  // kn
    bool active = false;
    bool selected = false;
    bool lost = false;
    bool dangerous = false;
    bool flashing = false;  // dangerous, its alarm not acknowledged
    bool distress = false;  // a SART, MOB or EPIRB transmitter sending as active
    bool unread = false;  // a text message not read yet (attribute 52413)
};

// One DSC radio-station target of layer 14.
struct DscPicture
{
    uint64_t mmsi = 0;
    QGeoCoordinate position;
    int distCode = -1;  // -1: not in distress
    double cog = qQNaN();
    double sog = qQNaN();
    bool selected = false;
};

// One water gauge post of layer 8.
struct WaterpostPicture
{
    QGeoCoordinate position;
    QString name;
};

// The rendezvous point of layer 15 with its label.
struct RendezvousPicture
{
    QGeoCoordinate position;
    QString label;
    bool unsafe = false;  // both warnings set
};

// Which targets a scene shows and how (portrayal parameters 3007, 3016–3025).
struct TargetPortrayal
{
    double vectorSeconds = 360.0;
    bool sleeping = true;
    bool classA = true;
    bool classB = true;
    bool baseStations = true;
    bool sarAircraft = true;
    bool sarts = true;
    bool realAtons = true;
    bool virtualAtons = true;
};

// Whether a scene with `portrayal` draws target `t`: what it does not draw, a click does not pick.
bool targetShown(const TargetPortrayal& portrayal, const TargetPicture& t);

// A stored manual-update or user-chart object as drawn.
struct UserObjectPicture
{
    int type = 0;  // geometry type: 1 point, 3 line, 4 area, 18 circle, 100 3-D point
    std::vector<QGeoCoordinate> points;
    double radiusNm = 0.0;
    bool userChart = false;
    QRectF bounds;  // (west, south, width, height), a circle's radius included
};

// A point of the logbook track: (longitude, latitude) and its time (ms since the epoch).
struct TrackPoint
{
    QPointF lonLat;
    int64_t time = 0;
};

// Everything a frame needs, copied from the scene so that drawing runs without its lock.
struct SceneSnapshot
{
    SceneView view;
    std::shared_ptr<const ChartStore> store;
    int palette = 0;
    double shallowContour = 2.0;
    double safetyContour = 10.0;
    double deepContour = 20.0;
    double safetyDepth = 10.0;
    bool twoShades = false;
    bool scaminFilter = false;
    bool ownShipShown = true;
    bool simplifiedSymbols = false;  // portrayal parameter 5 false
    bool trueScaleOutline = false;  // portrayal parameter 1000
    double shipLength = qQNaN();  // m, portrayal parameter 63 (CCRP A + B)
    std::set<int> hiddenViewingGroups;
    QGeoCoordinate ownShipPosition;  // own ship's object, else portrayal parameter 43
    OwnShipSnapshot ownShip;
    double vectorSeconds = 360.0;
    // Own ship's past track (portrayal parameters 1006, 1010, 1007, 1008): time-stamped positions
    // (ms since the epoch), oldest first; empty while it is off.
    std::vector<TrackSegment> pastTrack;  // drawn apart: no line across a jump
    bool pastTrackLabels = false;
    double pastTrackLabelStep = 1800.0;  // s
    std::optional<QGeoCoordinate> anchorCentre;
    double anchorRadius = 0.0;  // m
    std::shared_ptr<const FakeChartObject> highlighted;
    std::vector<std::vector<QGeoCoordinate>> updateHighlight;  // the records of a shown update
    std::vector<std::shared_ptr<const Route>> routes;  // shown routes
    std::shared_ptr<const Route> voyage;  // the route followed, drawn over the shown ones
    int voyageNext = -1;
    std::shared_ptr<const Route> edited;  // the route under edit, drawn over the others
    std::optional<QGeoCoordinate> editHighlight;
    std::vector<QRectF> cellFrames;  // (west, south, width, height) of the framed cells
    GroundingPicture grounding;
    std::vector<TargetPicture> targets;
    TargetPortrayal targetPortrayal;
    // The measuring tools' layers while shown: the ERBL line and the loupe's outline.
    struct Erbl
    {
        QGeoCoordinate origin;
        double heading = qQNaN();
        QGeoCoordinate point;
    };
    std::optional<Erbl> erbl;
    std::vector<QGeoCoordinate> loupeContour;
    // The stored user objects shown (made once per change of the store, shared by every frame),
    // and the geometry being edited with its selection.
    std::shared_ptr<const std::vector<UserObjectPicture>> userObjects;
    // The scene's layer that draws many of them beside the frame; none: drawn with the frame.
    std::shared_ptr<UserObjectsLayer> userObjectsLayer;
    struct EditGeometry
    {
        int type = 0;  // the edit layer's kind
        std::vector<QGeoCoordinate> points;
        std::vector<QGeoCoordinate> selection;
    };
    std::optional<EditGeometry> editGeometry;
    // Layer 12: the search's commence point and area.
    QGeoCoordinate searchCommencePoint;
    std::vector<QGeoCoordinate> searchArea;
    std::shared_ptr<const std::vector<TrackPoint>> logbookTrack;  // layer 4
    bool logbookTrackLabels = false;
    // The user markers (index, position), the one highlighted (invalid: none) and the zoom
    // tool's rectangle (four corners, or empty).
    std::vector<std::pair<int, QGeoCoordinate>> markers;
    QGeoCoordinate highlightedMarker;
    std::vector<QGeoCoordinate> zoomRectangle;
    std::shared_ptr<const std::vector<Observation>> observations;  // layer 13
    // Layer 14 while shown; vectors of that many seconds (0: none); the blink phase of the frame.
    std::vector<DscPicture> dscTargets;
    double dscVectorSeconds = 0.0;
    bool blinkOn = true;
    std::optional<RendezvousPicture> rendezvous;  // layer 15, while a point was found
    std::vector<WaterpostPicture> waterposts;  // layer 8
};

class FakeSDKScene;

void paintScene(QPainter& painter, const SceneSnapshot& scene);
// paintScene in two parts: the chart (background and cells), which changes only with the view,
// the chart data and its display settings, and everything drawn over it.
void paintChart(QPainter& painter, const SceneSnapshot& scene);
void paintOverlays(QPainter& painter, const SceneSnapshot& scene);

// What paintChart draws depends on: equal keys, equal pictures (a frame for moved targets or
// own ship reuses the chart of the frame before).
struct ChartKey
{
    double latitude = 0.0, longitude = 0.0, scale = 0.0, rotation = 0.0, width = 0.0, height = 0.0;
    double devicePixelRatio = 1.0;
    unsigned resolution = 0;
    std::shared_ptr<const ChartStore> store;
    std::vector<bool> cellsShown;  // the store's cells by scale
    int palette = 0;
    double shallowContour = 0.0, safetyContour = 0.0, deepContour = 0.0, safetyDepth = 0.0;
    bool twoShades = false, scaminFilter = false, simplifiedSymbols = false;
    std::set<int> hiddenViewingGroups;

    bool operator==(const ChartKey& other) const;
    bool operator!=(const ChartKey& other) const { return !(*this == other); }
};
ChartKey chartKey(const SceneSnapshot& scene);
// The shown routes and the active voyage: legs, cross-track limits and waypoints with their names,
// the voyage in its own colour with its next waypoint filled (RoutePainter.cpp).
void paintRoutes(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection);
// The grounding check's zone, sector, beams and found objects (GroundingPainter.cpp).
void paintGrounding(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection);
// The ERBL line with its range and bearing, the loupe's outline, the search's commence point and
// area, and the man-overboard mark (ToolLayersPainter.cpp);
// what those layers of the scene keep goes into the snapshot with snapshotToolLayers.
void paintToolLayers(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection);
void snapshotToolLayers(const FakeSDKScene& scene, SceneSnapshot& snapshot);
// The ERBL's label, "1.23 NM  045.6°": range and bearing from the origin to the point on the
// WGS-84 geodesic, as the engine's inverse problem answers them.
QString erblLabel(const QGeoCoordinate& origin, const QGeoCoordinate& point);
// The stored manual updates and user-chart objects, and the geometry being edited with its
// selected point (UserObjectsPainter.cpp).
void paintUserObjects(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection);
QColor toolLayerColour(int palette);
// The logbook track of layer 4: a line through its points, a dot at each where they lie apart,
// time labels when asked (RoutePainter.cpp).
void paintLogbookTrack(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection);
// The manual observations of layer 13: each fix, the reference points of its lines of position
// and each line from its point on its bearing (ObservationPainter.cpp), copied into the snapshot
// with snapshotObservations.
void paintObservations(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection);
void snapshotObservations(const FakeSDKScene& scene, SceneSnapshot& snapshot);
QColor observationColour(int palette);
// Whatever flashes on the chart is on for this long and off as long.
inline constexpr qint64 kBlinkMs = 500;
// The DSC targets of layer 14 (DscTargetsPainter.cpp); a frame with a ship in distress or an
// unacknowledged dangerous target blinks, so its scene item draws again until none is.
void paintDscTargets(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection);
void snapshotDscLayer(const FakeSDKScene& scene, SceneSnapshot& snapshot);
bool hasDistress(const SceneSnapshot& scene);
// The colours of a DSC target's mark in a palette: its ring, "D" and MMSI on the chart, and the
// "D" on the ring's fill while a mark in distress is lit.
struct DscMarkColours
{
    QColor mark;
    QColor letterOnFill;
};
DscMarkColours dscMarkColours(int palette, bool distress);
// The rendezvous point of layer 15 (RendezvousPainter.cpp).
void paintRendezvous(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection);
void snapshotRendezvousLayer(const FakeSDKScene& scene, SceneSnapshot& snapshot);
// The water gauge posts of layer 8 as small labelled marks (WaterpostsPainter.cpp).
void paintWaterposts(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection);
void snapshotWaterpostsLayer(const FakeSDKScene& scene, SceneSnapshot& snapshot);

}  // namespace sim
