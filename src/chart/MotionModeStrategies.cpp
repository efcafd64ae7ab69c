/*
 * Keeps the main and overview scenes turned and centred as own ship moves. Own ship's course,
 * heading and position signals call exec, which runs the main scene's selected strategy or the
 * overview's current mode; settings and tool changes alter that choice. Both scenes share the sign
 * convention that a rotation of minus the heading puts the heading up, and the same projection for
 * holding own ship away from the centre. The strategies use the scene unchecked and rely on exec
 * having tested it.
 */
#include "chart/MotionModeStrategies.h"

#include <cmath>

#include <QQuickItem>

#include "chart/StateMachine.h"
#include "chart/TolvekWindow.h"
#include "core/GuiRoot.h"
#include "core/Interfaces.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "core/utils/HandOver.h"
#include "korvel/routes/Route.h"
#include "sdk/ISDKScene.h"
#include "sdk/IVoyageParameters.h"
#include "sdk/PortrayalParameterScene.h"
#include "sensors/OwnShip.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

using settings::EcsSettings;

// Null means that settings are missing and that this has been logged, so callers just return.
EcsSettings* ecsSettingsOrLog()
{
    settings::Settings* settings = lookup::settings("settings is nullptr");
    if (!settings)
        return nullptr;
    EcsSettings* ecs = settings->ecsSettings();
    if (!ecs)
        LOG_E << "ecs settings is nullptr";
    return ecs;
}

vessel::OwnShip* ownShipOrLog()
{
    return lookup::ownShip("ownship is nullptr");
}

// The scene item of window 0; logs `missing` when the GUI root has none.
QQuickItem* sceneItemOfWindow0(const char* name, const char* missing)
{
    IGuiRoot* gui = lookup::guiRoot("gui is nullptr");
    if (!gui)
        return nullptr;
    auto* item = qobject_cast<QQuickItem*>(gui->getScene(QString::fromLatin1(name), IGuiRoot::kMainWindow));
    if (!item)
        LOG_E << missing;
    return item;
}

}  // namespace

// Shared

SceneMotionModeStrategy::SceneMotionModeStrategy(ISDKScene* scene, QObject* parent) : QObject(parent), m_scene(scene) {}

// Gives the signed remaining turn, from -180 to 180: heading 350 with rotation -10 is a remainder
// of 340, returned as -20, the short way round.
double SceneMotionModeStrategy::pendingTurn(double heading, double rotation)
{
    // The scene shows -rotation up; what the heading still asks for is the rest.
    return std::remainder(heading + rotation, 360.0);
}

// Prefers the heading, falls back to the course over ground and then to 0, so the result is finite
// and can be passed to setRotation and pendingTurn.
double SceneMotionModeStrategy::headingOf(const vessel::OwnShip& ownShip)
{
    const double hdg = ownShip.hdg();
    if (std::isfinite(hdg))
        return hdg;
    const double cog = ownShip.cog();
    return std::isfinite(cog) ? cog : 0.0;
}

// Finds the centre that makes own ship appear at the fixing offset: the offset is taken as bearing
// and distance and subtracted from the ship's plane position. A fixing position of (0, -200) is
// bearing 180, distance 200, so with no correction the centre lies 200 plane units towards
// positive y. The result is written after both conversions succeed and is untouched on failure.
bool SceneMotionModeStrategy::getProjectionForRelativeMotion(double latitude, double longitude, double correction,
                                                             QGeoCoordinate& result) const
{
    if (!m_scene)
        return false;
    // X comes first in atan2, so the angle runs clockwise from up: (100, 0) gives 90, (100, 100)
    // gives 45.
    const double bearing = ecsUtils::normalizeAngle(std::atan2(m_fixingX, m_fixingY) * kDegreesPerRadian);
    const double distance = std::sqrt(double(m_fixingX) * m_fixingX + double(m_fixingY) * m_fixingY);
    // Geographic points carry longitude in x and latitude in y, on the way in and on the way back.
    QPointF plane;
    if (!m_scene->convertPoint(ISDKScene::GeoToPlane, QPointF(longitude, latitude), plane))
        return false;
    const double angle = (bearing + correction) * kRadiansPerDegree;
    const QPointF centre(plane.x() - distance * std::sin(angle), plane.y() - distance * std::cos(angle));
    QPointF geo;
    if (!m_scene->convertPoint(ISDKScene::PlaneToGeo, centre, geo))
        return false;
    result.setLatitude(geo.y());
    result.setLongitude(geo.x());
    return true;
}

