// The route editor's calculations: length and schedule, XTD limits from the chart's zone of
// confidence, the route check and its settings.
#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/HandOver.h"
#include "planning/RouteHazardsModel.h"
#include "planning/RoutesEditModel.h"
#include "sdk/IGroundCheckManager.h"
#include "sdk/IRouteEdit.h"
#include "sdk/ISdkManager.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::gui {

// Runs work on a pool thread with a copy of the route and then apply on the application object's
// thread, with current telling whether the model still holds the same route in the same
// generation. work must not touch the model; apply may. With serialised set, tasks wait for each
// other on m_taskMutex. m_route must not be null.
template<class Result>
void RoutesEditModel::runTask(bool serialised, std::function<Result(const std::shared_ptr<Route>&)> work,
                              std::function<void(Result&, bool current)> apply)
{
    // Raised here rather than in the task, so that the edits that test the busy flag are refused
    // from this moment on; finishBusy in the posted step is its counterpart.
    startBusy();
    // The task sees a copy taken now; the model may change the route meanwhile.
    const auto snapshot = std::make_shared<Route>(*m_route);
    // Kept for the identity test below. Holding the pointer also keeps the address from being
    // given to another route meanwhile.
    const auto route = m_route;
    const quint64 generation = m_generation;
    const auto mutex = serialised ? m_taskMutex : nullptr;
    QPointer<RoutesEditModel> self(this);
    runOnPool(*QThreadPool::globalInstance(), [=] {
        // Stays empty when work throws, and apply is then left out.
        auto result = std::make_shared<std::optional<Result>>();
        try {
            std::unique_lock<std::mutex> lock;
            if (mutex)
                lock = std::unique_lock<std::mutex>(*mutex);
            *result = work(snapshot);
        } catch (const std::exception& e) {
            LOG_E << "route task failed:" << e.what();
        } catch (...) {
            LOG_E << "route task failed";
        }
        postTo(QCoreApplication::instance(), [self, result, route, generation, apply] {
            if (!self)
                return;
            if (*result) {
                const bool current = self->m_route == route && self->m_generation == generation;
                apply(**result, current);
            }
            // Reached after a failed task as well; otherwise the model would stay busy and go on
            // refusing edits.
            self->finishBusy();
        });
    });
}

// Adds up the legs and chains the times: an arrival is the previous departure plus the leg's
// travel time, a departure is that arrival plus the stay. The schedule may end before the
// waypoints do, so readers must check its size.
void RoutesEditModel::routeLengthAndSchedule(const Route& route, double& lengthNm,
                                             std::vector<WaypointSchedule>& schedule)
{
    const auto& wps = route.waypoints;
    double metres = 0.0;
    for (size_t i = 0; i + 1 < wps.size(); ++i)
        metres += wps[i].position.distanceTo(wps[i + 1].position);
    lengthNm = ecsUtils::convertMetersToNm(metres);
    schedule.clear();
    // Without a departure time there is a length but no schedule.
    if (route.etd == 0 || wps.empty())
        return;
    schedule.reserve(wps.size());
    // The first waypoint has no arrival, hence the 0.
    schedule.push_back({0, route.etd});
    for (size_t n = 1; n < wps.size(); ++n) {
        // A leg is sailed at the speed of the waypoint it starts from.
        const double speed = wps[n - 1].plannedSpeed;
        const double distance = ecsUtils::convertMetersToNm(wps[n - 1].position.distanceTo(wps[n].position));
        const double hours = distance / speed;
        // No speed ends the chain: the waypoints up to here keep their times.
        if (speed == 0.0 || !std::isfinite(hours) || hours < 0.0)
            return;
        // 10 miles at 8 knots take 1.25 hours, 4500 seconds. With a departure at 1000 the arrival
        // is 5500, and a stay of 600 gives a departure at 6100.
        const int64_t eta = static_cast<int64_t>(std::trunc(hours * 3600.0)) + schedule.back().etd;
        schedule.push_back({eta, eta + wps[n].stayTime});
    }
}

