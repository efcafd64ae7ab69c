/*
 * Runs the radar display mode on the main scene. activate checks that its partners exist, connects
 * to settings, radar and own ship, then applies the stored range, chart and ring choices;
 * deactivate disconnects and puts the scene back on the system palette. setRange takes a range to
 * a table entry, then to a reference scale and a scene scale for the centre's latitude; the step
 * and index setters also pass it to the current radar. scheduleDisplayUpdate gathers moves of own
 * ship or the scene into one updateDisplay, which signals QML only when a value changed.
 */
#include "chart/RadarModeManager.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QQmlContext>
#include <QQuickItem>

#include "chart/AppModeManager.h"
#include "chart/StateType.h"
#include "chart/TolvekWindow.h"
#include "core/utils/HandOver.h"
#include "core/utils/Methods.h"
#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sdk/PortrayalParameterScene.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/Settings.h"
#include "targets/RadarSensorSettingsModel.h"

namespace korvel::ecs {

namespace {

using gui::RadarSensorSettingsModel;
using settings::EcsSettings;

// setRangeStep stops at these two. The upper one equals the last range of the table, so a larger
// entry added there stays out of reach of stepping until this is raised too.
constexpr double kLargestRange = 24.0;
constexpr double kSmallestStep = 0.25;
constexpr int kDuskPalette = 1;
// Beyond this the scale of a latitude outgrows any chart.
constexpr double kLatitudeLimit = 85.0;

// Equal to one part in 10^12 of the smaller value, so rounding does not hide a table entry.
// Against 0 the right side is 0 and only an exact 0 matches, which is how setRange refuses a zero
// range.
bool sameRange(double a, double b)
{
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

RadarSensorSettingsModel* radarModel()
{
    return dynamic_cast<RadarSensorSettingsModel*>(lookup::radarOverlay(lookup::quiet));
}

settings::Settings* settingsQuiet()
{
    return lookup::settings(lookup::quiet);
}

// NaN differs from itself, so a plain comparison would take a missing position for a new one at
// each update and updateDisplay would signal without a change.
bool samePoint(const QPointF& a, const QPointF& b)
{
    const auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return same(a.x(), b.x()) && same(a.y(), b.y());
}

}  // namespace

// Each pair is a range in nautical miles and its reference scale before the margin. The order must
// stay ascending: setRangeStep takes the first larger entry from the front or the first smaller
// one from the back.
RadarModeManager::RadarModeManager(QObject* parent)
    : QObject(parent), m_table{{0.125, 1875}, {0.25, 3750}, {0.5, 7500},  {0.75, 11200}, {1.5, 22400},
                               {3, 45000},    {6, 90000},   {12, 180000}, {24, 360000}}
{
}

bool RadarModeManager::initialize(QQmlContext* context)
{
    if (!context)
        return false;
    context->setContextProperty("RadarModeMng", this);
    return true;
}

int RadarModeManager::type() const
{
    return AppModeManager::Radar;
}

bool RadarModeManager::saveEcsSetting(EcsSettings::E_EcsSettings key, const QVariant& value) const
{
    settings::Settings* settings = settingsQuiet();
    EcsSettings* ecs = settings ? settings->ecsSettings() : nullptr;
    if (!ecs)
        return false;
    ecs->setSetting(key, value, true);
    return true;
}

int RadarModeManager::getRefScale(double range) const
{
    // The margin is a percentage in integer arithmetic: 3 NM gives 45000 + 4500 = 49500, and 0.125
    // NM gives 1875 + 187 = 2062, the fraction cut off.
    for (const auto& [tableRange, scale] : m_table)
        if (sameRange(tableRange, range))
            return scale + (scale * m_margin) / 100;
    return 0;
}

// The scale number grows with 1/cos of the latitude: 49500 stays 49500 at the equator and becomes
// about 99000 at 60 degrees. A latitude that is not finite counts as the equator.
int RadarModeManager::refScaleToScale(int refScale, double latitude)
{
    if (!std::isfinite(latitude))
        latitude = 0.0;
    latitude = std::clamp(latitude, -kLatitudeLimit, kLatitudeLimit);
    const double scale = refScale * (1.0 / std::cos(latitude * 3.141592653589793 / 180.0));
    // Casting a double beyond the int range is undefined, hence the limit before the cast.
    return scale >= double(INT_MAX) ? INT_MAX : static_cast<int>(scale);
}

double RadarModeManager::nearestTableRange(double range) const
{
    double best = m_table.front().first;
    // The strict comparison keeps the earlier entry on a tie: 4.5 NM lies 1.5 from both 3 and 6
    // and becomes 3.
    for (const auto& entry : m_table)
        if (std::abs(entry.first - range) < std::abs(best - range))
            best = entry.first;
    return best;
}

QVariantList RadarModeManager::ranges() const
{
    QVariantList list;
    for (const auto& entry : m_table)
        list << entry.first;
    return list;
}

// Nothing changes until the range, scene, radar model and centre have all been found usable. A
// range outside the table is replaced before it reaches m_range, which therefore holds its initial
// 0 or a table range.
void RadarModeManager::setRange(double range, bool save)
{
    if (!std::isfinite(range) || sameRange(range, 0.0))
        return;
    ISDKScene* scene = mainSdkScene();
    if (!scene || !radarModel())
        return;
    if (getRefScale(range) == 0) {
        const double nearest = nearestTableRange(range);
        LOG_W << "range " << range << " NM is not in the table, " << nearest << " NM taken";
        range = nearest;
    }
    QGeoCoordinate centre;
    if (!scene->getCenter(centre))
        return;
    m_range = range;
    emit rangeChanged();
    scene->setScale(refScaleToScale(getRefScale(range), centre.latitude()));
    if (save)
        saveEcsSetting(EcsSettings::RADAR_MODE_RANGE, range);
}

// From 3 NM, `next` true searches from the large end and finds 1.5, while false searches from the
// small end and finds 6.
void RadarModeManager::setRangeStep(bool next)
{
    if ((m_range >= kLargestRange && !next) || (m_range <= kSmallestStep && next))
        return;
    if (!lookup::app(lookup::quiet) || !lookup::guiRoot(lookup::quiet) || !radarModel())
        return;
    double target = m_range;
    if (next) {
        for (auto it = m_table.rbegin(); it != m_table.rend(); ++it)
            if (it->first < m_range && !sameRange(it->first, m_range)) {
                target = it->first;
                break;
            }
    } else {
        for (const auto& entry : m_table)
            if (entry.first > m_range && !sameRange(entry.first, m_range)) {
                target = entry.first;
                break;
            }
    }
    setRange(target, true);
    followRadarRange(target);
}

// Unlike a range written through the QML property, which is not stored or sent to the radar, a
// choice by index is both. An index outside the table is ignored.
void RadarModeManager::setRangeIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(m_table.size()))
        return;
    const double target = m_table[index].first;
    setRange(target, true);
    if (lookup::app(lookup::quiet) && radarModel())
        followRadarRange(target);
}

