#include "settings/ChartSettings.h"

#include <QDate>
#include <QThread>

#include "core/App.h"
#include "gui/GuiBase.h"
#include "sdk/ILayer.h"
#include "sdk/IScene.h"
#include "sdk/ISDKScene.h"
#include "sdk/PortrayalParameterScene.h"
#include "settings/ChartInternal.h"
#include "settings/SettingsQml.h"

namespace korvel::ecs::settings {

namespace chart {

gui::GuiBase* guiRoot()
{
    App* app = App::GetInstance();
    return app ? app->GetGui() : nullptr;
}

QObject* sceneItem(gui::GuiBase* gui, const QString& name)
{
    return gui ? gui->getScene(name, kMainWindow) : nullptr;
}

ISDKScene* sdkSceneOf(QObject* item)
{
    // The scene interface is a second base of the item.
    auto* scene = dynamic_cast<IScene*>(item);
    return scene ? scene->sdkScene() : nullptr;
}

ISDKScene* scene(const QString& name)
{
    return sdkSceneOf(sceneItem(guiRoot(), name));
}

}  // namespace chart

namespace {

const StoreTexts kTexts{
    "Chart settings not found. Creating from resources.", 0,
    "Default chart settings created", 0,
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
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kFixScaleKey = QStringLiteral("fixScale");


using CS = ChartSettings;

std::map<unsigned, unsigned> portrayalTable()
{
    return {
        {CS::SHALLOW_CONTOUR, 0}, {CS::SAFETY_CONTOUR, 2}, {CS::DEEP_CONTOUR, 1},
        {CS::SAFETY_DEPTH, 3}, {CS::COLOR_MODE, 7}, {CS::SYMBOL_SIZE, 9},
        {CS::SYMBOLIZED_BOUNDARIES, 6}, {CS::PAPER_CHART_SYMBOLS, 5}, {CS::DANGER_SYMBOL, 31},
        {CS::SCAMIN, 16}, {CS::FULL_LIGHT_LINES, 13}, {CS::SHALLOW_PATTERN, 4},
        {CS::LAT_LON_GRID, 18}, {CS::DONT_USE_AIO_HATCHES, 62}, {CS::NATIONAL_LANGUAGE, 48},
        {CS::DANGER_IN_SHALLOW_WATERS, 10}, {CS::SAFE_HAZARDS_SHOWN, 34},
        {CS::SAFE_DEPTHS_SHOWN, 35}, {CS::USE_PERIODIC_ATTRIBUTES, 15},
        {CS::HIGHLIGHT_DATE_DEPENDENT_OBJECTS, 47}, {CS::OWNSHIP_PAST_TRACK, 1006},
        {CS::OWNSHIP_PAST_TRACK_LENGTH, 1010}, {CS::OWNSHIP_PAST_TRACK_TIME_LABELS, 1007},
        {CS::OWNSHIP_PAST_TRACK_TIME_LABELS_STEP, 1008},
        {CS::OWNSHIP_VELOCITY_VECTOR_OVER_GROUND, 1001},
        {CS::OWNSHIP_VELOCITY_VECTOR_TROUGH_WATER, 1002}, {CS::OWNSHIP_PATH_PREDICTOR, 1005},
        {CS::OWNSHIP_TRUE_SCALE_OUTLINE, 1000}, {CS::OWNSHIP_HDG_LINE, 1033},
        {CS::OWNSHIP_AUX_HDG_LINE, 1068}, {CS::AIS_TRUE_SCALE_OUTLINE, 3003},
        {CS::AIS_MMSI_LABEL, 3014}, {CS::AIS_PATH_PREDICTOR, 3010}, {CS::AIS_DATA_LABEL, 3015},
        {CS::AIS_PAST_TRACK, 3011}, {CS::AIS_PAST_TRACK_LENGTH, 3013},
        {CS::AIS_PAST_TRACK_INTERVAL, 3012}, {CS::AIS_VELOCITY_VECTOR_OVER_GROUND, 3006},
        {CS::AIS_RELATIVE_VECTOR, 3036}, {CS::AIS_FILTER_ENABLED, 3034},
        {CS::AIS_FILTER_VISIBILITY_BY_RANGE, 3030}, {CS::AIS_FILTER_VISIBLE_RADIUS, 3031},
        {CS::AIS_SHOW_ACTIVATION_MARK, 3001}, {CS::AIS_SHOW_DANGER_MARK, 3002},
        {CS::AIS_SHOW_SLEEPING_TARGETS, 3022}, {CS::AIS_SHOW_BASE_STATION, 3016},
        {CS::AIS_SHOW_SAR_AIR, 3017}, {CS::AIS_SHOW_SART, 3018}, {CS::AIS_SHOW_REAL_ATONS, 3019},
        {CS::AIS_SHOW_VIRT_ATONS, 3020}, {CS::AIS_SHOW_SYNTHETIC_TARGETS, 3039},
        {CS::AIS_SHOW_A_CLASS_TARGETS, 3024}, {CS::AIS_SHOW_B_CLASS_TARGETS, 3025},
        {CS::ARPA_PAST_TRACK, 2004}, {CS::ARPA_PAST_TRACK_INTERVAL, 2005},
        {CS::ARPA_PAST_TRACK_LENGTH, 2006}, {CS::ARPA_VELOCITY_VECTOR_OVER_GROUND, 2000},
        {CS::ARPA_RELATIVE_VECTOR, 2012}, {CS::ARPA_ASSOCIATED_AS_AIS, 2007},
    };
}

// Portrayal parameter ids used outside the table.
constexpr int PP_OwnShipVectorLength = 1003;
constexpr int PP_AisVectorLength = 3007;
constexpr int PP_ArpaVectorLength = 2001;
constexpr int PP_OwnShipVectorTimeMarks = 1004;
constexpr int PP_AisVectorTimeMarks = 3009;
constexpr int PP_ArpaVectorTimeMarks = 2003;
constexpr unsigned PP_AisAsmMask = 3038;
constexpr unsigned PP_DateDependentStart = 22;
constexpr unsigned PP_DateDependentEnd = 23;
constexpr unsigned PP_OwnShipTrackTimeLabels = 1007;
constexpr unsigned PP_OwnShipPastTrack = 1006;

void showPermanentMessage(QObject* gui, const QString& key, const QString& text)
{
    // Reached by name: the message area is the GUI root's business.
    if (gui->metaObject()->indexOfMethod("addPermanentMessage(QString,QString)") < 0) {
        KLOG(3) << "gui cannot show permanent messages: " << text;
        return;
    }
    QMetaObject::invokeMethod(gui, "addPermanentMessage", Qt::DirectConnection, Q_ARG(QString, key),
                              Q_ARG(QString, text));
}

void removePermanentMessage(QObject* gui, const QString& key)
{
    if (gui->metaObject()->indexOfMethod("removePermanentMessage(QString)") < 0) {
        KLOG(3) << "gui cannot show permanent messages";
        return;
    }
    QMetaObject::invokeMethod(gui, "removePermanentMessage", Qt::DirectConnection, Q_ARG(QString, key));
}

}  // namespace

ChartSettings::ChartSettings(const QString& directory, const QString& sharedDataDirectory, QObject* parent)
    : QObject(parent)
    , SettingsFile(directory, "chart.json", "~/tamrix/config/modules/application-ecs/chart.json",
                   ":/common/defaults_settings/chart.json", kTexts)
    , m_portrayalParameters(portrayalTable())
    , m_overviewKeys{SHALLOW_CONTOUR, DEEP_CONTOUR, COLOR_MODE, SYMBOL_SIZE, SYMBOLIZED_BOUNDARIES,
                     PAPER_CHART_SYMBOLS, SCAMIN}
    , m_userPresetsDir(directory.isEmpty() ? QString("~/tamrix/config/modules/application-ecs/presets/")
                                           : directory + "presets/")
    , m_systemPresetsDir(sharedDataDirectory.isEmpty() ? QString("/opt/korvel/tamrix/share/presets/")
                                                       : sharedDataDirectory + "/" + "presets/")
    , m_stdPresets{"Base", "Standard", "Full"}
    , m_overviewGroups{"viewing_group.33010", "texts.11", "texts.23", "texts.50"}
{
    // Direct: the engine has the value before setSetting or the load step returns.
    connect(this, &ChartSettings::settingChanged, this, &ChartSettings::onChartSettingChanged,
            Qt::DirectConnection);
    registerSettingsType<ChartSettings, ChartSettings::E_ChartSettings>("ChartSettings", "E_ChartSettings");
}

QVariant ChartSettings::getSetting(E_ChartSettings key)
{
    return m_store.value(keyName(key), QThread::currentThread() == thread());
}

void ChartSettings::setSetting(E_ChartSettings key, const QVariant& value, bool save)
{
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

bool ChartSettings::loadSettings()
{
    QVariantMap file;
    if (!m_store.readFile(file))
        return false;
    m_store.loadKeys(keysOf<E_ChartSettings>(), LENGTH, file, SettingsStore::LoadMode::Announce,
                     [this](int key, const QVariant& value) {
                         emit settingChanged(static_cast<E_ChartSettings>(key), value);
                     });
    if (m_store.hasRestored())
        saveSettings();

    readChartObjectsPresets();
    if (!loadPreset(getSetting(CHART_OBJECTS_CURRENT_PRESET).toString()))
        loadPreset(QStringLiteral("Standard"));
    loadHardSettings();
    return true;
}

void ChartSettings::onChartSettingChanged(E_ChartSettings key, const QVariant& value)
{
    switch (key) {
    case PORTRAYAL_STYLE:
        // The overview follows the style even without the main scene.
        if (ISDKScene* main = chart::scene(kMain))
            main->setSceneParameter(ISDKScene::kPortrayalStyle, value);
        if (ISDKScene* overview = chart::scene(kOverview))
            overview->setSceneParameter(ISDKScene::kPortrayalStyle, value);
        return;
    case CHART_OBJECTS_VIEW_TYPE:
    case CHART_OBJECTS_START_VIEWING_DATE:
    case CHART_OBJECTS_END_VIEWING_DATE:
    case CHART_OBJECTS_VIEWING_DATE:
        setDateDependentObjectsDate();
        return;
    case EVENTS:
        if (ISDKScene* main = chart::scene(kMain)) {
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
        if (ISDKScene* main = chart::scene(kMain))
            setPPToScenes({main}, PP_AisAsmMask, processAsmLayersVisibility());
        return;
    case FIX_CHART_SCALE: {
        const double denominator = value.toDouble();
        ISDKScene* main = chart::scene(kMain);
        if (!main || !main->setSceneParameter(ISDKScene::kFixedScale, denominator))
            return;
        gui::GuiBase* gui = chart::guiRoot();
        if (!gui)
            return;
        if (denominator == 0.0)
            removePermanentMessage(gui, kFixScaleKey);
        else
            showPermanentMessage(gui, kFixScaleKey,
                                 tr("Chart scale fix is enabled. Scale: 1:") +
                                     QString::number(denominator, 'g', 6));
        return;
    }
    default:
        break;
    }

    const auto parameter = m_portrayalParameters.find(key);
    if (parameter == m_portrayalParameters.end())
        return;
    // Without the main scene the overview is not served either.
    ISDKScene* main = chart::scene(kMain);
    if (!main)
        return;
    setPPToScenes({main}, parameter->second, value);
    if (m_overviewKeys.count(key)) {
        if (ISDKScene* overview = chart::scene(kOverview))
            setPPToScenes({overview}, parameter->second, value);
    }
}

void ChartSettings::setPPToScenes(const std::vector<ISDKScene*>& scenes, unsigned id, const QVariant& value)
{
    for (ISDKScene* scene : scenes) {
        if (scene)
            scene->setPortrayalParameter(static_cast<int>(id), value);
    }
}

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

unsigned ChartSettings::processAsmLayersVisibility()
{
    static const std::map<E_ChartSettings, AIS_ASMSubLayer> kinds{
        {AIS_SHOW_ASM_TidalWindow, AIS_ASM_TidalWindow}, {AIS_SHOW_ASM_WaterLevel, AIS_ASM_WaterLevel},
        {AIS_SHOW_ASM_Current, AIS_ASM_Current},         {AIS_SHOW_ASM_Wind, AIS_ASM_Wind},
        {AIS_SHOW_ASM_SeaState, AIS_ASM_SeaState},       {AIS_SHOW_ASM_Weather, AIS_ASM_Weather},
        {AIS_SHOW_ASM_AirGap, AIS_ASM_AirGap},           {AIS_SHOW_ASM_AreaNotice, AIS_ASM_AreaNotice},
        {AIS_SHOW_ASM_BerthingData, AIS_ASM_BerthingData}, {AIS_SHOW_ASM_Routing, AIS_ASM_Routing},
        {AIS_SHOW_ASM_SignalStation, AIS_ASM_SignalStation},
    };
    if (!getSetting(AIS_SHOW_ASM).toBool())
        return 0;
    unsigned mask = 0;
    for (const auto& [key, layer] : kinds) {
        if (getSetting(key).toBool())
            mask |= layer;
    }
    return mask;
}

void ChartSettings::loadHardSettings()
{
    ISDKScene* overview = chart::scene(kOverview);
    if (ISDKScene* main = chart::scene(kMain)) {
        // No setting controls these four.
        setPPToScenes({main}, 1066, true);
        setPPToScenes({main}, 1057, true);
        setPPToScenes({main}, 1009, 0);
        setPPToScenes({main}, 1062, true);
        // Track time labels are forced on after every load, whatever the setting holds.
        setPPToScenes({main}, PP_OwnShipTrackTimeLabels, true);
    }
    if (overview) {
        setPPToScenes({overview}, PP_OwnShipPastTrack, false);
        overview->setSceneParameter(ISDKScene::kDisplayMode, 1);
    }
}

}  // namespace korvel::ecs::settings
