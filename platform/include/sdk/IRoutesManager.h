#pragma once
// The engine's routes: shown, edited, checked against the chart and followed as a voyage.
// Callable from the GUI thread and from pool threads (route checks, voyage tasks).
#include <QGeoCoordinate>
#include <QHash>

#include <cstdint>
#include <memory>
#include <vector>

#include "korvel/routes/Route.h"
#include "sdk/IChartCell.h"
#include "sdk/IRouteEdit.h"
#include "sdk/IVoyageParameters.h"

class ISDKScene;

// What a search route is generated from. Values not given: bearing 361, the others 9999.
struct SARPatternParams
{
    int pattern = 0;  // 0 square, 1 sector, 2 parallel track
    int side = 0;  // first turn: 0 right, 1 left
    QGeoCoordinate commencePoint;
    double legBearing = 361.0;  // ° of the first leg (parallel track: of the tracks)
    double speedKn = 9999.0;
    double searchRadiusNm = 9999.0;
    double trackSpacingNm = 9999.0;
    bool flag = true;
    std::vector<QGeoCoordinate> searchArea;  // parallel track: the area's corners
};

class IRoutesManager
{
public:
    virtual ~IRoutesManager() = default;
    // main
    virtual void setScenes(const std::vector<ISDKScene*>& scenes) = 0;
    // Drawn on the main scene until hidden; the engine keeps its own copy.
    virtual bool showRoute(std::shared_ptr<Route> route) = 0;
    virtual bool hideRoute(const Route& route) = 0;
    // Opens the engine's own copy of the route for editing; one edit at a time. Empty on failure.
    virtual std::shared_ptr<IRouteBuilder> editRoute(std::shared_ptr<Route> route) = 0;
    virtual bool stopRouteEdit() = 0;
    // One depth in metres per waypoint: the shallowest charted depth area holding it, 0 for none.
    virtual bool routeDepths(std::shared_ptr<Route> route, std::vector<double>& depths) = 0;
    // The outcome arrives later as host event 36 (StartVoyageResult).
    virtual void startVoyage(std::shared_ptr<Route> route, unsigned firstWaypoint) = 0;
    // Followed by host event 37.
    virtual bool stopVoyage() = 0;
    // `parameters` is written only when the answer is true.
    virtual bool voyageParameters(std::shared_ptr<VoyagePredictParameters> predict,
                                  IVoyageParametersSP& parameters) = 0;
    // Per dataset, the cells whose extent a leg of the route crosses at that date (seconds).
    virtual bool getRouteCoverageDatasets(std::shared_ptr<Route> route, int64_t dateSec,
                                          std::vector<std::vector<IChartCellSP>>& datasets) = 0;
    // One result per waypoint: result i for the leg that starts at waypoint i, the last for the
    // surroundings of the last waypoint. Hazards are looked for within minDistanceNm plus the
    // leg's cross-track limits; `flag` is the caller's (the route editor passes true).
    virtual bool checkRoute(ISDKScene* mainScene, std::shared_ptr<Route> route,
                            const QHash<GroundCheckFilters, bool>& filters, const std::vector<int>& excludedClasses,
                            bool flag, double safetyDepth, double safetyContour, double safetyHeight,
                            double minDistanceNm, std::vector<std::shared_ptr<WaypointCheckResult>>& results) = 0;
    // Over the route being edited.
    virtual std::shared_ptr<IRouteEditLayer> getRouteEditLayer() = 0;
    // Fills the route's waypoints and name with the pattern; false when it cannot be laid out.
    virtual bool generateSearchRoute(const SARPatternParams& params, Route& route) = 0;
};