void RadarModeManager::followRadarRange(double range)
{
    RadarSensorSettingsModel* model = radarModel();
    if (!model)
        return;
    const int radar = model->currentRadarIndex();
    if (radar == -1) {
        LOG_D << "no current radar";
        return;
    }
    const QStringList list = model->getSetting(radar, RadarSensorSettingsModel::RangeNm_list).toStringList();
    // The last entry below the range; an entry that is no number is never chosen.
    int below = -1;
    for (int i = 0; i < list.size(); ++i) {
        bool number = false;
        const double entry = list.at(i).toDouble(&number);
        if (!number)
            continue;
        // The radar is given the position in its own list, not the range: with the list 0.5, 1.5,
        // 3 and a range of 1.5 the id becomes 1.
        if (sameRange(entry, range)) {
            model->setSetting(radar, RadarSensorSettingsModel::RangeNm_id, i);
            return;
        }
        if (below >= 0 && entry > range) {
            model->setSetting(radar, RadarSensorSettingsModel::RangeNm_id, below);
            return;
        }
        below = i;
    }
}

// The choice is stored and signalled only after the layer took it. There is no early exit for an
// unchanged value, because deactivate hides the layer without touching m_chartVisible and the next
// activate has to show it again.
void RadarModeManager::setIsChartVisible(bool visible)
{
    ISDKScene* scene = mainSdkScene();
    if (!scene)
        return;
    ILayer* layer = scene->getLayer(CLT_RadarChart);
    if (!layer || !layer->setVisible(visible))
        return;
    saveEcsSetting(EcsSettings::RADAR_MODE_CHART_VISIBLE, visible);
    m_chartVisible = visible;
    emit isChartVisibleChanged();
}

void RadarModeManager::setIsRRVisible(bool visible)
{
    if (visible == m_rangeRingsVisible)
        return;
    saveEcsSetting(EcsSettings::RADAR_MODE_SHOW_RANGES, visible);
    m_rangeRingsVisible = visible;
    emit isRRVisibleChanged();
}