// Main scene

MainSceneMotionModeStrategy::MainSceneMotionModeStrategy(ISDKScene* scene, QObject* parent)
    : SceneMotionModeStrategy(scene, parent)
{
    EcsSettings* ecs = ecsSettingsOrLog();
    if (!ecs)
        return;
    m_orientation = ecs->getSetting(EcsSettings::CHART_ORIENTATION).toInt();
    m_motionMode = ecs->getSetting(EcsSettings::MOTION_MODE).toInt();
    m_fixingX = ecs->getSetting(EcsSettings::FIXING_POSITION_X).toInt();
    m_fixingY = ecs->getSetting(EcsSettings::FIXING_POSITION_Y).toInt();
    m_deviation = ecs->getSetting(EcsSettings::RESET_DISPLAY_HDG_STAB_DEVIATION).toInt();
    // Must be read before createResetDisplayRect, which computes the rectangle from it.
    m_edge = ecs->getSetting(EcsSettings::RESET_DISPLAY_EDGE_PERCENT).toInt();
    if (!createResetDisplayRect())
        LOG_E << "failed to create reset display rect";
    m_tracking = ecs->getSetting(EcsSettings::OWNSHIP_TRACKING_ENABLED).toBool();
    connect(ecs, &EcsSettings::settingChanged, this, &MainSceneMotionModeStrategy::onSettingChanged);

    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return;
    connect(ownShip, &vessel::OwnShip::cogChanged, this, &MainSceneMotionModeStrategy::exec);
    connect(ownShip, &vessel::OwnShip::hdgChanged, this, &MainSceneMotionModeStrategy::exec);
    connect(ownShip, &vessel::OwnShip::positionChanged, this, &MainSceneMotionModeStrategy::exec);
    // Comes after the orientation and motion mode are cached, since it indexes its table with
    // them.
    selectStrategy();
}

// Keeps the cached settings current and reselects where needed. It does not run the strategy, so
// the chart moves at a later exec.
void MainSceneMotionModeStrategy::onSettingChanged(EcsSettings::E_EcsSettings key, const QVariant& value)
{
    switch (key) {
    case EcsSettings::CHART_ORIENTATION:
        m_orientation = value.toInt();
        selectStrategy();
        break;
    case EcsSettings::MOTION_MODE:
        m_motionMode = value.toInt();
        selectStrategy();
        break;
    case EcsSettings::OWNSHIP_TRACKING_ENABLED:
        m_tracking = value.toBool();
        selectStrategy();
        break;
    // The rectangle is derived from this percentage and has to be rebuilt with it.
    case EcsSettings::RESET_DISPLAY_EDGE_PERCENT:
        m_edge = value.toInt();
        if (!createResetDisplayRect())
            LOG_E << "failed to create reset display rect";
        break;
    case EcsSettings::RESET_DISPLAY_HDG_STAB_DEVIATION: m_deviation = value.toInt(); break;
    case EcsSettings::FIXING_POSITION_X: m_fixingX = value.toInt(); break;
    case EcsSettings::FIXING_POSITION_Y: m_fixingY = value.toInt(); break;
    default: break;
    }
}

void MainSceneMotionModeStrategy::setStrategy(bool (MainSceneMotionModeStrategy::*strategy)(), const char* name)
{
    // The closure captures this and is held in a member of the same object, so it does not outlive
    // what it points to.
    m_strategy = [this, strategy] { return (this->*strategy)(); };
    m_strategyName = QString::fromLatin1(name);
}