// To be called after a change to the waypoints or times: it renumbers, makes the results of
// running tasks outdated and starts a new calculation.
void RoutesEditModel::calculateEditableRoute()
{
    if (!m_route) {
        LOG_E << "route is nullptr";
        return;
    }
    // The numbers follow the places in the route; rowOfNumber finds rows by them.
    for (size_t i = 0; i < m_route->waypoints.size(); ++i)
        m_route->waypoints[i].number = static_cast<uint32_t>(i);
    // Before runTask, which takes the new value along. Raised afterwards, it would make this
    // task's own result outdated.
    ++m_generation;
    struct Outcome
    {
        double length = 0.0;
        std::vector<WaypointSchedule> schedule;
    };
    runTask<Outcome>(
        true,
        [](const std::shared_ptr<Route>& route) {
            Outcome outcome;
            routeLengthAndSchedule(*route, outcome.length, outcome.schedule);
            return outcome;
        },
        [this](Outcome& outcome, bool current) {
            if (!current)
                return;
            setFullDistance(outcome.length);
            m_schedule = std::move(outcome.schedule);
            if (m_schedule.empty())
                signalAllRows({EtaRole, EtdRole, StayTimeRole});
            else
                signalAllRows({IndexRole, StayTimeRole, EtaRole, EtdRole});
        });
}

// 0 for the first waypoint as well as for a row the schedule does not reach.
qint64 RoutesEditModel::getEtaSeconds(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_schedule.size() ? m_schedule[static_cast<size_t>(index)].eta
                                                                        : 0;
}

bool RoutesEditModel::getTurnRadiusStatus(int index) const
{
    if (!m_route || index < 0 || static_cast<size_t>(index) >= m_route->waypoints.size()) {
        LOG_E << "bad index";
        return false;
    }
    // Without vessel settings the limit is 0, so no radius above 0 passes.
    const double limit = vesselSetting(settings::VesselSettings::TURN_RADIUS);
    const double radius = m_route->waypoints[static_cast<size_t>(index)].turnRadius;
    return limit >= radius;
}

int RoutesEditModel::getXtdStatus(bool isLeft, int index) const
{
    if (!m_route || index < 0 || static_cast<size_t>(index) >= m_route->waypoints.size()) {
        LOG_E << "bad index";
        return 0;
    }
    const Waypoint& wp = m_route->waypoints[static_cast<size_t>(index)];
    const double xtd = isLeft ? wp.xtdPort : wp.xtdStarboard;
    // The limits are in nautical miles, the minimum distance in metres: with 1852 m, a limit of
    // 1.2 gives 1 and one of 0.9 gives 0.
    return xtd > ecsUtils::convertMetersToNm(m_route->checkSettings.minDist) ? 1 : 0;
}

// XTD

bool RoutesEditModel::getLegGeometry(ISdkManager* sdk, const Waypoint& from, const Waypoint& to,
                                     std::vector<QGeoCoordinate>& points)
{
    // Samples the leg for getLegCatzoc: both ends and up to nine points between, in steps of a
    // tenth of its length. False when there is no engine or the leg's distance and bearing cannot
    // be found.
    if (!sdk)
        return false;
    double distance = 0.0, bearing = 0.0, back = 0.0;
    if (!sdk->inverseGreatCircle(distance, bearing, back, from.position.latitude(), from.position.longitude(),
                                 to.position.latitude(), to.position.longitude()))
        return false;
    points.clear();
    points.reserve(11);
    points.push_back(from.position);
    for (int step = 1; step < 10; ++step) {
        const QGeoCoordinate& previous = points.back();
        double lat = 0.0, lon = 0.0;
        // A failed step adds no point; the next one starts again from the last point found.
        if (sdk->directGreatCircle(lat, lon, previous.latitude(), previous.longitude(), bearing, distance / 10.0))
            points.emplace_back(lat, lon);
    }
    points.push_back(to.position);
    return true;
}

