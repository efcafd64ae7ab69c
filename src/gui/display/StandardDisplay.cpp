/*
 * Switches the display into a fixed standard state and back to the operator's own.
 * setSTDDisplayEnabled remembers the current preset and what the scenes show, runs the activation
 * or deactivation, and records the new state in the common data only when that succeeded.
 * Activation holds the settings stores, applies the preset and the fixed values, then lets the
 * stores record later changes. Deactivation releases the stores, reloads the settings and puts the
 * remembered display back, or loads the previous preset when nothing is remembered. The two scene
 * handlers work apart from the switch and only update maps in the common data.
 */
#include "gui/display/StandardDisplay.h"

#include <QQmlContext>
#include <QQuickWindow>
#include <QVariantMap>

#include "core/App.h"
#include "core/Log.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "korvel/bam/IAlertsManager.h"
#include "sdk/ISDKScene.h"
#include "sdk/PortrayalParameterScene.h"
#include "settings/ChartSettings.h"
#include "settings/CommonData.h"
#include "settings/EcsSettings.h"
#include "settings/GroundingCheckSettings.h"
#include "settings/Settings.h"
#include "settings/TargetsSettings.h"

namespace korvel::ecs::gui {

using settings::ChartSettings;
using settings::CommonData;
using settings::EcsSettings;
using settings::GroundingCheckSettings;
using settings::TargetsSettings;

namespace {
// A display group and the visibility the standard state gives it; the Latin-1 name becomes a
// QString where it is applied.
struct GroupVisibility
{
    const char* name;
    bool visible;
};
// Applied in this order after the "Standard" preset is loaded, so an entry here has the last word
// over the preset for its group.
const GroupVisibility kStandardGroups[] = {
    {"viewing_group.31010", false},
    {"viewing_group.31011", false},
    {"viewing_group.31030", false},
    {"viewing_group.31031", false},
    {"viewing_group.31032", false},
    {"viewing_group.31033", false},
    {"viewing_group.21010", true},
    {"viewing_group.33022", false},
    {"texts.11", true},
    {"texts.50", true},
    {"viewing_group.101000", false},
    {"viewing_group.101010", false},
    {"viewing_group.101020", false},
    {"viewing_group.101030", false},
    {"viewing_group.101040", false},
};

// The stores of the objects the standard state changes. While it is on, their saves write the
// operator's values plus what was changed since, never the standard values themselves.
template<typename Fn> void forStandardStores(settings::Settings* all, Fn fn)
{
    // Each settings object is looked up and skipped on its own: deactivateSTDDisplay calls this
    // before it has checked that they exist.
    if (!all)
        return;
    if (auto* p = all->ecsSettings())
        fn(p->store());
    if (auto* p = all->chartSettings())
        fn(p->store());
    if (auto* p = all->groundingCheckSettings())
        fn(p->store());
    if (auto* p = all->targetsSettings())
        fn(p->store());
}
}  // namespace

// The lambdas look their target up at each call and keep no pointer, so the links can be made
// before the core is there. Any of them may return null, and the users of the links check for
// that.
StandardDisplay::Links StandardDisplay::appLinks()
{
    Links links;
    links.settings = display::appSettings;
    links.alertsManager = [] { return lookup::alertsManager(lookup::quiet); };
    links.chartWindow = []() -> QObject* {
        IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
        return gui ? gui->getQuickWindow(IGuiRoot::kMainWindow) : nullptr;
    };
    links.radarSettingsModel = []() -> QObject* {
        App* app = lookup::app(lookup::quiet);
        QQmlContext* context = app ? app->GetRootContext() : nullptr;
        // An unknown context property is an invalid QVariant, which value<QObject*>() turns into
        // null.
        return context ? context->contextProperty("RadarSensorSettingsModel").value<QObject*>() : nullptr;
    };
    links.sdkScene = [](const QString& name) { return lookup::sdkScene(name, lookup::quiet); };
    return links;
}

StandardDisplay::StandardDisplay(QObject* parent, Links links) : QObject(parent), m_links(std::move(links)) {}

// Null both when no source was linked and when the source has no settings at the moment.
settings::Settings* StandardDisplay::linkedSettings() const
{
    return m_links.settings ? m_links.settings() : nullptr;
}

// The result is the error text, so null means success and both pointers are usable. On failure
// common must not be used, and all may be null as well.
const char* StandardDisplay::findCommonData(settings::Settings*& all, CommonData*& common) const
{
    all = linkedSettings();
    if (!all)
        return "settings is nullptr";
    common = all->commonData();
    return common ? nullptr : "commonSettings is nullptr";
}

// A false result means the state in the common data is unchanged and no signal was sent. Switching
// on while already on runs the activation again, but keeps the preset and display remembered the
// first time.
bool StandardDisplay::setSTDDisplayEnabled(bool enabled)
{
    settings::Settings* all = nullptr;
    CommonData* common = nullptr;
    if (const char* missing = findCommonData(all, common)) {
        LOG_E << missing;
        return false;
    }
    if (enabled) {
        ChartSettings* chart = all->chartSettings();
        if (!chart) {
            LOG_E << "chartSettings nullptr";
            return false;
        }
        // Switched on again while on: the current preset is "Standard" by now, and the
        // operator's preset and display must survive.
        if (!common->getCommonData(CommonData::STANDART_DISPLAY_ENABLED).toBool()) {
            // The preset name and the display are taken before the switch runs, since activation
            // loads "Standard" over both.
            common->setCommonData(CommonData::PREVIOUS_PRESET,
                                  chart->getSetting(ChartSettings::CHART_OBJECTS_CURRENT_PRESET));
            m_before = captureDisplay();
        }
    }
    // An installed switch replaces this object's own pair entirely; its result is treated the same
    // way.
    const bool done = m_switch ? m_switch(enabled) : (enabled ? activateSTDDisplay() : deactivateSTDDisplay());
    if (!done)
        return false;
    // Dropped only after a successful switch-off: deactivateSTDDisplay restores from it, and a
    // failed attempt leaves it for the next one.
    if (!enabled)
        m_before.reset();
    // Written after the switch has run, because deactivateSTDDisplay saves and reloads the common
    // data while it still says "on"; an earlier write would save the new state even if the switch
    // then failed.
    common->setCommonData(CommonData::STANDART_DISPLAY_ENABLED, enabled);
    emit stdDisplayEnabledChanged(enabled);
    return true;
}

// Answers from the common data and not from m_before, which is empty after a restart even if the
// standard display was left on.
bool StandardDisplay::getSTDDisplayEnabled() const
{
    settings::Settings* all = nullptr;
    CommonData* common = nullptr;
    if (const char* missing = findCommonData(all, common)) {
        LOG_E << missing;
        return false;
    }
    return common->getCommonData(CommonData::STANDART_DISPLAY_ENABLED).toBool();
}

// All four settings objects are checked before the first change, so a false result leaves nothing
// half switched and no store on hold. Every change of the standard state belongs between hold()
// and record(): made after record(), it would count as the operator's and be saved.
bool StandardDisplay::activateSTDDisplay()
{
    settings::Settings* all = linkedSettings();
    if (!all) {
        LOG_E << "settings nullptr";
        return false;
    }
    ChartSettings* chart = all->chartSettings();
    if (!chart) {
        LOG_E << "chartSettings nullptr";
        return false;
    }
    EcsSettings* ecs = all->ecsSettings();
    if (!ecs) {
        LOG_E << "ecsSettings nullptr";
        return false;
    }
    GroundingCheckSettings* gc = all->groundingCheckSettings();
    if (!gc) {
        LOG_E << "gc Settings nullptr";
        return false;
    }
    TargetsSettings* targets = all->targetsSettings();
    if (!targets) {
        LOG_E << "targets Settings nullptr";
        return false;
    }

    // Held before the first step: loading the preset saves the chart settings.
    forStandardStores(all, [](settings::SettingsStore& store) { store.hold(); });

    // The preset comes first, since the groups and single settings below refine what it has set.
    chart->loadPreset(QStringLiteral("Standard"));
    for (const GroupVisibility& group : kStandardGroups)
        chart->setDisplayGroupVisibility(QString::fromLatin1(group.name), group.visible);

    gc->setSetting(GroundingCheckSettings::ALERT_PRIORITY, 1, false);
    targets->setSetting(TargetsSettings::ARPA_TargetsAssociationEnabled, true, false);
    // The radar model is optional: without a link or a model this step is skipped and the
    // activation still succeeds.
    if (QObject* radar = m_links.radarSettingsModel ? m_links.radarSettingsModel() : nullptr)
        radar->setProperty("isRadarLayerOn", false);
    targets->setSetting(TargetsSettings::AIS_LOST_TARGET_RADIUS, 12.0, false);
    terminateLostTargetAlerts();
    targets->setSetting(TargetsSettings::AIS_TCPA, 1440, false);
    targets->setSetting(TargetsSettings::AIS_CPA, 4.0, false);
    // The viewing tool on the main chart window.
    QObject* window = m_links.chartWindow ? m_links.chartWindow() : nullptr;
    // The lookup by signature skips a window that lacks the method, where invokeMethod would print
    // a warning. The direct connection runs the call before the next line, so settings it may
    // change fall before record().
    if (window && window->metaObject()->indexOfMethod("activateState(int)") >= 0)
        QMetaObject::invokeMethod(window, "activateState", Qt::DirectConnection, Q_ARG(int, 1));

    // One brightness per palette; the current palette decides which of the three BrightnessControl
    // applies to the monitor.
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY, 1.0, false);
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_DUSK, 0.5, false);
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_BRIGHT_NIGHT, 0.2, false);

    chart->setSetting(ChartSettings::CHART_OBJECTS_VIEW_TYPE, 0, false);
    chart->setSetting(ChartSettings::LAT_LON_GRID, false, false);
    chart->setSetting(ChartSettings::SCAMIN, false, false);
    chart->setSetting(ChartSettings::SHALLOW_PATTERN, false, false);
    chart->setSetting(ChartSettings::FULL_LIGHT_LINES, false, false);
    chart->setSetting(ChartSettings::DANGER_SYMBOL, true, false);
    chart->setSetting(ChartSettings::COLOR_MODE, 1, false);
    chart->setSetting(ChartSettings::PAPER_CHART_SYMBOLS, 1, false);
    chart->setSetting(ChartSettings::SYMBOLIZED_BOUNDARIES, 0, false);

    ecs->setSetting(EcsSettings::CHART_ORIENTATION, 0, false);
    ecs->setSetting(EcsSettings::MOTION_MODE, 0, false);
    ecs->setSetting(EcsSettings::RESET_DISPLAY_EDGE_PERCENT, 10, false);

    chart->setSetting(ChartSettings::OWNSHIP_PAST_TRACK, true, false);
    chart->setSetting(ChartSettings::OWNSHIP_PAST_TRACK_LENGTH, 43200, false);
    chart->setSetting(ChartSettings::OWNSHIP_PAST_TRACK_TIME_LABELS, false, false);
    chart->setSetting(ChartSettings::OWNSHIP_PAST_TRACK_TIME_LABELS_STEP, 1800, false);
    chart->setSetting(ChartSettings::OWNSHIP_VELOCITY_VECTOR_LENGTH, 360, false);
    chart->setSetting(ChartSettings::OWNSHIP_VELOCITY_VECTOR_OVER_GROUND, true, false);
    chart->setSetting(ChartSettings::OWNSHIP_VELOCITY_VECTOR_TROUGH_WATER, false, false);
    chart->setSetting(ChartSettings::AIS_PAST_TRACK, false, false);
    chart->setSetting(ChartSettings::ARPA_PAST_TRACK, false, false);
    chart->setSetting(ChartSettings::AIS_TRUE_SCALE_OUTLINE, false, false);
    chart->setSetting(ChartSettings::OWNSHIP_TRUE_SCALE_OUTLINE, false, false);

    ecs->setSetting(EcsSettings::USER_CHART_OBJECTS_VISIBLE, true, false);
    targets->setSetting(TargetsSettings::ARPA_Show, true, false);
    targets->setSetting(TargetsSettings::AIS_SHOW, true, false);
    ecs->setSetting(EcsSettings::RUVANTA_TARGETS_SHOW, true, false);

    ecs->setSetting(EcsSettings::UNITS_DISTANCE, 0, false);
    ecs->setSetting(EcsSettings::UNITS_VESSEL_SPEED, 1, false);
    ecs->setSetting(EcsSettings::UNITS_COURSE_SPEED, 1, false);
    ecs->setSetting(EcsSettings::UNITS_WIND_SPEED, 0, false);
    ecs->setSetting(EcsSettings::UNITS_SMALL_DISTANCE, 1, false);
    ecs->setSetting(EcsSettings::UNITS_HORIZONTAL_MEASUREMENTS, 0, false);
    ecs->setSetting(EcsSettings::UNITS_VERTICAL_MEASUREMENTS, 0, false);
    ecs->setSetting(EcsSettings::UNITS_DEPTH, 0, false);

    // From here on a change is the operator's (or a component's) and is saved as usual.
    forStandardStores(all, [](settings::SettingsStore& store) { store.record(); });
    return true;
}