// Picks the strategy from the cached motion mode and orientation. Besides following a change, this
// brings back trueMotion_LegUp after that strategy has replaced itself with north up.
bool MainSceneMotionModeStrategy::selectStrategy()
{
    if (!m_scene)
        return false;
    using S = MainSceneMotionModeStrategy;
    struct Choice
    {
        bool (S::*strategy)();
        const char* name;
    };
    // Rows are the motion mode, 0 true and 1 relative; columns are the orientation, 0 to 4. Mode 1
    // with orientation 2 selects relativeMotion_CourseUp. The order is tied to the stored setting
    // values, so entries cannot be rearranged freely.
    static const Choice table[2][5] = {
        {{&S::trueMotion_NorthUp, "trueMotion_NorthUp"},
         {&S::trueMotion_CourseStUp, "trueMotion_CourseStUp"},
         {&S::trueMotion_CourseUp, "trueMotion_CourseUp"},
         {&S::trueMotion_LegUp, "trueMotion_LegUp"},
         {&S::trueMotion_Arbitrary, "trueMotion_Arbitrary"}},
        {{&S::relativeMotion_NorthUp, "relativeMotion_NorthUp"},
         {&S::relativeMotion_CourseStUp, "relativeMotion_CourseStUp"},
         {&S::relativeMotion_CourseUp, "relativeMotion_CourseUp"},
         {&S::relativeMotion_LegUp, "relativeMotion_LegUp"},
         {&S::relativeMotion_Arbitrary, "relativeMotion_Arbitrary"}},
    };
    // Any other value keeps the strategy chosen before.
    if (m_motionMode < 0 || m_motionMode > 1 || m_orientation < 0 || m_orientation > 4)
        return true;
    const Choice& choice = table[m_motionMode][m_orientation];
    setStrategy(choice.strategy, choice.name);
    LOG_I << choice.name;
    return true;
}

void MainSceneMotionModeStrategy::exec()
{
    if (!m_scene) {
        LOG_E << "Failed execution motion mode strategy, scene is nullptr";
        return;
    }
    if (!m_strategy) {
        LOG_E << "Failed execution motion mode strategy, current strategy is nullptr";
        return;
    }
    // Held for the call: a strategy may choose another one.
    const std::function<bool()> strategy = m_strategy;
    strategy();
}

bool MainSceneMotionModeStrategy::createResetDisplayRect()
{
    QQuickItem* item = sceneItemOfWindow0("main", "mainScene is nullptr");
    if (!item)
        return false;
    const double w = item->width();
    const double h = item->height();
    const double p = m_edge / 100.0;
    // The margin is taken off each side: 1000 by 800 with 10 percent gives a rectangle at (100,
    // 80), 800 wide and 640 high.
    m_resetRect = QRectF(w * p, h * p, w - 2 * w * p, h - 2 * h * p);
    // Recorded together with the rectangle, so keepOwnShipInSight compares sizes and borders of
    // the same moment.
    m_itemSize = QSizeF(w, h);
    return true;
}

bool MainSceneMotionModeStrategy::sceneResized()
{
    // Width and height come one after the other, and the engine takes the new size after the
    // item announces it: one look, once both are in.
    if (!m_sightPending) {
        m_sightPending = true;
        // Kept from the first call of a burst: going from 800 by 600 through 1000 by 600 to 1000
        // by 700, the later check still compares with 800 by 600.
        m_sizeSeen = m_itemSize;
        postTo(this, [this] { keepOwnShipInSight(); });
    }
    return createResetDisplayRect();
}

