#include "routes/Routes.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/routes/IRoutes.h"
#include "sdk/FeatureAttributeCodeEnum.h"
#include "sdk/IChartObject.h"
#include "sdk/IRoutesManager.h"
#include "sdk/IScene.h"
#include "sdk/ISdkManager.h"
#include "sensors/OwnShip.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs {

namespace {

using settings::VesselSettings;

constexpr double kMetresPerNm = 1852.0;
constexpr double kMaxMinDistanceMetres = 9260.0;  // the route-check page's range
constexpr int kSafeWaterBuoy = 18;  // S-57 BOYSAW, left out of the check when buoys are off

// Vessel settings whose change makes earlier checks void.
bool invalidatesChecks(VesselSettings::E_VesselSettings key)
{
    switch (key) {
    case VesselSettings::MAX_DRIFT_ANGLE:
    case VesselSettings::VESSEL_CCRP_A:
    case VesselSettings::VESSEL_CCRP_B:
    case VesselSettings::VESSEL_CCRP_C:
    case VesselSettings::VESSEL_CCRP_D:
    case VesselSettings::VESSEL_HEIGHT_MAX:
    case VesselSettings::BARGE_LENGTH:
    case VesselSettings::BARGE_WIDTH:
    case VesselSettings::BARGE_HEIGHT_MAX: return true;
    default: return false;
    }
}

struct HazardText
{
    GroundCheckFilters filter;
    const char* text;
};

const HazardText kHazardTexts[] = {
    {NAVIGATIONAL_HAZARDS, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Navigational hazards")},
    {AREAS_SPECIAL_CONDITIONS, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Areas for which special conditions exist")},
    {ANCORAGE_AREA, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Anchorage area")},
    {CAUTION_AREA, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Caution area")},
    {MILITARY_PRACTICE_AREA, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Military practice area")},
    {MARINE_FARM_CULTURE, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Marine farm/aquaculture")},
    {SEA_PLANE_LANDING_AREA, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Seaplane landing area")},
    {INSHORE_TRAFFIC_ZONE, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Inshore traffic zone")},
    {OFFSHORE_PODUCTION_AREA, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Offshore production area")},
    {RESTRICTED_AREA, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Restricted area")},
    {AREA_STOBEAVIODED, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Areas to be avoided")},
    {PARTICULARY_SENSITIVE_SEA_AREA,
     QT_TRANSLATE_NOOP("korvel::ecs::Routes", "PSSA (Particularly Sensitive Sea Area)")},
    {SUBMARINE_TRANSIT_LINE, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Submarine transit lane")},
    {TRAFFIC_SEPARATION_ZONE, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Traffic separation zone")},
    {SAFETY_CONTOUR, QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Safety contour")},
    {USER_DEFINED_AREAS_FOR_WHICH_SPECIAL_CONDITION_EXIST,
     QT_TRANSLATE_NOOP("korvel::ecs::Routes", "User defined areas to be avoided")},
    {INFORMATION_AREAS,
     QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Anchorage area, cargo transhipment area, fishery zone")},
    {PROTECTED_AREAS,
     QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Dumping ground, pipeline area, cable area, restricted area")},
    {SHIP_ROUTING_SYSTEMS_AND_FERRY_ROUTES,
     QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Ferry route, Deep water route centerline")},
    {MISCELLANEOUS,
     QT_TRANSLATE_NOOP("korvel::ecs::Routes", "Deep contour, continental shelf, exclusive economic zone")},
};

QString text(const std::wstring& value)
{
    return QString::fromStdWString(value);
}

// The database as the store's operations reach it, the missing step logged with the operation.
std::shared_ptr<IRoutesDatabase> routesDatabase(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                                const char* function = __builtin_FUNCTION())
{
    auto manager = lookup::routesDatabaseManager({"routesDbManager is nullptr", 4, file, line, function});
    if (!manager)
        return nullptr;
    auto database = manager->routesDatabase().lock();
    if (!database)
        logger::LOG(logger::Error, file, line, function) << "routesDb is nullptr";
    return database;
}

}  // namespace

Routes::Routes(QObject* parent) : QObject(parent) {}

Routes::~Routes()
{
    // The load hands its routes to this object: it ends before the object goes.
    m_load.waitForFinished();
}

void Routes::initialize()
{
    if (settings::Settings* s = lookup::settings(lookup::quiet)) {
        if (VesselSettings* vessel = s->vesselSettings())
            connect(
                vessel, &VesselSettings::settingChanged, this,
                [this](VesselSettings::E_VesselSettings key, const QVariant&) {
                    if (invalidatesChecks(key))
                        resetAllRoutesCheckStatus();
                },
                Qt::DirectConnection);
    }
    if (IUnderKeelClearance* ukc = lookup::underKeelClearance("ukc manager is nullptr"))
        ukc->followSafetyDepth(this, [this] { resetAllRoutesCheckStatus(); });
    asyncLoadRoutes();
}

void Routes::asyncLoadRoutes()
{
    m_load = QtConcurrent::run([this] {
        const auto database = routesDatabase();
        if (!database)
            return;
        std::vector<std::wstring> uids;
        if (!database->listRouteUids(uids))
            return;
        for (const std::wstring& uid : uids) {
            auto route = std::make_shared<Route>();
            if (!database->readRoute(uid, *route))
                continue;
            // The list changes on the store's thread only: views never see it change under them.
            QMetaObject::invokeMethod(
                this,
                [this, route] {
                    append(route);
                    emit routeAdded(text(route->uid));
                },
                Qt::QueuedConnection);
        }
    });
}

void Routes::onStoreThread(std::function<void()> change)
{
    if (QThread::currentThread() == thread())
        change();
    else
        QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void Routes::append(const std::shared_ptr<Route>& route)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes.push_back(route);
}

bool Routes::getRoute(const QString& uid, std::shared_ptr<Route>& route) const
{
    const std::wstring wanted = uid.toStdWString();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find_if(m_routes.begin(), m_routes.end(),
                                 [&](const std::shared_ptr<Route>& r) { return r && r->uid == wanted; });
    if (it == m_routes.end())
        return false;
    route = *it;
    return true;
}

bool Routes::addRoute(std::shared_ptr<Route> route)
{
    if (!route) {
        LOG_E << "route is nullptr";
        return false;
    }
    const auto database = routesDatabase();
    if (!database)
        return false;
    const bool stored = database->insertRoute(*route);
    onStoreThread([this, route, stored] {
        if (stored)
            append(route);
        emit routeAdded(text(route->uid));
    });
    return stored;
}

bool Routes::saveRoute(const QString& uid)
{
    const auto database = routesDatabase();
    if (!database)
        return false;
    std::shared_ptr<Route> route;
    if (!getRoute(uid, route)) {
        LOG_E << "failed to get route";
        return false;
    }
    // One transaction: a failure, or the console stopping half-way, leaves what was stored.
    if (database->replaceRoute(*route))
        return true;
    LOG_E << "failed to save route";
    return false;
}

bool Routes::replaceRoute(std::shared_ptr<Route> route)
{
    if (!route) {
        LOG_E << "route is nullptr";
        return false;
    }
    const auto database = routesDatabase();
    if (!database)
        return false;
    if (!database->replaceRoute(*route)) {
        LOG_E << "failed to replace route " << text(route->uid);
        return false;
    }
    onStoreThread([this, route] {
        bool replaced = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = std::find_if(m_routes.begin(), m_routes.end(),
                                         [&](const std::shared_ptr<Route>& r) { return r && r->uid == route->uid; });
            replaced = it != m_routes.end();
            if (replaced)
                *it = route;
            else
                m_routes.push_back(route);
        }
        const QString uid = text(route->uid);
        if (replaced)
            emit routeDeleted(uid);
        emit routeAdded(uid);
    });
    return true;
}

bool Routes::deleteRoute(const QString& uid)
{
    const auto database = routesDatabase();
    if (!database)
        return false;
    if (!database->eraseRoute(uid.toStdWString())) {
        LOG_E << "failed to delete route";
        return false;
    }
    onStoreThread([this, uid] {
        const std::wstring wanted = uid.toStdWString();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = std::find_if(m_routes.begin(), m_routes.end(),
                                         [&](const std::shared_ptr<Route>& r) { return r && r->uid == wanted; });
            if (it != m_routes.end())
                m_routes.erase(it);
        }
        emit routeDeleted(uid);
    });
    return true;
}

bool Routes::importRoute(const QString& path, bool zipped, const QString& newName)
{
    auto manager = lookup::routesDatabaseManager("routesDbManager is nullptr");
    if (!manager)
        return false;
    const auto database = manager->routesDatabase().lock();
    if (!database) {
        LOG_E << "routesDb is nullptr";
        return false;
    }
    QString uid;
    bool minDistKnown = false;
    if (!manager->importRouteFile(path, uid, zipped, newName, &minDistKnown))
        return false;
    auto route = std::make_shared<Route>();
    if (!database->readRoute(uid.toStdWString(), *route))
        return false;
    withVesselLimits(*database, route, minDistKnown);
    onStoreThread([this, route] {
        append(route);
        emit routeAdded(text(route->uid));
    });
    return true;
}

void Routes::withVesselLimits(IRoutesDatabase& database, std::shared_ptr<Route>& route, bool minDistKnown)
{
    const auto missing = [](double limit) { return !(limit > 0.0); };
    const auto& wps = route->waypoints;
    if (minDistKnown && std::none_of(wps.begin(), wps.end(), [&](const Waypoint& wp) {
            return missing(wp.xtdPort) || missing(wp.xtdStarboard);
        }))
        return;
    settings::Settings* s = lookup::settings(lookup::quiet);
    VesselSettings* vessel = s ? s->vesselSettings() : nullptr;
    if (!vessel) {
        LOG_E << "vessel settings is nullptr";
        return;
    }
    const double port = vessel->getSetting(VesselSettings::DEVIATION_PORT).toDouble();
    const double starboard = vessel->getSetting(VesselSettings::DEVIATION_STBD).toDouble();
    auto filled = std::make_shared<Route>(*route);
    for (Waypoint& wp : filled->waypoints) {
        if (missing(wp.xtdPort) && port > 0.0)
            wp.xtdPort = port;
        if (missing(wp.xtdStarboard) && starboard > 0.0)
            wp.xtdStarboard = starboard;
    }
    // Unknown is not 0, which would grade every leg that has a corridor: the vessel's widest
    // limit, so that legs within the vessel's own corridor are not graded for it.
    if (!minDistKnown) {
        const double widest = std::max(std::isfinite(port) ? port : 0.0, std::isfinite(starboard) ? starboard : 0.0);
        filled->checkSettings.minDist =
            static_cast<int32_t>(std::clamp(std::ceil(widest * kMetresPerNm), 0.0, kMaxMinDistanceMetres));
    }
    // Listed as stored: a route the database kept without limits is graded so by the check.
    if (!database.replaceRoute(*filled)) {
        LOG_E << "failed to store the vessel's cross-track limits of route " << text(route->uid);
        return;
    }
    route = std::move(filled);
}

ISDKScene* Routes::checkScene()
{
    IScene* main = lookup::scene(QStringLiteral("main"), lookup::quiet);
    return main ? main->sdkScene() : nullptr;
}

bool Routes::checkRoute(ISDKScene* mainScene, std::shared_ptr<Route> route, bool flag,
                        std::vector<std::shared_ptr<WaypointCheckResult>>& results)
{
    IUnderKeelClearance* ukc = lookup::underKeelClearance("ukc manager is nullptr");
    if (!ukc)
        return false;
    Routes* store = lookup::routes("routes is nullptr");
    if (!store)
        return false;
    if (!mainScene) {
        LOG_E << "main scene is nullptr";
        return false;
    }
    const auto sdk = lookup::sdkManager("sdk manager is nullptr");
    if (!sdk)
        return false;
    IRoutesManager* manager = sdk->routesManager();
    if (!manager) {
        LOG_E << "routes manager is nullptr";
        return false;
    }
    if (!route) {
        LOG_E << "route is nullptr";
        return false;
    }
    const RouteCheckSettingsParams& params = route->checkSettings;
    std::vector<int> excluded;
    if (!params.isBouy)
        excluded.push_back(kSafeWaterBuoy);
    if (!manager->checkRoute(mainScene, route, params.checkSettings, excluded, flag, ukc->safetyDepth(),
                             ukc->safetyContour(), ukc->safetyHeight(), params.minDist / kMetresPerNm, results))
        return false;
    const size_t graded = std::min(results.size(), route->waypoints.size());
    for (size_t i = 0; i < graded; ++i)
        processWaypointCheck(route->waypoints[i], params.minDist, results[i]);
    store->setRouteStatus(text(route->uid), results);
    return true;
}

bool Routes::processWaypointCheck(const Waypoint& waypoint, double minDistanceMetres,
                                  std::shared_ptr<WaypointCheckResult>& result)
{
    if (!result)
        return false;
    result->status = RCS_Clear;
    bool warning = false, alarm = false;
    for (const auto& hazard : result->hazards) {
        if (!hazard)
            continue;
        QVariant value;
        try {
            if (!hazard->getAttributeValue(HAZARD_PRIORITY, value))
                continue;
        } catch (...) {
            continue;
        }
        bool ok = false;
        const int priority = value.toInt(&ok);
        if (!ok)
            continue;
        if (priority == 2)
            warning = true;
        else if (priority == 1 || priority == 4)
            alarm = true;
    }
    const double limit = minDistanceMetres / kMetresPerNm;
    if (waypoint.xtdStarboard > limit || waypoint.xtdPort > limit) {
        result->status = RCS_XtdOrGeometry;
        result->xtdExceedsMinDistance = true;
    }
    if (!(waypoint.xtdStarboard > 0.0) || !(waypoint.xtdPort > 0.0)) {
        result->status = RCS_XtdOrGeometry;
        result->xtdLimitMissing = true;
    }
    if (result->incorrectGeometry)
        result->status = RCS_XtdOrGeometry;
    if (warning || result->beyondLatitudeLimit)
        result->status = RCS_WarningOrLatitude;
    if (alarm)
        result->status = RCS_Alarm;
    return true;
}

bool Routes::setRouteStatus(const QString& uid, const std::vector<std::shared_ptr<WaypointCheckResult>>& results)
{
    std::shared_ptr<Route> route;
    if (!getRoute(uid, route))
        return false;
    // The last result belongs to the surroundings of the last waypoint and does not count.
    int status = RCS_Clear;
    for (size_t i = 0; i + 1 < results.size(); ++i) {
        if (results[i])
            status = std::max(status, static_cast<int>(results[i]->status));
    }
    onStoreThread([this, route, status] {
        std::lock_guard<std::mutex> lock(m_mutex);
        route->checkStatus = status;
    });
    auto manager = lookup::routesDatabaseManager("routesDbManager is nullptr");
    if (!manager)
        return false;
    const auto database = manager->routesDatabase().lock();
    if (!database) {
        LOG_E << "Failed to get routes database";
        return true;
    }
    if (!database->writeRouteStatus(route->uid, status))
        LOG_E << "Failed write status to database";
    return true;
}

bool Routes::resetAllRoutesCheckStatus()
{
    const auto database = routesDatabase();
    if (!database)
        return false;
    const bool reset = database->resetAllRouteStatuses();
    if (reset) {
        onStoreThread([this] {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (const auto& route : m_routes)
                    route->checkStatus = RCS_NotChecked;
            }
            emit allRoutesCheckStatusReseted();
        });
    }
    return reset;
}

bool Routes::getManeurZoneWidth(double positionError, int chartAccuracy, double speed, double& width)
{
    if (!lookup::sdkManager("sdk is nullptr"))
        return false;
    vessel::OwnShip* ownShip = lookup::ownShip("ownshhip is nullptr");
    if (!ownShip)
        return false;
    settings::Settings* s = lookup::settings("settings is nullptr");
    VesselSettings* vessel = s ? s->vesselSettings() : nullptr;
    if (!vessel) {
        if (s)
            LOG_E << "settings is nullptr";
        return false;
    }
    const double drift = vessel->getSetting(VesselSettings::MAX_DRIFT_ANGLE).toDouble();
    const double r = std::abs(drift) * 0.017453292519943295;
    const double length = ownShip->ccrpA() + ownShip->ccrpB();
    const double beam = ownShip->ccrpC() + ownShip->ccrpD();
    const int accuracySquared = chartAccuracy * chartAccuracy;
    width = speed * 3.0 * 0.514444 + (length * std::sin(r) + std::abs(beam * std::cos(r))) +
            std::sqrt(accuracySquared + positionError * positionError);
    return true;
}

QString Routes::getTrStringFromHazard(GroundCheckFilters filter)
{
    for (const HazardText& entry : kHazardTexts) {
        if (entry.filter == filter)
            return QCoreApplication::translate("korvel::ecs::Routes", entry.text);
    }
    LOG_E << "bad filter name: " << static_cast<int>(filter);
    return QCoreApplication::translate("korvel::ecs::Routes", "N/D");
}

}  // namespace korvel::ecs