// Without an alerts manager there is nothing to terminate, and the activation goes on.
void StandardDisplay::terminateLostTargetAlerts() const
{
    const std::shared_ptr<korvel::bam::IAlertsManager> manager =
        m_links.alertsManager ? m_links.alertsManager() : nullptr;
    if (!manager)
        return;
    // Shared pointers, so a key stays valid in this list even if terminating removes the alert it
    // came from.
    std::vector<std::shared_ptr<korvel::bam::IAlertKey>> lost;
    for (const auto& alert : manager->getAlerts({})) {
        if (!alert)
            continue;
        std::shared_ptr<korvel::bam::IAlertKey> key = alert->key();
        if (key && key->id() == kLostTargetAlertId)
            lost.push_back(std::move(key));
    }
    // Collected first: terminating changes the manager's list.
    for (const auto& key : lost)
        manager->terminate(key);
}

// The order is fixed: release the stores, write the pending common data, reload, then restore the
// display. Reloading before saveCommonData would lose a previous preset that is not in the file
// yet.
bool StandardDisplay::deactivateSTDDisplay()
{
    settings::Settings* all = linkedSettings();
    if (!all) {
        LOG_E << "settings is nullptr";
        return false;
    }
    // The files hold the operator's values again from here on.
    forStandardStores(all, [](settings::SettingsStore& store) { store.release(); });
    // The common data is read back too: what its timer has not written yet (the previous
    // preset, the switch itself) goes to its file first.
    if (CommonData* common = all->commonData())
        common->saveCommonData();
    all->loadSettings();
    ChartSettings* chart = all->chartSettings();
    if (!chart) {
        LOG_E << "chartSettings nullptr";
        return false;
    }
    CommonData* common = all->commonData();
    if (!common) {
        LOG_E << "common Settings nullptr";
        return false;
    }
    // The chart values of the standard state are not in the aggregator's reload.
    chart->loadSettings();
    // Read after the reload, which holds the right name because the common data was saved just
    // before it.
    const QString previous = common->getCommonData(CommonData::PREVIOUS_PRESET).toString();
    if (m_before) {
        // The groups as they were, also those switched one by one since the preset was loaded.
        restoreDisplay(*m_before);
        // Only the preset's name is put back here. Loading the preset itself would replace the
        // group visibility restored just above.
        chart->setSetting(ChartSettings::CHART_OBJECTS_CURRENT_PRESET, previous, true);
        return true;
    }
    // An unknown or empty preset name can fail here; false then makes setSTDDisplayEnabled leave
    // the state "on".
    const bool loaded = chart->loadPreset(previous);
    if (!loaded)
        LOG_E << "failed to load prev preset";
    return loaded;
}