// Goes from geographic to device to item pixels, stopping at the first failure; the pixel is
// meaningful when this returns true.
bool MainSceneMotionModeStrategy::ownShipPixel(const vessel::OwnShip& ownShip, QPointF& pixel) const
{
    const QGeoCoordinate position = ownShip.position();
    QPointF device;
    return m_scene && position.isValid() &&
           m_scene->convertPoint(ISDKScene::GeoToDevice, QPointF(position.longitude(), position.latitude()), device) &&
           m_scene->convertPoint(ISDKScene::DeviceToItem, device, pixel);
}

void MainSceneMotionModeStrategy::keepOwnShipInSight()
{
    // Cleared before any early return, otherwise later resizes would never queue another check.
    m_sightPending = false;
    const QSizeF before = m_sizeSeen;
    vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    QPointF at;
    // An empty earlier size means that nothing was on view yet, and an unchanged size needs no
    // correction.
    if (!ownShip || before.isEmpty() || before == m_itemSize || !ownShipPixel(*ownShip, at))
        return;
    // The engine keeps the centre: the chart as it was, in the item's new pixels. Where the
    // officer had moved the chart away from own ship, it stays.
    const QRectF seen(QPointF((m_itemSize.width() - before.width()) / 2, (m_itemSize.height() - before.height()) / 2),
                      before);
    // Shrinking from 800 to 400 wide makes the old view span -200 to 600 in new pixels. A ship at
    // -50 was visible and is now outside, so it is brought back; one at 700 was already out of
    // view and the chart is left alone.
    if (!seen.contains(at) || m_resetRect.contains(at))
        return;
    if (m_motionMode == 1 && m_tracking)
        exec();  // relative motion puts it where its fixing position is
    else
        m_scene->setCenter(ownShip->position());
}

// Returns true while own ship's pixel lies inside the reset rectangle, and false when it is
// outside or cannot be computed. borderRecentre negates the result, so keep the two in step.
bool MainSceneMotionModeStrategy::isOwnshipOutOfResetBorder(vessel::OwnShip* ownShip) const
{
    QPointF item;
    if (!ownShip || !ownShipPixel(*ownShip, item))
        return false;
    // Edges count as inside; a rectangle of no width holds nothing, one of negative size is
    // taken as its mirror (an edge above 50 % behaves like 100 % less it).
    return m_resetRect.contains(item);
}

// The centring rule of true motion: the chart stands still while own ship moves within the
// rectangle, and jumps to the ship once it has left. An invalid position moves nothing.
void MainSceneMotionModeStrategy::borderRecentre(vessel::OwnShip* ownShip)
{
    if (!m_tracking || !ownShip)
        return;
    const QGeoCoordinate position = ownShip->position();
    if (position.isValid() && !isOwnshipOutOfResetBorder(ownShip))
        m_scene->setCenter(position);
}

// The centring rule of relative motion, applied at every run. A fixing position of (0, 0) is the
// centre itself and needs no projection; if the projection fails, own ship is centred instead.
void MainSceneMotionModeStrategy::relativeCentre(vessel::OwnShip* ownShip, double correction)
{
    QGeoCoordinate position = ownShip->position();
    if (!position.isValid())
        return;
    QGeoCoordinate shifted;
    if ((m_fixingX != 0 || m_fixingY != 0) &&
        getProjectionForRelativeMotion(position.latitude(), position.longitude(), correction, shifted))
        position = shifted;
    m_scene->setCenter(position);
}

// Turns the chart once the heading has drifted more than m_deviation from what is up. With a
// deviation of 10 and rotation -175, heading 182 differs by 7 and is ignored, while 186 differs by
// 11 and turns it. The result tells the caller whether a turn was made.
bool MainSceneMotionModeStrategy::stabilisedTurn(double heading)
{
    // Wrapped, so that a small turn across south is small.
    const double difference = std::abs(pendingTurn(heading, m_scene->getRotation()));
    if (difference <= m_deviation)
        return false;
    m_scene->setRotation(-heading);
    return true;
}