int RoutesEditModel::getLegCatzoc(ISdkManager* sdk, const Waypoint& from, const Waypoint& to,
                                  IGroundCheckManager* manager)
{
    // Gives the largest value found at the sampled points. The fallbacks 10 and 6 both reach the
    // default case of catzocAccuracy, so a leg that cannot be looked up counts with the value from
    // the check settings.
    if (!manager) {
        LOG_E << "gc manager nullptr";
        return 10;
    }
    std::vector<QGeoCoordinate> points;
    if (!getLegGeometry(sdk, from, to, points))
        return 10;
    int worst = std::numeric_limits<int>::min();
    for (const QGeoCoordinate& point : points) {
        IChartObjectSP holder;
        int catzoc = 0;
        // One point without a value decides for the whole leg.
        if (!manager->getCatzoc(point, holder, catzoc))
            return 6;
        worst = std::max(worst, catzoc);
    }
    return worst;
}

// A value of 1 gives 5 and 2 gives 20 whatever the settings say; from 3 up the manual value is
// taken.
int RoutesEditModel::catzocAccuracy(int catzoc, int manual)
{
    if (catzoc < 0)
        return 1000;
    switch (catzoc) {
    case 0: return 0;
    case 1: return 5;
    case 2: return 20;
    default: return manual;
    }
}

void RoutesEditModel::calculateXTD()
{
    if (!m_route) {
        LOG_E << "route is nullptr";
        return;
    }
    // The task takes this pointer along, which keeps the engine in place while it runs.
    const auto sdk = lookup::sdkManager(lookup::quiet);
    // Per leg: the half width to set on its first waypoint, or nothing for a skipped leg.
    using Limits = std::vector<std::optional<double>>;
    runTask<Limits>(
        true,
        [sdk](const std::shared_ptr<Route>& route) {
            Limits limits;
            if (!sdk)
                return limits;
            IGroundCheckManager* manager = sdk->groundCheckManager();
            if (!manager) {
                LOG_E << "gc is nullptr";
                return limits;
            }
            const auto& wps = route->waypoints;
            const RouteCheckSettingsParams& params = route->checkSettings;
            for (size_t i = 0; i + 1 < wps.size(); ++i) {
                const int accuracy =
                    catzocAccuracy(getLegCatzoc(sdk.get(), wps[i], wps[i + 1], manager), params.catzoc);
                double width = 0.0;
                // The width covers both sides of the track, so each side gets half: 370.4 m are
                // 0.2 miles, 0.1 to port and 0.1 to starboard. A leg without a usable width still
                // adds an empty entry, or the later entries would land on the wrong waypoints.
                if (Routes::getManeurZoneWidth(params.skp, accuracy, wps[i].plannedSpeed, width) &&
                    std::isfinite(width))
                    limits.emplace_back(ecsUtils::convertMetersToNm(width) * 0.5);
                else
                    limits.emplace_back();
            }
            return limits;
        },
        [this](Limits& limits, bool current) {
            if (!current)
                return;
            bool changed = false;
            // The last waypoint starts no leg and keeps its limits.
            for (size_t i = 0; i < limits.size() && i + 1 < m_route->waypoints.size(); ++i) {
                if (!limits[i])
                    continue;
                const double h = *limits[i];
                Waypoint& wp = m_route->waypoints[i];
                if (!qFuzzyCompare(wp.xtdPort, h) || !qFuzzyCompare(wp.xtdStarboard, h))
                    changed = true;
                wp.xtdPort = h;
                wp.xtdStarboard = h;
                if (m_builder) {
                    m_builder->setPointAttribute(static_cast<int>(i), RPA_XtdStarboard, h);
                    m_builder->setPointAttribute(static_cast<int>(i), RPA_XtdPort, h);
                }
            }
            signalAllRows({DevPortRole, DevStarRole});
            // A check made with other limits no longer holds; with equal ones its status may stay.
            if (changed)
                resetRouteCheckStatus();
        });
}

// Route check

void RoutesEditModel::btnCheckRouteClicked()
{
    if (!m_route) {
        LOG_E << "route is nullptr";
        return;
    }
    // Results are dropped before the check starts, so a failed one leaves no old dangers on show.
    m_checkResults.clear();
    signalAllRows({DangerRole});
    struct Outcome
    {
        bool checked = false;
        std::vector<std::shared_ptr<WaypointCheckResult>> results;
    };
    // Not serialised: the check neither waits for the length and XTD tasks nor holds their mutex.
    runTask<Outcome>(
        false,
        [scene = Routes::checkScene()](const std::shared_ptr<Route>& route) {
            Outcome outcome;
            outcome.checked = Routes::checkRoute(scene, route, true, outcome.results);
            return outcome;
        },
        [this](Outcome& outcome, bool current) {
            if (!outcome.checked) {
                LOG_E << "failed to check route";
                return;
            }
            if (!current) {
                // The check stored a status for a route that has changed since.
                if (m_route)
                    resetRouteCheckStatus();
                return;
            }
            m_checkResults = std::move(outcome.results);
            signalAllRows({DangerRole});
        });
}

