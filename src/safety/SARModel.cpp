/*
 * Keeps the state of a person-overboard mark and of the search panel, and carries both to the
 * engine, the settings, the alerts and the event bus. placeMark and initialize first ask the
 * engine's own-ship manager to accept a mark; only then do the flag and the alarm follow. The
 * search side is a small state machine run by setActiveState: edited points arrive at
 * setChangedGeometry, which either ends picking or fills a pending area that becomes the saved one
 * on save. Generating a route joins that saved area with the panel's eight values and puts the
 * result in the route store.
 */
#include "safety/SARModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QQuickWindow>

#include <cmath>

#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "korvel/payloads/EventPayloads.h"
#include "routes/Routes.h"
#include "sdk/CustomLayers.h"
#include "sdk/IOwnShipManager.h"
#include "sdk/IRoutesManager.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sdk/ISdkManager.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;

namespace {

// QGeoCoordinate takes a NaN longitude with a valid latitude as valid; a mark needs both.
bool isMarkPosition(double latitude, double longitude)
{
    // The limits themselves pass, so 90 and -180 are positions; 54 with a NaN longitude is not.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90.0 &&
           std::abs(longitude) <= 180.0;
}

EcsSettings* mobSettings()
{
    auto* all = lookup::settings("settings is nullptr");
    if (!all)
        return nullptr;
    return lookup::present(all->ecsSettings(), "ecs settings is nullptr");
}

// The engine's own-ship manager, which holds the mark: nothing without an engine; `missing`
// logged when the engine has no manager.
IOwnShipManager* mobManager(const char* missing)
{
    auto sdk = lookup::sdkManager(lookup::quiet);
    IOwnShipManager* manager = sdk ? sdk->ownShipManager() : nullptr;
    if (sdk && !manager)
        LOG_E << missing;
    return manager;
}

// The event travels inside a std::any, so a receiver must cast to exactly MobEvent. Without a
// dispatcher it is dropped silently and the local mark is unaffected.
void publishMob(const MobEvent& event)
{
    if (auto dispatcher = lookup::eventDispatcher(lookup::quiet))
        dispatcher->postEvent(SARModel::kMobEventId, std::any(event), korvel::event_dispatch::EventIdentity::empty());
}

// The engine's scene behind "main" of the main window; each missing step logged by name.
ISDKScene* searchMainScene()
{
    if (!lookup::guiRoot("gui is nullptr"))
        return nullptr;
    IScene* scene = lookup::scene(QStringLiteral("main"), "main scene is nullptr");
    return scene ? lookup::present(scene->sdkScene(), "sdk scene is nullptr") : nullptr;
}

// Null for a missing scene, a missing layer or a layer of another type, with no log entry of its
// own, unlike searchLayer.
IGeometryEditLayer* searchEditLayer(ISDKScene* scene)
{
    return scene ? dynamic_cast<IGeometryEditLayer*>(scene->getLayer(CLT_GeometryEdit)) : nullptr;
}

korvel::tolvek_sdk::ISARLayer* searchLayer(ISDKScene* scene, const char* missing)
{
    auto* layer = scene ? dynamic_cast<korvel::tolvek_sdk::ISARLayer*>(scene->getLayer(CLT_SearchAndRescue)) : nullptr;
    return lookup::present(layer, missing);
}

// The scene is tested first, so that a missing scene is logged once and not a second time as a
// missing layer.
korvel::tolvek_sdk::ISARLayer* getSARLayer()
{
    ISDKScene* scene = searchMainScene();
    return scene ? searchLayer(scene, "layer is nullptr") : nullptr;
}

// The panel's values as the engine takes them, or why not.
struct PanelValues
{
    SARPatternParams params;
    QString fault;
};

// Reads by fixed index, so the caller must have checked that there are eight values. The params
// are fit for use only while `fault` is empty.
PanelValues readPanel(const QVariantList& values)
{
    PanelValues read;
    SARPatternParams& p = read.params;
    // Keeps the first fault only: if values 2 and 5 are both no numbers, the message names 2.
    const auto number = [&](int index, double& out) {
        bool ok = false;
        out = values[index].toDouble(&ok);
        if (!ok && read.fault.isEmpty())
            read.fault = QStringLiteral("value %1 is not a number").arg(index);
    };
    double side = 0.0, latitude = 0.0, longitude = 0.0, pattern = 0.0;
    number(0, p.searchRadiusNm);
    number(1, p.trackSpacingNm);
    number(2, p.legBearing);
    number(3, p.speedKn);
    number(4, side);
    number(5, latitude);
    number(6, longitude);
    number(7, pattern);
    p.pattern = values[7].toInt();
    // The side is folded to two values: 0 stays 0, any other int becomes 1.
    p.side = values[4].toInt() == 0 ? 0 : 1;
    p.commencePoint = QGeoCoordinate(latitude, longitude);
    // A value that failed to convert has left 0 behind; going on to the range tests would replace
    // the real reason with a misleading one.
    if (!read.fault.isEmpty())
        return read;
    const auto inRange = [](double value, double low, double high) {
        return std::isfinite(value) && value >= low && value <= high;
    };
    // Zero is refused and 1000 accepted, the same bounds for radius, track spacing and speed.
    // Infinity and NaN fail on isfinite.
    const auto positive = [](double value) { return std::isfinite(value) && value > 0.0 && value <= 1000.0; };
    // One chain, so the first failing test gives the reason. The pattern is tested as a double,
    // since a value of 1.4 would already have become a valid-looking 1 in p.pattern.
    if (!positive(p.searchRadiusNm) || !positive(p.trackSpacingNm) || !positive(p.speedKn))
        read.fault = QStringLiteral("radius, width or speed out of range");
    else if (!inRange(p.legBearing, 0.0, 360.0))
        read.fault = QStringLiteral("leg bearing out of range");
    else if (!inRange(latitude, -90.0, 90.0) || !inRange(longitude, -180.0, 180.0))
        read.fault = QStringLiteral("commence point out of range");
    else if (pattern != 0.0 && pattern != 1.0 && pattern != 2.0)
        read.fault = QStringLiteral("unknown pattern");
    return read;
}

// The answer has two entries whatever the outcome; the name stays empty unless a route was
// generated.
QVariantList generated(int code, const QString& name = {})
{
    return {code, name};
}

}  // namespace