// Returns 0, north up, whenever no leg can be determined. The optional flag separates a voyage
// that is not activated from an activated one whose leg is unknown, which the return value alone
// cannot show.
double MainSceneMotionModeStrategy::currentLegBearing(const IVoyageState* voyage, bool* active)
{
    if (active)
        *active = false;
    if (!voyage || !voyage->isVoyageActivated())
        return 0.0;
    if (active)
        *active = true;
    const std::shared_ptr<Route> route = voyage->getVoyage();
    const std::shared_ptr<IVoyageParameters> parameters = voyage->lastVoyageParameters();
    if (!route || !parameters)
        return 0.0;
    QVariant value;
    bool isInt = false;
    const int next = parameters->getAttributeValue(VP_NextWaypoint, value) ? value.toInt(&isInt) : 0;
    const int count = static_cast<int>(route->waypoints.size());
    // The leg runs from the waypoint before next to next. With 4 waypoints, 1 to 3 are usable; 0
    // has no predecessor and 4 is past the end. A missing or non-numeric attribute leaves isInt
    // false and ends here too.
    if (!isInt || next - 1 < 0 || next >= count)
        return 0.0;
    return route->waypoints[next - 1].position.azimuthTo(route->waypoints[next].position);
}

bool MainSceneMotionModeStrategy::trueMotion_NorthUp()
{
    // Done before the tracking and own ship checks, so north stays up without either.
    m_scene->setRotation(0.0);
    if (!m_tracking)
        return true;
    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return false;
    borderRecentre(ownShip);
    return true;
}

bool MainSceneMotionModeStrategy::trueMotion_CourseStUp()
{
    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return false;
    // The turn comes before the border test, which depends on where own ship appears on the chart.
    stabilisedTurn(headingOf(*ownShip));
    borderRecentre(ownShip);
    return true;
}

bool MainSceneMotionModeStrategy::trueMotion_CourseUp()
{
    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return false;
    // Unlike the stabilised variant, this follows every change of heading without a threshold.
    m_scene->setRotation(-headingOf(*ownShip));
    borderRecentre(ownShip);
    return true;
}

bool MainSceneMotionModeStrategy::trueMotion_LegUp()
{
    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip || !ownShip->position().isValid())
        return false;
    bool active = false;
    const double bearing = currentLegBearing(lookup::voyageState(lookup::quiet), &active);
    // Takes effect from the next exec; this run finishes with bearing 0, which is north up as
    // well. An activated voyage with an unknown leg keeps this strategy, so the leg is looked up
    // again next time.
    if (!active)
        setStrategy(&MainSceneMotionModeStrategy::trueMotion_NorthUp, "trueMotion_NorthUp");
    m_scene->setRotation(-bearing);
    borderRecentre(ownShip);
    return true;
}

bool MainSceneMotionModeStrategy::trueMotion_Arbitrary()
{
    // Rotation and centre both stay as they were left.
    return true;
}

bool MainSceneMotionModeStrategy::relativeMotion_NorthUp()
{
    m_scene->setRotation(0.0);
    if (!m_tracking)
        return true;
    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return false;
    // Rotation was set to 0 above, so the fixing offset needs no correction.
    relativeCentre(ownShip, 0.0);
    return true;
}

bool MainSceneMotionModeStrategy::relativeMotion_CourseStUp()
{
    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return false;
    const double heading = headingOf(*ownShip);
    if (!ownShip->position().isValid())
        return false;
    const bool turned = stabilisedTurn(heading);
    // After a turn the correction is whatever the scene's rotation does not yet report: heading 90
    // with rotation still at -80 gives 10, and 0 once it reads -90. Without a turn the chart is
    // deliberately off the heading by up to the deviation, and that must not be corrected.
    if (m_tracking)
        relativeCentre(ownShip, turned ? pendingTurn(heading, m_scene->getRotation()) : 0.0);
    return true;
}

bool MainSceneMotionModeStrategy::relativeMotion_CourseUp()
{
    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return false;
    return relativeUp(ownShip, headingOf(*ownShip));
}

