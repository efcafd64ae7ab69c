/*
 * Keeps the chart display settings in a file-backed store and drives the engine's scenes from
 * them. Changes and loaded values alike go out as settingChanged, and the object listens to its
 * own signal: one handler turns a key into calls on the main scene and, for some keys, on the
 * overview. Loading runs in a fixed order, first the stored values, then the current display
 * preset, then the values no setting may override. A scene that does not exist is skipped, and the
 * setting is stored all the same.
 */
#include "settings/ChartSettings.h"

#include <QDate>
#include <QThread>

#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "core/utils/SystemPaths.h"
#include "sdk/ILayer.h"
#include "sdk/IScene.h"
#include "sdk/ISDKScene.h"
#include "sdk/PortrayalParameterScene.h"
#include "settings/ChartInternal.h"
#include "settings/SettingsQml.h"

namespace korvel::ecs::settings {

namespace chart {

// A null item passes through the cast as null, as does an item that is no scene, so callers may
// hand over the result of a failed lookup.
ISDKScene* sdkSceneOf(QObject* item)
{
    // The scene interface is a second base of the item.
    auto* scene = dynamic_cast<IScene*>(item);
    return scene ? scene->sdkScene() : nullptr;
}

ISDKScene* scene(const QString& name)
{
    return lookup::sdkScene(name, lookup::quiet);
}

}  // namespace chart

namespace {

const StoreTexts kChartTexts{"Chart settings not found. Creating from resources.",
                             0,
                             "Default chart settings created",
                             0,
                             "Cannot create default chart settings",
                             "Failed to open file to load chart settings",
                             "Failed to open file to load chart settings",
                             "Failed to open file to save chart Settings",
                             "Failed to save chart Settings",
                             "Chart settings saved",
                             "chart current file path: ",
                             false,
                             __FILE__};

const QString kMain = QStringLiteral("main");
const QString kOverview = QStringLiteral("overview");
// Dates are stored as text in this form: 5 March 2024 is "05.03.2024".
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
// Adding and removing the notice must use the same key, or it could not be withdrawn.
const QString kFixScaleKey = QStringLiteral("fixScale");

using CS = ChartSettings;

// The keys whose value goes unchanged to one engine parameter. Keys that feed several parameters
// or need a computed value are handled in the switch of onChartSettingChanged, which returns
// before this table is consulted. A new one-to-one setting needs a row here, and an entry in
// m_overviewKeys if the overview is to follow it.
std::map<unsigned, unsigned> portrayalTable()
{
    return {
        {CS::SHALLOW_CONTOUR, PP_ShallowContour},
        {CS::SAFETY_CONTOUR, PP_SafetyContour},
        {CS::DEEP_CONTOUR, PP_DeepContour},
        {CS::SAFETY_DEPTH, PP_SafetyDepth},
        {CS::COLOR_MODE, PP_ColorMode},
        {CS::SYMBOL_SIZE, PP_SymbolSize},
        {CS::SYMBOLIZED_BOUNDARIES, PP_SymbolizedBoundaries},
        {CS::PAPER_CHART_SYMBOLS, PP_PaperChartSymbols},
        {CS::DANGER_SYMBOL, PP_DangerSymbols},
        {CS::SCAMIN, PP_ScaminFilter},
        {CS::FULL_LIGHT_LINES, PP_FullLightLines},
        {CS::SHALLOW_PATTERN, PP_ShallowPattern},
        {CS::LAT_LON_GRID, PP_LatLonGrid},
        {CS::DONT_USE_AIO_HATCHES, PP_HideAioHatches},
        {CS::NATIONAL_LANGUAGE, PP_UseNationalAttributes},
        {CS::DANGER_IN_SHALLOW_WATERS, PP_DangerInShallowWaters},
        {CS::SAFE_HAZARDS_SHOWN, PP_SafeHazardsShown},
        {CS::SAFE_DEPTHS_SHOWN, PP_SafeDepthsShown},
        {CS::USE_PERIODIC_ATTRIBUTES, PP_UsePeriodicAttributes},
        {CS::HIGHLIGHT_DATE_DEPENDENT_OBJECTS, PP_HighlightDateDependentObjects},
        {CS::OWNSHIP_PAST_TRACK, PP_OwnShipPastTrack},
        {CS::OWNSHIP_PAST_TRACK_LENGTH, PP_OwnShipPastTrackLength},
        {CS::OWNSHIP_PAST_TRACK_TIME_LABELS, PP_OwnShipTrackTimeLabels},
        {CS::OWNSHIP_PAST_TRACK_TIME_LABELS_STEP, PP_OwnShipTrackTimeLabelStep},
        {CS::OWNSHIP_VELOCITY_VECTOR_OVER_GROUND, PP_OwnShipVectorOverGround},
        {CS::OWNSHIP_VELOCITY_VECTOR_TROUGH_WATER, PP_OwnShipVectorThroughWater},
        {CS::OWNSHIP_PATH_PREDICTOR, PP_OwnShipPathPredictor},
        {CS::OWNSHIP_TRUE_SCALE_OUTLINE, PP_OwnShipTrueScaleOutline},
        {CS::OWNSHIP_HDG_LINE, PP_OwnShipHeadingLine},
        {CS::OWNSHIP_AUX_HDG_LINE, PP_OwnShipAuxHeadingLine},
        {CS::AIS_TRUE_SCALE_OUTLINE, PP_AisTrueScaleOutline},
        {CS::AIS_MMSI_LABEL, PP_AisMmsiLabel},
        {CS::AIS_PATH_PREDICTOR, PP_AisPathPredictor},
        {CS::AIS_DATA_LABEL, PP_AisDataLabel},
        {CS::AIS_PAST_TRACK, PP_AisPastTrack},
        {CS::AIS_PAST_TRACK_LENGTH, PP_AisPastTrackLength},
        {CS::AIS_PAST_TRACK_INTERVAL, PP_AisPastTrackInterval},
        {CS::AIS_VELOCITY_VECTOR_OVER_GROUND, PP_AisVectorOverGround},
        {CS::AIS_RELATIVE_VECTOR, PP_AisRelativeVector},
        {CS::AIS_FILTER_ENABLED, PP_AisFilterEnabled},
        {CS::AIS_FILTER_VISIBILITY_BY_RANGE, PP_AisFilterByRange},
        {CS::AIS_FILTER_VISIBLE_RADIUS, PP_AisFilterRange},
        {CS::AIS_SHOW_ACTIVATION_MARK, PP_AisActivationMark},
        {CS::AIS_SHOW_DANGER_MARK, PP_AisDangerMark},
        {CS::AIS_SHOW_SLEEPING_TARGETS, PP_AisSleepingTargets},
        {CS::AIS_SHOW_BASE_STATION, PP_AisBaseStations},
        {CS::AIS_SHOW_SAR_AIR, PP_AisSarAircraft},
        {CS::AIS_SHOW_SART, PP_AisSart},
        {CS::AIS_SHOW_REAL_ATONS, PP_AisRealAtons},
        {CS::AIS_SHOW_VIRT_ATONS, PP_AisVirtualAtons},
        {CS::AIS_SHOW_SYNTHETIC_TARGETS, PP_AisSyntheticTargets},
        {CS::AIS_SHOW_A_CLASS_TARGETS, PP_AisClassATargets},
        {CS::AIS_SHOW_B_CLASS_TARGETS, PP_AisClassBTargets},
        {CS::ARPA_PAST_TRACK, PP_ArpaPastTrack},
        {CS::ARPA_PAST_TRACK_INTERVAL, PP_ArpaPastTrackInterval},
        {CS::ARPA_PAST_TRACK_LENGTH, PP_ArpaPastTrackLength},
        {CS::ARPA_VELOCITY_VECTOR_OVER_GROUND, PP_ArpaVectorOverGround},
        {CS::ARPA_RELATIVE_VECTOR, PP_ArpaRelativeVector},
        {CS::ARPA_ASSOCIATED_AS_AIS, PP_ArpaAssociatedAsAis},
    };
}

}  // namespace

// The two directories are joined differently: `directory` must end in a slash because "presets/"
// is appended directly, while the shared data directory gets its slash here. An empty argument
// selects the default place in both cases.
ChartSettings::ChartSettings(const QString& directory, const QString& sharedDataDirectory, QObject* parent)
    : QObject(parent), SettingsFile(directory, "chart.json", "~/tamrix/config/modules/application-ecs/chart.json",
                                    ":/common/defaults_settings/chart.json", kChartTexts, &chartRules()),
      m_portrayalParameters(portrayalTable()),
      m_overviewKeys{SHALLOW_CONTOUR,       DEEP_CONTOUR,        COLOR_MODE, SYMBOL_SIZE,
                     SYMBOLIZED_BOUNDARIES, PAPER_CHART_SYMBOLS, SCAMIN},
      m_userPresetsDir(directory.isEmpty() ? QString("~/tamrix/config/modules/application-ecs/presets/")
                                           : directory + "presets/"),
      m_systemPresetsDir(sharedDataDirectory.isEmpty() ? SystemPaths::current().systemPresetsDir
                                                       : sharedDataDirectory + "/" + "presets/"),
      m_stdPresets{"Base", "Standard", "Full"}, m_overviewGroups{"viewing_group.33010", "texts.11", "texts.23",
                                                                 "texts.50"}
{
    // Direct: the engine has the value before setSetting or the load step returns.
    connect(this, &ChartSettings::settingChanged, this, &ChartSettings::onChartSettingChanged, Qt::DirectConnection);
    registerSettingsType<ChartSettings, ChartSettings::E_ChartSettings>("ChartSettings", "E_ChartSettings");
}

// The store is also told whether the caller runs on this object's own thread.
QVariant ChartSettings::getSetting(E_ChartSettings key)
{
    return m_store.value(keyName(key), QThread::currentThread() == thread());
}

// Stores first, announces second, writes the file last. The handlers for dates and AIS messages
// read the store again instead of using the announced value, so announcing first would make them
// work with the old one. With `save` false the change stays in memory until a later save.
void ChartSettings::setSetting(E_ChartSettings key, const QVariant& value, bool save)
{
    // Setting either safety value also marks the pair as initialized. The inner call ends there,
    // since its key is neither of the two, and it leaves the saving to the outer call so that the
    // file is written once.
    if (key == SAFETY_CONTOUR || key == SAFETY_DEPTH)
        setSetting(SAFETY_DEPTH_INITIALIZED, true, false);
    m_store.setValue(keyName(key), value);
    emit settingChanged(key, value);
    if (save)
        saveSettings();
}

void ChartSettings::setSetting(E_ChartSettings key, const QVariant& value)
{
    setSetting(key, value, true);
}

// The steps build on one another: values, preset list, preset, fixed values. Preset trouble does
// not show in the result, which is true in every case.
bool ChartSettings::loadSettings()
{
    QVariantMap file;
    m_store.readFile(file);
    // Announced values pass through settingChanged, so they reach the engine by the same handler
    // as a change made by the user.
    m_store.loadKeys(
        keysOf<E_ChartSettings>(), LENGTH, file, SettingsStore::LoadMode::Announce,
        [this](int key, const QVariant& value) { emit settingChanged(static_cast<E_ChartSettings>(key), value); });
    if (m_store.needsSave())
        saveSettings();

    // Has to come before loadPreset, which finds a preset's file through the list built here.
    readChartObjectsPresets();
    // When the fallback succeeds, "Standard" is also stored as the current preset, because
    // loadPreset saves the name it has loaded. If it fails as well, the groups stay as the engine
    // has them.
    if (!loadPreset(getSetting(CHART_OBJECTS_CURRENT_PRESET).toString()))
        loadPreset(QStringLiteral("Standard"));
    // Last, because the announced settings above also write some of these parameters and would
    // otherwise win.
    loadHardSettings();
    return true;
}

// The switch deals with keys that need more than a plain copy, and those cases return. The rest go
// through the table of portrayal parameters. A key found in neither, such as
// CHART_OBJECTS_CURRENT_PRESET, is stored without an effect on the scenes.
void ChartSettings::onChartSettingChanged(E_ChartSettings key, const QVariant& value)
{
    switch (key) {
    case PORTRAYAL_STYLE:
        // The overview follows the style even without the main scene.
        if (ISDKScene* main = chart::scene(kMain))
            main->setSceneParameter(SP_PortrayalStyle, value);
        if (ISDKScene* overview = chart::scene(kOverview))
            overview->setSceneParameter(SP_PortrayalStyle, value);
        return;
    case CHART_OBJECTS_VIEW_TYPE:
    case CHART_OBJECTS_START_VIEWING_DATE:
    case CHART_OBJECTS_END_VIEWING_DATE:
    // Which of the dates counts depends on the view type, so a change of any of the four works out
    // both ends again from the store.
    case CHART_OBJECTS_VIEWING_DATE: setDateDependentObjectsDate(); return;
    case EVENTS:
        if (ISDKScene* main = chart::scene(kMain)) {
            // The scene may have no such layer; the setting then has no visible effect.
            if (ILayer* layer = main->getLayer(ISDKScene::kEventMarksLayer))
                layer->setVisible(value.toBool());
        }
        return;
    case OWNSHIP_VELOCITY_VECTOR_LENGTH:
        // Own ship, AIS and ARPA vectors share one length.
        if (ISDKScene* main = chart::scene(kMain)) {
            main->setPortrayalParameter(PP_OwnShipVectorLength, value);
            main->setPortrayalParameter(PP_AisVectorLength, value);
            main->setPortrayalParameter(PP_ArpaVectorLength, value);
        }
        return;
    case OWNSHIP_VELOCITY_VECTOR_TIME_MARK_STEP:
        // One step for own ship, AIS and ARPA, like the vector length above.
        if (ISDKScene* main = chart::scene(kMain)) {
            main->setPortrayalParameter(PP_OwnShipVectorTimeMarks, value);
            main->setPortrayalParameter(PP_AisVectorTimeMarks, value);
            main->setPortrayalParameter(PP_ArpaVectorTimeMarks, value);
        }
        return;
    case AIS_SHOW_ASM:
    case AIS_SHOW_ASM_TidalWindow:
    case AIS_SHOW_ASM_WaterLevel:
    case AIS_SHOW_ASM_Current:
    case AIS_SHOW_ASM_Wind:
    case AIS_SHOW_ASM_SeaState:
    case AIS_SHOW_ASM_Weather:
    case AIS_SHOW_ASM_AirGap:
    case AIS_SHOW_ASM_AreaNotice:
    case AIS_SHOW_ASM_BerthingData:
    case AIS_SHOW_ASM_Routing:
    case AIS_SHOW_ASM_SignalStation:
        // The engine takes the message kinds as one number, so a change of a single flag means
        // computing and sending the whole mask.
        if (ISDKScene* main = chart::scene(kMain))
            setPPToScenes({main}, PP_AisAsmMask, processAsmLayersVisibility());
        return;
    case FIX_CHART_SCALE: {
        const double denominator = value.toDouble();
        ISDKScene* main = chart::scene(kMain);
        // The engine comes first: when it refuses the scale, the notice is left alone and does not
        // report a fix that is not in force.
        if (!main || !main->setSceneParameter(SP_FixedScale, denominator))
            return;
        IMessageSink* messages = lookup::messages();
        if (!messages)
            return;
        // Zero stands for no fixed scale and withdraws the notice. A value of 25000 gives a text
        // ending in "Scale: 1:25000". Text that is no number converts to zero as well.
        if (denominator == 0.0)
            messages->removePermanentMessage(kFixScaleKey);
        else
            messages->addPermanentMessage(kFixScaleKey, tr("Chart scale fix is enabled. Scale: 1:") +
                                                            QString::number(denominator, 'g', 6));
        return;
    }
    default: break;
    }

    // Reached by keys without a case of their own; the value is passed on just as it was
    // announced.
    const auto parameter = m_portrayalParameters.find(key);
    if (parameter == m_portrayalParameters.end())
        return;
    // Without the main scene the overview is not served either.
    ISDKScene* main = chart::scene(kMain);
    if (!main)
        return;
    setPPToScenes({main}, parameter->second, value);
    // The overview follows a small set of keys: DEEP_CONTOUR goes to both scenes, SAFETY_CONTOUR
    // to the main one alone.
    if (m_overviewKeys.count(key)) {
        if (ISDKScene* overview = chart::scene(kOverview))
            setPPToScenes({overview}, parameter->second, value);
    }
}

// Null entries are skipped, and the engine's answer is not passed back.
void ChartSettings::setPPToScenes(const std::vector<ISDKScene*>& scenes, unsigned id, const QVariant& value)
{
    for (ISDKScene* scene : scenes) {
        if (scene)
            scene->setPortrayalParameter(static_cast<int>(id), value);
    }
}

// Sends the engine a start and an end for date-dependent objects. View type 0 sends 0 for both, 1
// sends one date twice, and other values send the stored start and end. Both parameters are
// written in each case, so no end of an earlier choice is left behind.
void ChartSettings::setDateDependentObjectsDate()
{
    ISDKScene* main = chart::scene(kMain);
    if (!main)
        return;
    const QVariant viewType = getSetting(CHART_OBJECTS_VIEW_TYPE);
    if (viewType == QVariant(0)) {
        setPPToScenes({main}, PP_DateDependentStart, 0);
        setPPToScenes({main}, PP_DateDependentEnd, 0);
    } else if (viewType == QVariant(1)) {
        const QDate date = QDate::fromString(getSetting(CHART_OBJECTS_VIEWING_DATE).toString(), kDateFormat);
        // The same day at both ends makes a range of one day: a viewing date of "05.03.2024" sends
        // 5 March 2024 as start and as end.
        setPPToScenes({main}, PP_DateDependentStart, date);
        setPPToScenes({main}, PP_DateDependentEnd, date);
    } else {
        // An unparsable text gives an invalid date, which the engine receives as it is.
        setPPToScenes({main}, PP_DateDependentStart,
                      QDate::fromString(getSetting(CHART_OBJECTS_START_VIEWING_DATE).toString(), kDateFormat));
        setPPToScenes({main}, PP_DateDependentEnd,
                      QDate::fromString(getSetting(CHART_OBJECTS_END_VIEWING_DATE).toString(), kDateFormat));
    }
}

// Combines the kinds of AIS messages that are switched on into one mask. With just wind and
// weather on, the result is AIS_ASM_Wind | AIS_ASM_Weather. A new kind needs a row here and a case
// in onChartSettingChanged, or switching it would not reach the engine.
unsigned ChartSettings::processAsmLayersVisibility()
{
    static const std::map<E_ChartSettings, AIS_ASMSubLayer> kinds{
        {AIS_SHOW_ASM_TidalWindow, AIS_ASM_TidalWindow},
        {AIS_SHOW_ASM_WaterLevel, AIS_ASM_WaterLevel},
        {AIS_SHOW_ASM_Current, AIS_ASM_Current},
        {AIS_SHOW_ASM_Wind, AIS_ASM_Wind},
        {AIS_SHOW_ASM_SeaState, AIS_ASM_SeaState},
        {AIS_SHOW_ASM_Weather, AIS_ASM_Weather},
        {AIS_SHOW_ASM_AirGap, AIS_ASM_AirGap},
        {AIS_SHOW_ASM_AreaNotice, AIS_ASM_AreaNotice},
        {AIS_SHOW_ASM_BerthingData, AIS_ASM_BerthingData},
        {AIS_SHOW_ASM_Routing, AIS_ASM_Routing},
        {AIS_SHOW_ASM_SignalStation, AIS_ASM_SignalStation},
    };
    // The main switch hides the lot without touching the single flags, so the earlier selection
    // returns when it is switched on again.
    if (!getSetting(AIS_SHOW_ASM).toBool())
        return 0;
    unsigned mask = 0;
    for (const auto& [key, layer] : kinds) {
        if (getSetting(key).toBool())
            mask |= layer;
    }
    return mask;
}

// Writes to the engine and not to the store, so the saved settings keep their values. It holds
// until the next change: setting OWNSHIP_PAST_TRACK_TIME_LABELS afterwards sends the chosen value
// again through the table.
void ChartSettings::loadHardSettings()
{
    ISDKScene* overview = chart::scene(kOverview);
    if (ISDKScene* main = chart::scene(kMain)) {
        // No setting controls these four.
        setPPToScenes({main}, PP_Fixed1066, true);
        setPPToScenes({main}, PP_Fixed1057, true);
        setPPToScenes({main}, PP_Fixed1009, 0);
        setPPToScenes({main}, PP_Fixed1062, true);
        // Track time labels are forced on after every load, whatever the setting holds.
        setPPToScenes({main}, PP_OwnShipTrackTimeLabels, true);
    }
    // Handled apart from the main scene, so the overview gets its values even when that is
    // missing. Its display mode is fixed here because loadPreset sets the preset's mode on the
    // main scene alone.
    if (overview) {
        setPPToScenes({overview}, PP_OwnShipPastTrack, false);
        overview->setSceneParameter(SP_DisplayMode, 1);
    }
}

}  // namespace korvel::ecs::settings