bool RadarModeManager::isTransmitEnabled() const
{
    if (!lookup::app(lookup::quiet) || !lookup::guiRoot(lookup::quiet))
        return false;
    RadarSensorSettingsModel* model = radarModel();
    if (!model || model->currentRadarIndex() == -1)
        return false;
    return model->getSetting(model->currentRadarIndex(), RadarSensorSettingsModel::ONWA_transmit).toBool();
}

// Emits nothing itself: isTransmitEnabledChanged follows from the model's settingSaved, through
// the connection made in activate.
void RadarModeManager::setIsTransmitEnabled(bool enabled)
{
    RadarSensorSettingsModel* model = radarModel();
    if (!model)
        return;
    if (model->currentRadarIndex() == -1) {
        LOG_W << "no current radar";
        return;
    }
    model->setSetting(model->currentRadarIndex(), RadarSensorSettingsModel::ONWA_transmit, enabled);
}

bool RadarModeManager::changeMainScenePalette() const
{
    ISDKScene* scene = mainSdkScene();
    return scene && scene->setSceneParameter(SP_Palette, kDuskPalette);
}

void RadarModeManager::dropConnections()
{
    for (const auto& connection : m_connections)
        disconnect(connection);
    m_connections.clear();
}

// The partners and the scene are checked before anything is touched, so an answer of false leaves
// the mode as it was.
bool RadarModeManager::activate()
{
    settings::Settings* settings = settingsQuiet();
    RadarSensorSettingsModel* model = radarModel();
    vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet);
    if (!lookup::app(lookup::quiet) || !lookup::guiRoot(lookup::quiet) || !model || !ownShip || !settings ||
        !settings->ecsSettings() || !settings->chartSettings())
        return false;
    EcsSettings* ecs = settings->ecsSettings();
    ISDKScene* scene = mainSdkScene();
    if (!scene)
        return false;
    if (ownShip->position().isValid())
        scene->setCenter(ownShip->position());

    // Activating again must not double the reactions.
    dropConnections();
    // After the chart window's own palette reaction, so that the main scene ends on dusk.
    m_connections << connect(ecs, &EcsSettings::settingChanged, this,
                             [this](EcsSettings::E_EcsSettings key, const QVariant&) {
                                 if (key == EcsSettings::SYSTEM_DISPLAY_PALETTE && m_on)
                                     changeMainScenePalette();
                             });
    m_connections << connect(model, &RadarSensorSettingsModel::currentRadarIndexChanged, this, [this, model] {
        if (model->currentRadarIndex() != -1)
            emit isTransmitEnabledChanged();
    });
    m_connections << connect(
        model, &RadarSensorSettingsModel::settingSaved, this, [this, model](int radar, int key, const QVariant&) {
            if (radar == model->currentRadarIndex() && key == RadarSensorSettingsModel::ONWA_transmit)
                emit isTransmitEnabledChanged();
        });

    followDisplay(ecs);

    settings->chartSettings()->setSetting(settings::ChartSettings::OWNSHIP_HDG_LINE, true, true);
    changeMainScenePalette();
    setIsChartVisible(ecs->getSetting(EcsSettings::RADAR_MODE_CHART_VISIBLE).toBool());
    setIsRRVisible(ecs->getSetting(EcsSettings::RADAR_MODE_SHOW_RANGES).toBool());
    // Not saved, as the value has just been read. A setting that is no number converts to 0, which
    // setRange ignores, so the earlier range stays.
    setRange(ecs->getSetting(EcsSettings::RADAR_MODE_RANGE).toDouble(), false);
    ecs->setSetting(EcsSettings::FIXING_POSITION_X, 0, true);
    ecs->setSetting(EcsSettings::FIXING_POSITION_Y, 0, true);
    // On a first activation the palette reaction and a queued display update do nothing before
    // this. The display values are read at once so that they are current when isRadarModeOnChanged
    // goes out.
    m_on = true;
    updateDisplay();
    emit isRadarModeOnChanged();
    return true;
}