bool MainSceneMotionModeStrategy::relativeMotion_LegUp()
{
    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return false;
    // Without a voyage this stays relative, north up, until one starts.
    return relativeUp(ownShip, currentLegBearing(lookup::voyageState(lookup::quiet)));
}

// Shared by course up and leg up. The rotation is set first, so that pendingTurn measures what is
// left of this turn and not of the previous one.
bool MainSceneMotionModeStrategy::relativeUp(vessel::OwnShip* ownShip, double up)
{
    m_scene->setRotation(-up);
    if (m_tracking)
        relativeCentre(ownShip, pendingTurn(up, m_scene->getRotation()));
    return true;
}

bool MainSceneMotionModeStrategy::relativeMotion_Arbitrary()
{
    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return false;
    // The chart keeps its present rotation, so the offset is applied without correction.
    relativeCentre(ownShip, 0.0);
    return true;
}

// Overview scene

OverviewSceneMotionModeStrategy::OverviewSceneMotionModeStrategy(ISDKScene* scene, QObject* parent)
    : SceneMotionModeStrategy(scene, parent)
{
    IGuiRoot* gui = lookup::guiRoot("gui is nullptr");
    if (!gui)
        return;
    auto* window = qobject_cast<TolvekWindow*>(gui->getQuickWindow(IGuiRoot::kMainWindow));
    if (!window) {
        LOG_E << "window is nullptr";
        return;
    }
    StateMachine* machine = window->stateMachine();
    if (!machine) {
        LOG_E << "stateMachine is nullptr";
        return;
    }
    // Connected before the settings and own ship are looked up, so tool changes are followed even
    // if either is missing.
    connect(machine, &StateMachine::stateChanged, this, &OverviewSceneMotionModeStrategy::onStateChanged);

    EcsSettings* ecs = ecsSettingsOrLog();
    if (!ecs)
        return;
    if (ecs->getSetting(EcsSettings::OVERVIEW_OWNSHIP_TRACKING_ENABLED).toBool())
        turnOnTrack();
    connect(ecs, &EcsSettings::settingChanged, this, [this](EcsSettings::E_EcsSettings key, const QVariant& value) {
        if (key != EcsSettings::OVERVIEW_OWNSHIP_TRACKING_ENABLED)
            return;
        if (value.toBool())
            turnOnTrack();
        else
            resetOverview();
    });

    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return;
    connect(ownShip, &vessel::OwnShip::cogChanged, this, &OverviewSceneMotionModeStrategy::exec);
    connect(ownShip, &vessel::OwnShip::hdgChanged, this, &OverviewSceneMotionModeStrategy::exec);
    connect(ownShip, &vessel::OwnShip::positionChanged, this, &OverviewSceneMotionModeStrategy::exec);
    // The item has its size already; later changes come through the window.
    sceneResized();
}

// Missing settings count as tracking switched off, without a log entry.
bool OverviewSceneMotionModeStrategy::trackingSetting() const
{
    settings::Settings* settings = lookup::settings(lookup::quiet);
    EcsSettings* ecs = settings ? settings->ecsSettings() : nullptr;
    return ecs && ecs->getSetting(EcsSettings::OVERVIEW_OWNSHIP_TRACKING_ENABLED).toBool();
}

void OverviewSceneMotionModeStrategy::onStateChanged(StateType state)
{
    if (state == StateType::Loupe) {
        if (!m_scene)
            return;
        m_scene->setSceneParameter(SP_DisplayMode, 5);
        for (const wchar_t* group : {L"viewing_group.21040", L"viewing_group.21030", L"viewing_group.31010",
                                     L"viewing_group.31011", L"viewing_group.31030", L"texts.51"})
            m_scene->setDisplayGroupVisible(group, false);
        // From here exec calls loupe, which turns the overview but leaves its centre to the loupe
        // tool.
        m_mode = Mode::Loupe;
        return;
    }
    // Any other tool: the overview tracks again when the officer asked for it.
    if (trackingSetting())
        turnOnTrack();
    else
        resetOverview();
}

