#pragma once
// Stand-in for the engine's routes manager: shows routes on the main scene, checks them against
// the chart data by the hazard rules (Hazards.h) and lists the cells along them. Editing and the
// voyage answer false or empty for now, journalled.
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CallJournal.h"
#include "ChartData.h"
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

    explicit FakeRoutesManager(CallJournal& journal);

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

    // The chart data for coverage, and for checks on a scene without data of its own.
    void setChartStoreSource(std::function<std::shared_ptr<const ChartStore>()> source);
    // Copies of the shown routes, in the order first shown.
    std::vector<std::shared_ptr<const Route>> shownRoutes() const;

    // Test controls.
    std::vector<CheckCall> checkCalls() const;
    // checkRoute answers `answer` with copies of `results` instead of looking at the chart.
    void scriptCheck(bool answer, std::vector<WaypointCheckResult> results);
    void clearScriptedCheck();
    // While closed, checkRoute waits (after being journalled) until the gate opens.
    void setCheckGateClosed(bool closed);
    int checksWaiting() const;
    // The operation ("checkRoute", "showRoute", "getRouteCoverageDatasets") answers false.
    void setFailing(const std::string& operation, bool failing);

private:
    bool failing(const char* operation) const;
    void showOnScenes();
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
};

}  // namespace sim
