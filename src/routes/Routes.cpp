/*
 * Keeps the list of routes in step with the routes database, and grades what the chart engine's
 * route check finds. A route is stored, replaced or erased in the database first; the list then
 * changes under m_mutex on the thread this object lives on, at once or through a posted task, and
 * the signals go out from there. The load reads on the global pool and hands its routes over in
 * one such task. A check goes from the engine through the grading of its results to one status for
 * the route, kept in the list and the database. A change of certain vessel settings or of the
 * safety depth sets the statuses back to not checked.
 */
#include "routes/Routes.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/HandOver.h"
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
// 5 NM (5 x 1852 m). It also caps the minimum distance that withVesselLimits derives for an
// imported route.
constexpr double kMaxMinDistanceMetres = 9260.0;  // the route-check page's range
constexpr int kSafeWaterBuoy = 18;  // S-57 BOYSAW, left out of the check when buoys are off

// Vessel settings whose change makes earlier checks void.
bool invalidatesChecks(VesselSettings::E_VesselSettings key)
{
    // Keys outside this list leave the statuses alone. A key added here costs a database write and
    // a signal at each change of that setting.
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

// Pairs a filter with its untranslated English text; the translation is looked up at each request,
// so it follows the translator installed at that time.
struct HazardText
{
    GroundCheckFilters filter;
    const char* text;
};

// QT_TRANSLATE_NOOP merely marks the text for extraction, since the later translate call gets a
// variable and not a literal. Its context must stay equal to the one in getTrStringFromHazard, or
// the lookup misses and the English text is shown.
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
    // The defaulted builtins are evaluated where the function is called, so the log names the
    // operation that needed the database and not this helper. databaseFor passes its own caller's
    // place on for the same reason.
    auto manager = lookup::routesDatabaseManager({"routesDbManager is nullptr", 4, file, line, function});
    if (!manager)
        return nullptr;
    // The shared pointer taken from the weak one keeps the database alive for as long as the
    // caller holds the result.
    auto database = manager->routesDatabase().lock();
    if (!database)
        logger::LOG(logger::Error, file, line, function) << "routesDb is nullptr";
    return database;
}

// The database for an operation on `route`; none, and said so, without a route.
std::shared_ptr<IRoutesDatabase> databaseFor(const std::shared_ptr<Route>& route, const char* file = __builtin_FILE(),
                                             int line = __builtin_LINE(), const char* function = __builtin_FUNCTION())
{
    // Tested before the database, so a non-null answer also tells the caller that `route` may be
    // dereferenced.
    if (!route) {
        logger::LOG(logger::Error, file, line, function) << "route is nullptr";
        return nullptr;
    }
    return routesDatabase(file, line, function);
}

}  // namespace

Routes::Routes(QObject* parent) : QObject(parent) {}

Routes::~Routes()
{
    // The load hands its routes to this object: it ends before the object goes.
    waitForPoolTask(m_load);
}

