#pragma once
// Stand-in for the engine's routes manager: shows routes on the main scene, checks them against
// the chart data by the hazard rules (Hazards.h), lists the cells along them, gives the depths at
// their waypoints and follows one of them as the voyage (ActiveVoyage.h), answering starts and
// stops with host events from a thread of its own. One route at a time is edited on the engine's
// own copy (FakeRouteEdit.h), drawn on the scenes with its event marks and the hover highlight.
#include <any>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QJsonObject>

#include "ActiveVoyage.h"
#include "CallJournal.h"
#include "ChartData.h"
#include "FakeOwnShip.h"
#include "FakeRouteEdit.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "sdk/IRoutesManager.h"

namespace sim {

class FakeSDKScene;

class FakeRoutesManager : public IRoutesManager
{
public:
    // What one checkRoute call was given.
    struct CheckCall
    {
        QString scene;  // name of the scene, "-" for null
        Route route;
        QHash<GroundCheckFilters, bool> filters;
        std::vector<int> excludedClasses;
        bool flag = false;
        double safetyDepth = 0.0, safetyContour = 0.0, safetyHeight = 0.0, minDistanceNm = 0.0;
        std::thread::id thread;
    };

    // Where the host events 36 and 37 go (sim::HostEventSink has this form).
    using EventSink =
        std::function<void(int id, const std::any& payload, const korvel::event_dispatch::EventIdentity& identity)>;

    explicit FakeRoutesManager(CallJournal& journal);
    ~FakeRoutesManager() override;

    void setScenes(const std::vector<ISDKScene*>& scenes) override;
    bool showRoute(std::shared_ptr<Route> route) override;
    bool hideRoute(const Route& route) override;
    std::shared_ptr<IRouteBuilder> editRoute(std::shared_ptr<Route> route) override;
    bool stopRouteEdit() override;
    bool routeDepths(std::shared_ptr<Route> route, std::vector<double>& depths) override;
    void startVoyage(std::shared_ptr<Route> route, unsigned firstWaypoint) override;
    bool stopVoyage() override;
    bool voyageParameters(std::shared_ptr<VoyagePredictParameters> predict, IVoyageParametersSP& parameters) override;
    bool getRouteCoverageDatasets(std::shared_ptr<Route> route, int64_t dateSec,
                                  std::vector<std::vector<IChartCellSP>>& datasets) override;
    bool checkRoute(ISDKScene* mainScene, std::shared_ptr<Route> route, const QHash<GroundCheckFilters, bool>& filters,
                    const std::vector<int>& excludedClasses, bool flag, double safetyDepth, double safetyContour,
                    double safetyHeight, double minDistanceNm,
                    std::vector<std::shared_ptr<WaypointCheckResult>>& results) override;
    std::shared_ptr<IRouteEditLayer> getRouteEditLayer() override;
    bool generateSearchRoute(const SARPatternParams& params, Route& route) override;

    // The engine's copy of the route under edit, or null without an edit.
    std::shared_ptr<const Route> editedRoute() const;
    // editRoute answers empty (an edit that cannot be opened), stopRouteEdit false.
    void setEditFailing(bool failing);
    void setStopEditFailing(bool failing);

    // The chart data for coverage, and for checks on a scene without data of its own.
    void setChartStoreSource(std::function<std::shared_ptr<const ChartStore>()> source);
    // Copies of the shown routes, in the order first shown.
    std::vector<std::shared_ptr<const Route>> shownRoutes() const;

