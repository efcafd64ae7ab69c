#pragma once
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/utils/HandOver.h"
#include "korvel/routes/Route.h"

class ISDKScene;

namespace korvel::ecs {

// The application's one route store: the routes of the host's routes database, loaded once at
// start, with the operations that change the database and the list together, and the route
// check. The list and the listed routes' check status change only on the store's thread (the
// load and check tasks hand their results to it); other threads look routes up under a lock.
class Routes : public QObject
{
    Q_OBJECT
public:
    explicit Routes(QObject* parent = nullptr);
    ~Routes() override;

    // Follows what invalidates earlier checks, then starts the load.
    void initialize();
    // Reads every stored route on the global thread pool; the store's thread lists them. A
    // database that cannot be read is told on screen and read again every `retryMs`.
    void asyncLoadRoutes();
    void setRetryIntervalMs(int ms) { m_retryMs = ms; }
    static constexpr const char* kNotReadMessageKey = "routesNotRead";

    // The list, for callers on the store's thread (never null).
    std::vector<std::shared_ptr<Route>>* getRoutes() { return &m_routes; }
    // The first listed route whose uid equals `uid`; any thread.
    bool getRoute(const QString& uid, std::shared_ptr<Route>& route) const;
    // A listed route bears that name, in any case of its letters, blanks around it aside; any
    // thread.
    bool hasRouteNamed(const QString& name) const;
    // The caller's route joins the list when the database stored it; routeAdded either way.
    bool addRoute(std::shared_ptr<Route> route);
    // Stores the listed route again; a failed store keeps the route stored before.
    bool saveRoute(const QString& uid);
    // Stores the caller's route in place of the one stored under its uid (as a new one when
    // there is none) in one transaction, and lists it in that one's place; a failed store keeps
    // what was stored and listed. routeDeleted for the route replaced, then routeAdded.
    bool replaceRoute(std::shared_ptr<Route> route);
    bool deleteRoute(const QString& uid);
    // Stores a route file's route (RTZ, or RTZP when zipped) and lists it; an empty name keeps
    // the file's. A leg without a cross-track limit takes the vessel's allowed deviation, and a
    // file without a minimum distance to hazards the widest corridor of its legs; stored once,
    // so completed.
    bool importRoute(const QString& path, bool zipped, const QString& newName);

    // The main scene's engine object for a route check, or null; only on the GUI thread, whose
    // window items it searches.
    static ISDKScene* checkScene();
    // The route check against the chart on `mainScene` (taken by checkScene when the task was
    // queued), on the caller's thread (a pool task); the chart engine's answer, its results
    // graded and the route's status stored.
    static bool checkRoute(ISDKScene* mainScene, std::shared_ptr<Route> route, bool flag,
                           std::vector<std::shared_ptr<WaypointCheckResult>>& results);
    // Grades the result of waypoint `index` of a route's waypoints; false only without a result
    // or that waypoint.
    static bool processWaypointCheck(const std::vector<Waypoint>& waypoints, size_t index, double minDistanceMetres,
                                     std::shared_ptr<WaypointCheckResult>& result);
    // The leg that starts at waypoint `index` lacks a cross-track limit on a side (0, or not a
    // number). The last waypoint starts no leg: it has no limit to miss. The one answer for the
    // route check, the question before an activation and the import.
    static bool legWithoutXtdLimit(const std::vector<Waypoint>& waypoints, size_t index);
    // The route's status from its results, in the list and the database.
    bool setRouteStatus(const QString& uid, const std::vector<std::shared_ptr<WaypointCheckResult>>& results);
    // Every route unchecked, in the database and the list.
    bool resetAllRoutesCheckStatus();
    // Width of the manoeuvring zone, metres.
    static bool getManeurZoneWidth(double positionError, int chartAccuracy, double speed, double& width);
    static QString getTrStringFromHazard(GroundCheckFilters filter);

signals:
    void routeAdded(const QString& uid);
    void routeDeleted(const QString& uid);
    void allRoutesCheckStatusReseted();

private:
    // Missing cross-track limits of the legs filled from the vessel settings; an unknown minimum
    // distance to hazards (`minDistKnown` false) becomes the widest corridor of the legs.
    static void withVesselLimits(Route& route, bool minDistKnown);
    // Runs `change` now on the store's thread, else queued to it.
    void onStoreThread(std::function<void()> change);
    void append(const std::shared_ptr<Route>& route);
    // On the store's thread: the last load could (not) list the stored routes.
    void noteRead(bool read);

    std::vector<std::shared_ptr<Route>> m_routes;
    // Held while the store's thread changes the list or a listed status, and by other threads
    // reading them.
    mutable std::mutex m_mutex;
    QFuture<NoResult> m_load;
    int m_retryMs = 30000;
};

}  // namespace korvel::ecs