// Takes up the stored mark without writing the settings again. If the engine refuses the mark, the
// flag stays off while the stored one stays on, so a later call tries again.
void SARModel::initialize()
{
    auto* all = lookup::settings(lookup::quiet);
    auto* ecs = all ? all->ecsSettings() : nullptr;
    if (!ecs) {
        LOG_E << "Failed to initialize";
        return;
    }
    if (m_mobActive || !ecs->getSetting(EcsSettings::MOB_ACTIVE).toBool())
        return;
    const double latitude = ecs->getSetting(EcsSettings::MOB_LAT).toDouble();
    const double longitude = ecs->getSetting(EcsSettings::MOB_LON).toDouble();
    if (!isMarkPosition(latitude, longitude)) {
        LOG_E << "stored mob position is not a position: " << latitude << " " << longitude;
        return;
    }
    IOwnShipManager* manager = mobManager("ownship manager is nullptr");
    if (!manager || !manager->addMobMark(QGeoCoordinate(latitude, longitude)))
        return;
    setIsMOBActive(true);
    raiseAlarm();
}

// A true here does not promise that activateMOB succeeds: placeMark tests the position once more
// and also needs the engine to take the mark.
bool SARModel::isOwnShipPositionValid() const
{
    auto* ownShip = lookup::ownShip("ownship is nullptr");
    return ownShip && ownShip->position().isValid();
}

bool SARModel::activateMOB()
{
    if (m_mobActive)
        return false;
    auto* ownShip = lookup::ownShip("ownship is nullptr");
    if (!ownShip)
        return false;
    return placeMark(ownShip->position(), true);
}