// A scene that is missing or cannot list its groups gets no entry, so restoreDisplay leaves it
// alone.
std::map<QString, StandardDisplay::SceneDisplay> StandardDisplay::captureDisplay() const
{
    std::map<QString, SceneDisplay> display;
    for (const QString& name : {QStringLiteral("main"), QStringLiteral("overview")}) {
        ISDKScene* scene = m_links.sdkScene ? m_links.sdkScene(name) : nullptr;
        std::vector<DisplayGroupsTree> trees;
        if (!scene || !scene->getDisplayGroupsTrees(trees))
            continue;
        SceneDisplay& shown = display[name];
        // Walks the tree depth first and records children only, so the root of each tree is not
        // stored. It is a std::function because the lambda calls itself by name.
        const std::function<void(const DisplayGroup&)> collect = [&](const DisplayGroup& group) {
            for (const DisplayGroup& child : group.children) {
                // A name met twice keeps the visibility found first, as emplace does not
                // overwrite.
                shown.groups.emplace(child.name, child.visible);
                collect(child);
            }
        };
        for (const DisplayGroupsTree& tree : trees)
            collect(tree.root);
        QVariant mode;
        // When the mode cannot be read, displayMode stays empty and the way back does not touch
        // it.
        if (scene->getSceneParameter(SP_DisplayMode, mode))
            shown.displayMode = mode;
    }
    return display;
}