void Routes::initialize()
{
    // Without settings there is just nothing to follow; the load below starts all the same.
    if (settings::Settings* s = lookup::settings(lookup::quiet)) {
        if (VesselSettings* vessel = s->vesselSettings())
            connect(
                vessel, &VesselSettings::settingChanged, this,
                [this](VesselSettings::E_VesselSettings key, const QVariant&) {
                    // The direct connection runs this on whichever thread changed the setting. The
                    // database is reset on that thread, while resetAllRoutesCheckStatus hands the
                    // list's part to the store's thread.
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
    // The task uses `this`, so its future is kept for the destructor to wait on.
    m_load = runOnPool(*QThreadPool::globalInstance(), [this] {
        const auto database = routesDatabase();
        if (!database)
            return;
        std::vector<std::wstring> uids;
        if (!database->listRouteUids(uids)) {
            postTo(this, [this] { noteRead(false); });
            return;
        }
        std::vector<std::shared_ptr<Route>> loaded;
        for (const std::wstring& uid : uids) {
            auto route = std::make_shared<Route>();
            // A route that cannot be read is left out and the others are still listed; a failure
            // to list the uids is what counts as an unreadable database.
            if (database->readRoute(uid, *route))
                loaded.push_back(std::move(route));
        }
        // The list changes on the store's thread only: views never see it change under them.
        // Listed all at once, so that whoever hears of one route finds every other one listed.
        postTo(this, [this, loaded] {
            noteRead(true);
            for (const auto& route : loaded)
                append(route);
            // Emitted with m_mutex free, as append has released it: a directly connected slot may
            // call getRoute, which takes the same non-recursive mutex.
            for (const auto& route : loaded)
                emit routeAdded(text(route->uid));
        });
    });
}

void Routes::noteRead(bool read)
{
    IMessageSink* messages = lookup::messages();
    // A successful read takes back the message that an earlier failed attempt may have left on
    // screen.
    if (read) {
        if (messages)
            messages->removePermanentMessage(QString::fromLatin1(kNotReadMessageKey));
        return;
    }
    // Whole seconds by integer division: 30000 ms is told as 30, 1500 ms as 1.
    LOG_E << "the routes database cannot be read: no route is listed; read again in " << m_retryMs / 1000 << " s";
    if (messages)
        messages->addPermanentMessage(QString::fromLatin1(kNotReadMessageKey),
                                      tr("The routes database cannot be read: no stored route is listed, and none "
                                         "can be activated or taken up again. It is read again every %1 s.")
                                          .arg(m_retryMs / 1000));
    // One shot per failure: a further failed load comes back to noteRead and sets the next one.
    // With `this` as context the timer does not fire after the store is gone. It is set whether or
    // not there is a message sink.
    QTimer::singleShot(m_retryMs, this, [this] { asyncLoadRoutes(); });
}

void Routes::onStoreThread(std::function<void()> change)
{
    // On the store's thread the change is done when this returns, so the caller finds the list
    // updated. From another thread the call returns first, and the change follows once the store's
    // event loop reaches it.
    if (QThread::currentThread() == thread())
        change();
    else
        postTo(this, std::move(change));
}

void Routes::append(const std::shared_ptr<Route>& route)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes.push_back(route);
}

bool Routes::getRoute(const QString& uid, std::shared_ptr<Route>& route) const
{
    // Converted before the lock is taken, to hold it for the search alone.
    const std::wstring wanted = uid.toStdWString();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find_if(m_routes.begin(), m_routes.end(),
                                 [&](const std::shared_ptr<Route>& r) { return r && r->uid == wanted; });
    if (it == m_routes.end())
        return false;
    // The caller shares the listed object and gets no copy: it sees later changes of it, and keeps
    // it alive after the route has left the list. When nothing is found, `route` stays as the
    // caller passed it.
    route = *it;
    return true;
}

bool Routes::hasRouteNamed(const QString& name) const
{
    // Both names are trimmed at the ends and compared without case, so " harbour run" finds
    // "Harbour Run". Blanks inside the name count. An empty name matches a listed route whose name
    // is blank.
    const QString wanted = name.trimmed();
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_routes.begin(), m_routes.end(), [&](const std::shared_ptr<Route>& r) {
        return r && QString::fromStdWString(r->name).trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    });
}

bool Routes::addRoute(std::shared_ptr<Route> route)
{
    const auto database = databaseFor(route);
    if (!database)
        return false;
    const bool stored = database->insertRoute(*route);
    // The outcome is captured by value because this may run after addRoute has returned. After a
    // failed insert the signal still goes out, though the route was not appended, so a listener
    // must be ready for getRoute to find nothing.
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
    // What is written is the listed object as it stands, including what holders of its pointer
    // have changed in place. The list itself does not change, and no signal follows.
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
    const auto database = databaseFor(route);
    if (!database)
        return false;
    if (!database->replaceRoute(*route)) {
        LOG_E << "failed to replace route " << text(route->uid);
        return false;
    }
    onStoreThread([this, route] {
        // Declared outside the locked block so that the signals can be emitted after the mutex is
        // released.
        bool replaced = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = std::find_if(m_routes.begin(), m_routes.end(),
                                         [&](const std::shared_ptr<Route>& r) { return r && r->uid == route->uid; });
            replaced = it != m_routes.end();
            // The new route takes the old one's slot, which keeps the order of the list. Whoever
            // still holds the old pointer keeps the old route, so it must be fetched again by uid.
            if (replaced)
                *it = route;
            else
                m_routes.push_back(route);
        }
        const QString uid = text(route->uid);
        // Deleted before added, so that a listener keyed by uid drops the old entry before it
        // takes the new one. The list has already changed by then: getRoute answers with the new
        // route during both signals.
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
            // A uid that is not listed is no error: the database has accepted the deletion, and
            // routeDeleted is emitted either way.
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
    if (!manager->routesDatabase().lock()) {
        LOG_E << "routesDb is nullptr";
        return false;
    }
    // Completed before its one write: the route is never stored without its limits.
    std::shared_ptr<Route> imported;
    // Given to importRouteFile to complete the route in place; the copy taken afterwards therefore
    // carries the limits too. It refers to the local `imported`, so it must not be called after
    // this function has returned.
    const auto prepare = [&imported](Route& route, bool minDistGiven) {
        withVesselLimits(route, minDistGiven);
        imported = std::make_shared<Route>(route);
    };
    QString uid;
    // The second test covers an import reported as done without `prepare` having run: there would
    // be no route to list.
    if (!manager->importRouteFile(path, uid, zipped, newName, prepare) || !imported)
        return false;
    onStoreThread([this, imported] {
        append(imported);
        emit routeAdded(text(imported->uid));
    });
    return true;
}

bool Routes::legWithoutXtdLimit(const std::vector<Waypoint>& waypoints, size_t index)
{
    // Written as index + 1, since size() - 1 would wrap round for an empty list. With 3 waypoints,
    // indexes 0 and 1 start legs, while index 2 gives 3 >= 3 and false.
    if (index + 1 >= waypoints.size())
        return false;
    const Waypoint& wp = waypoints[index];
    // Not the same as `<= 0.0`: a NaN compares false with everything, and only the negated form
    // counts it as missing.
    return !(wp.xtdPort > 0.0) || !(wp.xtdStarboard > 0.0);
}

void Routes::withVesselLimits(Route& route, bool minDistKnown)
{
    std::vector<Waypoint>& wps = route.waypoints;
    bool missing = false;
    for (size_t i = 0; i < wps.size(); ++i)
        missing = missing || legWithoutXtdLimit(wps, i);
    // Looked up just when a leg lacks a limit, so a complete route neither needs the settings nor
    // logs their absence.
    settings::Settings* s = missing ? lookup::settings(lookup::quiet) : nullptr;
    VesselSettings* vessel = s ? s->vesselSettings() : nullptr;
    if (missing && !vessel)
        LOG_E << "vessel settings is nullptr";
    if (vessel) {
        const double port = vessel->getSetting(VesselSettings::DEVIATION_PORT).toDouble();
        const double starboard = vessel->getSetting(VesselSettings::DEVIATION_STBD).toDouble();
        for (size_t i = 0; i < wps.size(); ++i) {
            if (!legWithoutXtdLimit(wps, i))
                continue;
            // Each side is filled on its own: a leg with 0.2 to port and 0 to starboard keeps its
            // 0.2. A vessel deviation of 0 is not taken over, so that leg stays without a limit
            // and the route check reports it.
            if (!(wps[i].xtdPort > 0.0) && port > 0.0)
                wps[i].xtdPort = port;
            if (!(wps[i].xtdStarboard > 0.0) && starboard > 0.0)
                wps[i].xtdStarboard = starboard;
        }
    }
    if (minDistKnown)
        return;
    // Unknown is not 0, which would grade every leg that has a corridor, nor a value the file
    // never gave: the widest corridor of the route's own legs, so that no leg is graded for it.
    double widest = 0.0;
    // Must come after the filling above, so that limits taken from the vessel count as well. The
    // last waypoint starts no leg and is left out. An infinite limit is skipped, as it would push
    // the distance to the cap.
    for (size_t i = 0; i + 1 < wps.size(); ++i) {
        for (double limit : {wps[i].xtdPort, wps[i].xtdStarboard})
            if (std::isfinite(limit))
                widest = std::max(widest, limit);
    }
    // A widest corridor of 0.3 NM is 555.6 m and becomes 556 m, or about 0.3002 NM, which 0.3 does
    // not exceed. One of 6 NM is 11112 m and is capped at 9260 m, so that leg is still graded.
    double metres = std::clamp(std::ceil(widest * kMetresPerNm), 0.0, kMaxMinDistanceMetres);
    // The check compares in NM: a product rounded down would grade the widest leg itself.
    if (metres < kMaxMinDistanceMetres && metres / kMetresPerNm < widest)
        metres += 1.0;
    route.checkSettings.minDist = static_cast<int32_t>(metres);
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
    // This function is static and runs in a task, so it finds the store by lookup. That happens
    // before the engine is asked, so a missing store does not cost a whole check.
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
    // The route holds its distance in metres and the engine gets NM: 926 m goes in as 0.5. When
    // the engine answers false, nothing is graded and the route keeps its earlier status.
    if (!manager->checkRoute(mainScene, route, params.checkSettings, excluded, flag, ukc->safetyDepth(),
                             ukc->safetyContour(), ukc->safetyHeight(), params.minDist / kMetresPerNm, results))
        return false;
    // The engine fills `results`, and its count need not match the waypoints; the smaller count
    // keeps both indexes in range.
    const size_t graded = std::min(results.size(), route->waypoints.size());
    for (size_t i = 0; i < graded; ++i)
        processWaypointCheck(route->waypoints, i, params.minDist, results[i]);
    store->setRouteStatus(text(route->uid), results);
    return true;
}

bool Routes::processWaypointCheck(const std::vector<Waypoint>& waypoints, size_t index, double minDistanceMetres,
                                  std::shared_ptr<WaypointCheckResult>& result)
{
    if (!result || index >= waypoints.size())
        return false;
    const Waypoint& waypoint = waypoints[index];
    // The grade starts at clear, and the tests below run from the mildest to the gravest, a later
    // one overwriting an earlier one. Changing their order changes which grade wins.
    result->status = RCS_Clear;
    bool warning = false, alarm = false;
    for (const auto& hazard : result->hazards) {
        if (!hazard)
            continue;
        QVariant value;
        // A hazard whose priority throws, is missing or is not a number is passed over, so that it
        // does not keep the remaining hazards from being counted.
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
    // The cross-track limits are in NM. With 926 m the limit is 0.5: a corridor of 0.6 on either
    // side is graded, one of exactly 0.5 is not.
    const double limit = minDistanceMetres / kMetresPerNm;
    if (waypoint.xtdStarboard > limit || waypoint.xtdPort > limit) {
        result->status = RCS_XtdOrGeometry;
        result->xtdExceedsMinDistance = true;
    }
    if (legWithoutXtdLimit(waypoints, index)) {
        result->status = RCS_XtdOrGeometry;
        result->xtdLimitMissing = true;
    }
    if (result->incorrectGeometry)
        result->status = RCS_XtdOrGeometry;
    // Outranks the corridor and geometry grade but leaves xtdExceedsMinDistance and
    // xtdLimitMissing set, so those reasons can still be read from the result.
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
    // Takes the highest grade by enumerator value, so the enumerators must rise with gravity.
    // Results of clear, warning and alarm give warning, as the last is left out; an empty list or
    // a single result gives clear.
    for (size_t i = 0; i + 1 < results.size(); ++i) {
        if (results[i])
            status = std::max(status, static_cast<int>(results[i]->status));
    }
    // The task holds the route itself and not its uid, so the object stays valid even if it leaves
    // the list before the task runs.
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
    // The list follows only once the database is reset, so a failed reset leaves both with their
    // earlier statuses.
    if (reset) {
        onStoreThread([this] {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (const auto& route : m_routes)
                    route->checkStatus = RCS_NotChecked;
            }
            // One signal for the whole list, emitted after the lock is released so that a slot may
            // look routes up.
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
    // Degrees to radians (pi / 180); the absolute value makes drift to port and to starboard count
    // alike.
    const double r = std::abs(drift) * 0.017453292519943295;
    const double length = ownShip->ccrpA() + ownShip->ccrpB();
    const double beam = ownShip->ccrpC() + ownShip->ccrpD();
    const int accuracySquared = chartAccuracy * chartAccuracy;
    // Sum of a part for speed (0.514444 turns knots into m/s), the width the hull sweeps when
    // turned by the drift angle, and the two position errors combined as the root of their
    // squares, so 30 and 40 give 50. For speed 10, length 100, beam 20, no drift, accuracy 50 and
    // no position error: 15.43 + 20 + 50 = 85.43. `width` is written on success alone.
    width = speed * 3.0 * 0.514444 + (length * std::sin(r) + std::abs(beam * std::cos(r))) +
            std::sqrt(accuracySquared + positionError * positionError);
    return true;
}

QString Routes::getTrStringFromHazard(GroundCheckFilters filter)
{
    // A filter without a row in the table is logged and answered with the translated "N/D", so the
    // caller has a text to show in either case.
    for (const HazardText& entry : kHazardTexts) {
        if (entry.filter == filter)
            return QCoreApplication::translate("korvel::ecs::Routes", entry.text);
    }
    LOG_E << "bad filter name: " << static_cast<int>(filter);
    return QCoreApplication::translate("korvel::ecs::Routes", "N/D");
}

}  // namespace korvel::ecs