bool SARModel::activateMOB(double latitude, double longitude)
{
    if (m_mobActive)
        return false;
    return placeMark(QGeoCoordinate(latitude, longitude), false);
}

// The common path of both activateMOB forms, which have already turned away a second mark. False
// means that nothing was changed here: both the position test and the engine's answer come before
// the first change of state.
bool SARModel::placeMark(const QGeoCoordinate& position, bool published)
{
    const double latitude = position.latitude();
    const double longitude = position.longitude();
    if (!isMarkPosition(latitude, longitude)) {
        LOG_E << "mob position is not a position: " << latitude << " " << longitude;
        return false;
    }
    IOwnShipManager* manager = mobManager("ownship manager is nullptr");
    if (!manager || !manager->addMobMark(position))
        return false;
    // On before the event leaves: a bus that echoes it back then finds the mark on.
    setIsMOBActive(true);
    if (published)
        publishMob({latitude, longitude, true});
    // Missing settings do not undo the mark: it stays on, the alarm is still raised and the result
    // is true, but initialize will have nothing new to restore.
    if (auto* ecs = mobSettings()) {
        ecs->setSetting(EcsSettings::MOB_ACTIVE, true, true);
        ecs->setSetting(EcsSettings::MOB_LAT, latitude, true);
        ecs->setSetting(EcsSettings::MOB_LON, longitude, true);
    }
    raiseAlarm();
    return true;
}

// False has two meanings: the mark was not removed, or it was removed but the settings were
// missing and the stored flag could not be cleared. isMOBActive tells them apart.
bool SARModel::deactivateMOB()
{
    if (!m_mobActive)
        return false;
    IOwnShipManager* manager = mobManager("Ownship is nullptr");
    if (!manager || !manager->removeMobMark(1))
        return false;
    setIsMOBActive(false);
    publishMob({0, 0, false});
    // The last position stays stored for the search panel.
    auto* ecs = mobSettings();
    if (ecs)
        ecs->setSetting(EcsSettings::MOB_ACTIVE, false, true);
    // The alarm goes with the mark, even when the stored state could not follow.
    auto alerts = lookup::alertsManager(lookup::quiet);
    // The key exists only once raiseAlarm has reached the alerts manager; without one there is
    // nothing to rectify.
    if (alerts && m_alarmKey && !alerts->rectify(m_alarmKey))
        LOG_E << "failed to rectify mob alarm";
    return ecs != nullptr;
}

// Moves the flag and signals it, nothing more. The engine's mark, the event, the stored state and
// the alarm are handled by placeMark and deactivateMOB around this call.
void SARModel::setIsMOBActive(bool active)
{
    if (m_mobActive == active)
        return;
    m_mobActive = active;
    emit isMOBActiveChanged(active);
}

void SARModel::raiseAlarm()
{
    auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts)
        return;
    // Created at the first alarm and kept, so that deactivateMOB rectifies the same alert that was
    // raised, and a later mark uses it again.
    if (!m_alarmKey)
        m_alarmKey = alerts->createKey("", "POB", kMobAlertId);
    const std::wstring translated = QCoreApplication::translate("SARModel", "Person overboard").toStdWString();
    if (!alerts->raise(m_alarmKey, korvel::bam::Alarm, korvel::bam::CategoryB, L"POB", L"Person over board",
                       translated))
        LOG_E << "failed to raise mob alarm";
}

// Changes the value only; drawing it on the chart is left to showCommencePoint and setActiveState.
void SARModel::setCommencePoint(const QGeoCoordinate& point)
{
    if (m_commencePoint == point)
        return;
    m_commencePoint = point;
    emit commencePointChanged(point);
}