void RoutesEditModel::btnShowDangersClicked(int wpIndex)
{
    if (wpIndex < 0 || !hazardsModel())
        return;
    // Covers the time before a check too, when the results are empty.
    if (static_cast<size_t>(wpIndex) >= m_checkResults.size())
        return;
    m_hazardsWpIndex = wpIndex;
    hazardsModel()->setWaypointCheckResults(m_checkResults[static_cast<size_t>(wpIndex)]);
}

int RoutesEditModel::getHazardsWpIndex() const
{
    return hazardsModel() ? m_hazardsWpIndex : -1;
}

// Check settings

QVariantMap RoutesEditModel::getRouteCheckSettings() const
{
    QVariantMap map;
    if (!m_route)
        return map;
    const RouteCheckSettingsParams& params = m_route->checkSettings;
    // Hazard classes go in under their numbers as text, next to the named entries;
    // setRouteCheckSettings reads such numbers back.
    for (auto it = params.checkSettings.begin(); it != params.checkSettings.end(); ++it)
        map.insert(QString::number(static_cast<int>(it.key())), it.value());
    map.insert(QStringLiteral("CATZOC"), params.catzoc);
    map.insert(QStringLiteral("MINIMUM_DISTANCE"), params.minDist);
    map.insert(QStringLiteral("SKP"), params.skp);
    map.insert(QStringLiteral("IS_NEED_BOUY_CHECK"), params.isBouy);
    return map;
}

void RoutesEditModel::setRouteCheckSettings(int catzoc, int minDist, double skp, bool isBouy,
                                            const QVariantMap& checkSettings)
{
    if (!m_route)
        return;
    // Starts from fresh settings, so a hazard class the caller leaves out has no entry, which
    // offCheckSettings takes as on.
    RouteCheckSettingsParams params;
    params.catzoc = std::clamp(catzoc, 0, kMaxCatzoc);
    params.minDist = std::clamp(minDist, 0, kMaxMinDistance);
    // A value that is not finite becomes 0, as clamp cannot bring a NaN into range.
    params.skp = std::isfinite(skp) ? std::clamp(skp, 0.0, kMaxSkp) : 0.0;
    if (params.catzoc != catzoc || params.minDist != minDist || !(params.skp == skp))
        LOG_W << "check settings clamped: catzoc" << catzoc << "minimum distance" << minDist << "skp" << skp;
    params.isBouy = isBouy;
    for (auto it = checkSettings.begin(); it != checkSettings.end(); ++it) {
        bool ok = false;
        // toInt gives 0 for text that is no number, so ok is tested along with the lookup.
        const int number = it.key().toInt(&ok, 10);
        const auto known = std::find(kGroundCheckFilters.begin(), kGroundCheckFilters.end(), number);
        if (!ok || known == kGroundCheckFilters.end()) {
            LOG_W << "unknown hazard class ignored:" << it.key();
            continue;
        }
        params.checkSettings.insert(*known, it.value().toBool());
    }
    m_route->checkSettings = params;
    // Also stores the route, the new settings with it.
    resetRouteCheckStatus();
}

QStringList RoutesEditModel::getOffCheckSettings() const
{
    return m_route ? offCheckSettings(m_route->checkSettings) : QStringList();
}

QStringList RoutesEditModel::offCheckSettings(const RouteCheckSettingsParams& params)
{
    QStringList off;
    for (GroundCheckFilters filter : kGroundCheckFilters) {
        if (!params.checkSettings.value(filter, true))
            off.append(Routes::getTrStringFromHazard(filter));
    }
    if (!params.isBouy)
        off.append(tr("Safe Water Buoys"));
    return off;
}

}  // namespace korvel::ecs::gui