    // The voyage: own ship as the engine's own-ship object holds it, the clock of the ETA (ms since
    // the epoch), and the sink its events are posted to, from the manager's own thread.
    void setOwnShipSource(std::function<OwnShipSnapshot()> source);
    void setClock(std::function<qint64()> clock);
    void setEventSink(EventSink sink);
    // Copy of the route followed, or null; and the waypoint steered to (-1 without a voyage).
    std::shared_ptr<const Route> activeVoyage() const;
    int voyageNextWaypoint() const;
    // Until cleared, every start answers this result instead of the computed one.
    void scriptStartResult(std::optional<int> result);
    // What stopVoyage answers (true unless scripted); false keeps the voyage and posts nothing.
    void setStopAnswer(bool answer);
    // One voyageParameters call each, in order, instead of the computed answer.
    void scriptVoyageParameters(bool answer, std::shared_ptr<FakeVoyageParameters> parameters);
    // Waits until every posted event has reached the sink; false on timeout.
    bool waitEventsPosted(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    std::thread::id eventThreadId() const;

    // Test controls.
    std::vector<CheckCall> checkCalls() const;
    // checkRoute answers `answer` with copies of `results` instead of looking at the chart.
    void scriptCheck(bool answer, std::vector<WaypointCheckResult> results);
    void clearScriptedCheck();
    // While closed, checkRoute waits (after being journalled) until the gate opens.
    void setCheckGateClosed(bool closed);
    int checksWaiting() const;
    // Every generateSearchRoute's parameters and whether it answered true, in order.
    std::vector<std::pair<SARPatternParams, bool>> searchCalls() const;
    // The operation ("checkRoute", "showRoute", "getRouteCoverageDatasets", "routeDepths",
    // "generateSearchRoute") answers false.
    void setFailing(const std::string& operation, bool failing);

private:
    bool failing(const char* operation) const;
    void showOnScenes();
    void showEditOnScenes();
    void showVoyage(std::shared_ptr<const Route> route, int next);
    int startResult(const std::shared_ptr<Route>& route, unsigned firstWaypoint) const;
    void post(int id, std::any payload);
    void runPoster();
    std::shared_ptr<const ChartStore> storeFor(ISDKScene* scene) const;

    CallJournal& m_journal;
    mutable std::mutex m_mutex;
    std::condition_variable m_gateOpened;
    std::vector<std::weak_ptr<FakeSDKScene>> m_scenes;
    std::vector<std::shared_ptr<const Route>> m_shown;
    std::function<std::shared_ptr<const ChartStore>()> m_storeSource;
    std::vector<CheckCall> m_checkCalls;
    std::optional<std::pair<bool, std::vector<WaypointCheckResult>>> m_script;
    bool m_gateClosed = false;
    int m_waiting = 0;
    std::set<std::string> m_failing;
    std::shared_ptr<RouteEditSlot> m_edit = std::make_shared<RouteEditSlot>();
    uint64_t m_nextMarkId = 1;  // guarded by the open session's lock
    bool m_editFailing = false;
    bool m_stopEditFailing = false;
    std::vector<std::pair<SARPatternParams, bool>> m_searchCalls;

    mutable std::mutex m_voyageMutex;
    std::unique_ptr<ActiveVoyage> m_voyage;
    std::function<OwnShipSnapshot()> m_ownShipSource;
    std::function<qint64()> m_clock;
    std::optional<int> m_scriptedStart;
    bool m_stopAnswer = true;
    std::deque<std::pair<bool, std::shared_ptr<FakeVoyageParameters>>> m_scriptedParameters;

    // The events' own thread, started with the first event.
    mutable std::mutex m_postMutex;
    std::condition_variable m_postChanged;
    EventSink m_sink;
    std::deque<std::pair<int, std::any>> m_posts;
    bool m_posting = false;
    bool m_stopPoster = false;
    std::thread m_poster;
};

// The run report's "search": {"mob": {"active", "latitude", "longitude"} of the man-overboard mark,
// "routes": [{"pattern", "answer"}] of each search route asked for, in order}.
QJsonObject searchSection(const FakeRoutesManager* routes, const FakeOwnShipManager* ownShip);

// The run report's "voyage": {"active", "route"} of the voyage the manager follows.
QJsonObject voyageSection(const FakeRoutesManager* routes);
// The run report's "routeEdit": {"open", "route", "waypoints", "eventMarks"} of the edit open at
// the end.
QJsonObject routeEditSection(const FakeRoutesManager* routes);

}  // namespace sim