// Only records and signals the state. setActiveState is the one that also switches the chart tool
// and the layers.
void SARModel::setState(int state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

// The point is kept even when the layer is missing, and the next successful change to Idle draws
// it.
void SARModel::showCommencePoint(const QGeoCoordinate& point)
{
    setCommencePoint(point);
    if (auto* layer = getSARLayer())
        layer->showCommencePoint(point);
}

void SARModel::setCommenceFromOwnship()
{
    auto* ownShip = lookup::ownShip("ownship is nullptr");
    if (!ownShip)
        return;
    const QGeoCoordinate position = ownShip->position();
    if (position.isValid())
        showCommencePoint(position);
}

// Works with the mark off too, since deactivateMOB leaves the stored position in place. An
// unusable one leaves the commence point as it was.
void SARModel::setCommenceFromMOB()
{
    auto* all = lookup::settings("settings is nullptr");
    auto* ecs = all ? lookup::present(all->ecsSettings(), "ecs_settings is nullptr") : nullptr;
    if (!ecs)
        return;
    const double latitude = ecs->getSetting(EcsSettings::MOB_LAT).toDouble();
    const double longitude = ecs->getSetting(EcsSettings::MOB_LON).toDouble();
    if (isMarkPosition(latitude, longitude))
        showCommencePoint(QGeoCoordinate(latitude, longitude));
}

// Collects the window, its tool states and the scene before it touches anything, and records the
// new state last. An early return therefore leaves m_state as it was.
void SARModel::setActiveState(int state)
{
    IGuiRoot* gui = lookup::guiRoot("gui is nullptr");
    if (!gui)
        return;
    QQuickWindow* window = gui->getQuickWindow(IGuiRoot::kMainWindow);
    if (!window) {
        LOG_E << "window is nullptr";
        return;
    }
    auto* tools = dynamic_cast<IChartToolStates*>(window);
    if (!tools || !tools->hasToolStates()) {
        LOG_E << "sm is nullptr";
        return;
    }
    ISDKScene* scene = searchMainScene();
    if (!scene)
        return;

    if (state == PickingPoint || state == EditingArea) {
        IGeometryEditLayer* edit = searchEditLayer(scene);
        if (!edit)
            return;
        if (state == PickingPoint) {
            edit->setGeometryType(IGeometryEditLayer::Point);
            edit->setPoints({m_commencePoint});
        } else {
            edit->setGeometryType(IGeometryEditLayer::SearchAndRescueArea);
            edit->setPoints(m_savedArea);
            // "Apply" straight away keeps the saved area, not what an earlier edit left.
            m_pendingArea = m_savedArea;
        }
        // The edit layer already holds its geometry here, so the tool starts with the current
        // point or area. If the tool is refused, the state does not change.
        if (!tools->activateToolState(kEditGeometryState))
            return;
        // The search layer's drawing goes while the edit layer holds the same geometry; the return
        // to Idle draws it again.
        if (auto* layer = searchLayer(scene, "sar layer is nullptr"))
            layer->clear();
    } else if (state == Idle) {
        // Ends the tool state only when this model was picking or editing. Showing the panel also
        // asks for Idle, and without this test that would end a tool state started elsewhere.
        if (m_state > Idle)
            tools->deactivateToolState();
        // Drawn from the saved area, so a cancelled edit leaves no trace on this layer.
        if (auto* layer = searchLayer(scene, "sar layer is nullptr")) {
            layer->showSearchArea(m_savedArea);
            layer->showCommencePoint(m_commencePoint);
        }
    }
    setState(state);
}

// While picking, the first point is enough and ends the pick; an empty list keeps it going. While
// editing, each call replaces the whole pending area, also with an empty one.
void SARModel::setChangedGeometry(const std::vector<QGeoCoordinate>& points)
{
    if (m_state == PickingPoint && !points.empty()) {
        const QGeoCoordinate picked = points.front();
        // Stored before the change to Idle, which draws m_commencePoint and would otherwise show
        // the old one.
        setCommencePoint(picked);
        setActiveState(Idle);
        ISDKScene* scene = searchMainScene();
        if (auto* layer = scene ? searchLayer(scene, "sar layer is nullptr") : nullptr)
            layer->showCommencePoint(picked);
    } else if (m_state == EditingArea) {
        m_pendingArea = points;
    }
}

// Empties the pending area only if the edit layer really cleared its geometry, so the two stay
// alike. The saved area keeps its points until saveEditSearchArea.
void SARModel::clearSearchArea()
{
    IGeometryEditLayer* edit = searchEditLayer(searchMainScene());
    if (edit && edit->clearGeometry())
        m_pendingArea.clear();
}

void SARModel::saveEditSearchArea()
{
    // Must come before Idle, which draws the saved area.
    m_savedArea = m_pendingArea;
    setActiveState(Idle);
}

// The pending area is not copied and may keep the dropped points; the next edit overwrites it with
// the saved area.
void SARModel::cancelEditSearchArea()
{
    setActiveState(Idle);
}

// Showing the panel redraws the saved area and the commence point through Idle; hiding it only
// wipes the layer and keeps both values.
void SARModel::onWidgetVisibleChanged(bool visible)
{
    if (visible == m_widgetVisible)
        return;
    m_widgetVisible = visible;
    if (visible) {
        setActiveState(Idle);
    } else if (auto* layer = getSARLayer()) {
        layer->clear();
    }
}

QVariantList SARModel::btnGenerateRouteClicked(const QVariantList& values)
{
    auto sdk = lookup::sdkManager(lookup::quiet);
    IRoutesManager* engine = sdk ? sdk->routesManager() : nullptr;
    if (!engine) {
        LOG_E << "routes manager is nullptr";
        return generated(GenerateFailed);
    }
    Routes* routes = lookup::routes("routes is nullptr");
    if (!routes)
        return generated(GenerateFailed);
    // readPanel indexes 0 to 7 without a check of its own, so this test has to stand before it.
    if (values.size() != 8) {
        LOG_E << "search pattern needs 8 values, got " << values.size();
        return generated(GenerateFailed);
    }
    PanelValues read = readPanel(values);
    if (!read.fault.isEmpty()) {
        LOG_E << "search pattern refused: " << read.fault;
        return generated(GenerateFailed);
    }
    SARPatternParams& params = read.params;
    params.searchArea = m_savedArea;
    // Pattern 2 needs an area of at least three corners and gets its own code; for patterns 0 and
    // 1 the area is passed on whatever its size.
    if (params.pattern == 2 && m_savedArea.size() < 3)
        return generated(AreaTooSmall);

    const qint64 now = m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
    auto route = std::make_shared<Route>();
    // The uid is set before the engine fills the route, and is checked against the store so that
    // two routes generated within one second differ.
    route->uid = freshRouteUid(now).toStdWString();
    if (!engine->generateSearchRoute(params, *route)) {
        LOG_E << "search route not generated";
        return generated(GenerateFailed);
    }
    // The clock is read again, so the change time is that of the finished route and not of the
    // request.
    route->changedTime = m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
    if (!routes->addRoute(route)) {
        LOG_E << "search route not stored";
        return generated(GenerateFailed);
    }
    return generated(Generated, QString::fromStdWString(route->name));
}

QString SARModel::freshRouteUid(qint64 seconds) const
{
    const QString base = QString::number(seconds);
    Routes* routes = lookup::routes(lookup::quiet);
    std::shared_ptr<Route> held;
    QString uid = base;
    // With "1700000000" and "1700000000-2" both held, n reaches 3 and "1700000000-3" is returned.
    // Without a route store the plain seconds are returned unchecked.
    for (int n = 2; routes && routes->getRoute(uid, held); ++n)
        uid = base + QLatin1Char('-') + QString::number(n);
    return uid;
}

// Gives 0 when the settings are missing, a speed that readPanel refuses, so such a value cannot
// end up in a route.
double SARModel::getSpeedFromOwnship() const
{
    auto* all = lookup::settings("settings is nullptr");
    auto* vessel = all ? lookup::present(all->vesselSettings(), "vessel_settings is nullptr") : nullptr;
    return vessel ? vessel->getSetting(settings::VesselSettings::ECONOMIC_SPEED).toDouble() : 0.0;
}

}  // namespace korvel::ecs::gui