void StandardDisplay::restoreDisplay(const std::map<QString, SceneDisplay>& display) const
{
    for (const auto& [name, shown] : display) {
        ISDKScene* scene = m_links.sdkScene ? m_links.sdkScene(name) : nullptr;
        if (!scene)
            continue;
        // The mode is set before the groups, so if it switches some of them, the loop below still
        // decides.
        if (shown.displayMode)
            scene->setSceneParameter(SP_DisplayMode, *shown.displayMode);
        for (const auto& [group, visible] : shown.groups) {
            // Starts as the opposite of the wanted value, so a getter that succeeds without
            // writing to it does not pass for a match. A group already as wanted is skipped; one
            // that cannot be read is set anyway.
            bool now = !visible;
            if (scene->getDisplayGroupVisible(group, now) && now == visible)
                continue;
            // One group that fails is logged and the rest are still restored.
            if (!scene->setDisplayGroupVisible(group, visible))
                LOG_W << "display group not restored: " << QString::fromStdWString(group);
        }
    }
}

// The common data holds one map for all scenes, so it is read, changed and written back whole; the
// other scenes' entries survive and an earlier scale of this scene is replaced.
void StandardDisplay::sceneScaleChanged(const QString& scene, double scale)
{
    settings::Settings* all = nullptr;
    CommonData* common = nullptr;
    if (const char* missing = findCommonData(all, common)) {
        LOG_E << missing;
        return;
    }
    QVariantMap scales = common->getCommonData(CommonData::SCENES_SCALES).toMap();
    scales.insert(scene, scale);
    common->setCommonData(CommonData::SCENES_SCALES, scales);
}

void StandardDisplay::scenePositionChanged(const QString& scene, const QGeoCoordinate& position)
{
    settings::Settings* all = nullptr;
    CommonData* common = nullptr;
    if (const char* missing = findCommonData(all, common)) {
        LOG_E << missing;
        return;
    }
    QVariantMap positions = common->getCommonData(CommonData::SCENES_POSITION).toMap();
    // Stored as "latitude;longitude" in degrees with three decimals: 59.93863 and 30.31413 become
    // "59.939;30.314". QString::number uses a decimal point in any locale.
    positions.insert(scene, QString::number(position.latitude(), 'f', 3) + ";" +
                                QString::number(position.longitude(), 'f', 3));
    common->setCommonData(CommonData::SCENES_POSITION, positions);
}

}  // namespace korvel::ecs::gui