void OverviewSceneMotionModeStrategy::exec()
{
    // Tracking asked for before own ship had a position starts with the first one.
    if (m_mode == Mode::Still && m_trackWanted)
        turnOnTrack();
    // Tested again because turnOnTrack may just have switched to Track; the same run then goes on
    // to place own ship at its fixing position.
    if (m_mode == Mode::Still)
        return;
    if (!m_scene) {
        LOG_E << "Failed execution motion mode strategy, scene is nullptr";
        return;
    }
    if (m_mode == Mode::Track)
        ownship_track();
    else
        loupe();
}

void OverviewSceneMotionModeStrategy::resetOverview()
{
    if (!m_scene) {
        LOG_E << "Failed execution motion mode strategy, scene is nullptr";
        return;
    }
    m_scene->setRotation(0.0);
    m_mode = Mode::Still;
    // Without this the next own ship signal would make exec start tracking again.
    m_trackWanted = false;
}

bool OverviewSceneMotionModeStrategy::loupe()
{
    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return false;
    const double cog = ownShip->cog();
    return m_scene->setRotation(std::isfinite(cog) ? -cog : 0.0);
}

void OverviewSceneMotionModeStrategy::turnOnTrack()
{
    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return;
    // Recorded before the position is checked, so that exec can retry when own ship reports again.
    m_trackWanted = true;
    const QGeoCoordinate position = ownShip->position();
    if (!position.isValid())
        return;
    if (!m_scene) {
        LOG_E << "scene is nullptr";
        return;
    }
    m_scene->setCenter(position);
    const double cog = ownShip->cog();
    // Starts the memory for this tracking period: ownship_track treats a missing course as lost
    // once one has been seen.
    m_cogSeen = std::isfinite(cog);
    m_scene->setRotation(m_cogSeen ? -cog : 0.0);
    m_mode = Mode::Track;
}

// Keeps the course up and own ship at the overview's fixing position. A course that disappears
// after having been seen switches the tracking setting off instead of turning the chart to north.
bool OverviewSceneMotionModeStrategy::ownship_track()
{
    vessel::OwnShip* ownShip = ownShipOrLog();
    if (!ownShip)
        return false;
    double cog = ownShip->cog();
    if (!std::isfinite(cog) && m_cogSeen) {
        EcsSettings* ecs = ecsSettingsOrLog();
        if (!ecs)
            return false;
        ecs->setSetting(EcsSettings::OVERVIEW_OWNSHIP_TRACKING_ENABLED, false, true);
        return true;
    }
    // A course not seen yet (a fix before the first course after start) is no loss: north up
    // until it comes.
    if (!std::isfinite(cog))
        cog = 0.0;
    else
        m_cogSeen = true;
    m_scene->setRotation(-cog);
    const QGeoCoordinate position = ownShip->position();
    if (!position.isValid())
        return false;
    QGeoCoordinate centre;
    // Taken after setRotation, so it covers the part of the turn that the scene does not yet
    // report.
    const double correction = pendingTurn(cog, m_scene->getRotation());
    if (getProjectionForRelativeMotion(position.latitude(), position.longitude(), correction, centre))
        m_scene->setCenter(centre);
    else
        m_scene->setCenter(position);
    return true;
}

bool OverviewSceneMotionModeStrategy::sceneResized()
{
    QQuickItem* item = sceneItemOfWindow0("overview", "scene is nullptr");
    if (!item)
        return false;
    m_fixingX = 0;
    // Negative y is below the centre, so own ship sits a third of the height down and more chart
    // shows ahead: a height of 300 gives -100, and 250 gives -83 because the cast drops the
    // fraction.
    m_fixingY = static_cast<int>(-item->height() / 3.0);
    return true;
}

}  // namespace korvel::ecs::gui