// Own ship's place on the screen moves with own ship, with the motion mode's answer to it, and
// with every pan, zoom, turn and resize of the main scene.
void RadarModeManager::followDisplay(EcsSettings* ecs)
{
    if (vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet)) {
        m_connections << connect(ownShip, &vessel::OwnShip::positionChanged, this,
                                 &RadarModeManager::scheduleDisplayUpdate);
        m_connections << connect(ownShip, &vessel::OwnShip::hdgChanged, this, &RadarModeManager::scheduleDisplayUpdate);
        m_connections << connect(ownShip, &vessel::OwnShip::cogChanged, this, &RadarModeManager::scheduleDisplayUpdate);
    }
    m_connections << connect(ecs, &EcsSettings::settingChanged, this, &RadarModeManager::scheduleDisplayUpdate);
    auto* item = qobject_cast<QQuickItem*>(lookup::sceneItem(QStringLiteral("main"), lookup::quiet));
    if (!item)
        return;
    m_connections << connect(item, &QQuickItem::widthChanged, this, &RadarModeManager::scheduleDisplayUpdate);
    m_connections << connect(item, &QQuickItem::heightChanged, this, &RadarModeManager::scheduleDisplayUpdate);
    // The engine's item tells its centre and scale to QML by these.
    for (const char* signal : {"centerChanged()", "chartScaleChanged()"}) {
        // The signals are looked up by name at run time, and one the item lacks gives -1 and is
        // skipped. scheduleDisplayUpdate must remain a declared slot under this exact name, or
        // indexOfSlot no longer finds it.
        const int index = item->metaObject()->indexOfSignal(signal);
        if (index >= 0)
            m_connections << connect(item, item->metaObject()->method(index), this,
                                     metaObject()->method(metaObject()->indexOfSlot("scheduleDisplayUpdate()")));
    }
}

void RadarModeManager::scheduleDisplayUpdate()
{
    if (m_displayUpdateScheduled)
        return;
    m_displayUpdateScheduled = true;
    postTo(this, [this] {
        // Cleared before the update, so that a signal raised during it can queue the next one.
        // m_on is tested only now because the mode may have ended since the update was queued.
        m_displayUpdateScheduled = false;
        if (m_on)
            updateDisplay();
    });
}

void RadarModeManager::updateDisplay()
{
    QPointF point(qQNaN(), qQNaN());
    double rotation = 0.0;
    double pixels = 0.0;
    if (ISDKScene* scene = lookup::sdkScene(QStringLiteral("main"), lookup::quiet)) {
        rotation = scene->getRotation();
        if (!scene->getOneNmInPixels(pixels) || !std::isfinite(pixels) || pixels < 0.0)
            pixels = 0.0;
        const vessel::OwnShip* ownShip = lookup::ownShip(lookup::quiet);
        const QGeoCoordinate position = ownShip ? ownShip->position() : QGeoCoordinate();
        QPointF device;
        QPointF onItem;
        // Geographic points carry longitude as x and latitude as y. The result is taken only when
        // both conversions succeed; otherwise the point stays NaN.
        if (position.isValid() &&
            scene->convertPoint(ISDKScene::GeoToDevice, QPointF(position.longitude(), position.latitude()), device) &&
            scene->convertPoint(ISDKScene::DeviceToItem, device, onItem))
            point = onItem;
    }
    if (!std::isfinite(rotation))
        rotation = 0.0;
    if (samePoint(point, m_ownShipPoint) && rotation == m_chartRotation && pixels == m_pixelsPerNm)
        return;
    m_ownShipPoint = point;
    m_chartRotation = rotation;
    m_pixelsPerNm = pixels;
    emit displayChanged();
}

// The answers of false come before the first change, so a failed call leaves the mode on with its
// connections.
bool RadarModeManager::deactivate()
{
    settings::Settings* settings = settingsQuiet();
    if (!lookup::app(lookup::quiet) || !settings || !settings->ecsSettings() || !settings->chartSettings())
        return false;
    ISDKScene* scene = mainSdkScene();
    if (!scene)
        return false;
    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    auto* window = gui ? qobject_cast<gui::TolvekWindow*>(gui->getQuickWindow(IGuiRoot::kMainWindow)) : nullptr;
    if (!window) {
        LOG_E << "window is nullptr";
        return false;
    }
    window->activateState(gui::StateType::Viewing);
    // Hidden directly and not through setIsChartVisible, which would store the change and lose the
    // user's choice for the next activation.
    if (ILayer* layer = scene->getLayer(CLT_RadarChart))
        layer->setVisible(false);
    settings::ChartSettings* chart = settings->chartSettings();
    chart->setSetting(settings::ChartSettings::OWNSHIP_HDG_LINE,
                      chart->getSetting(settings::ChartSettings::OWNSHIP_HDG_LINE), true);
    // The mode sets dusk on the scene alone and never in the settings, so the system palette can
    // be read back from there.
    scene->setSceneParameter(SP_Palette,
                             settings->ecsSettings()->getSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE).toInt());
    dropConnections();
    m_on = false;
    emit isRadarModeOnChanged();
    return true;
}

}  // namespace korvel::ecs
