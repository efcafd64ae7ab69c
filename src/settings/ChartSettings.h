#pragma once
// Chart display settings ("chart.json"). Loaded by the chart window once its scenes exist;
// every change is pushed at once to the chart scenes "main" and "overview". Also keeps the
// display presets: named snapshots of the main scene's display mode and display groups.
#include <map>
#include <set>
#include <vector>

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include "settings/SettingsStore.h"

class ISDKScene;
struct DisplayGroup;

namespace korvel::ecs::settings {

class ChartSettings : public QObject, public SettingsFile
{
    Q_OBJECT
public:
    enum E_ChartSettings {
        SHALLOW_CONTOUR,
        SAFETY_CONTOUR,
        DEEP_CONTOUR,
        SAFETY_DEPTH,
        SAFETY_DEPTH_INITIALIZED,
        COLOR_MODE,
        SYMBOL_SIZE,
        PORTRAYAL_STYLE,
        SYMBOLIZED_BOUNDARIES,
        PAPER_CHART_SYMBOLS,
        DANGER_SYMBOL,
        SCAMIN,
        SCAMAX,
        FULL_LIGHT_LINES,
        CHART_OBJECTS_CURRENT_PRESET,
        CHART_OBJECTS_VIEW_TYPE,
        CHART_OBJECTS_START_VIEWING_DATE,
        CHART_OBJECTS_END_VIEWING_DATE,
        CHART_OBJECTS_VIEWING_DATE,
        SHALLOW_PATTERN,
        LAT_LON_GRID,
        EVENTS,
        DONT_USE_AIO_HATCHES,
        NATIONAL_LANGUAGE,
        DANGER_IN_SHALLOW_WATERS,
        SAFE_HAZARDS_SHOWN,
        SAFE_DEPTHS_SHOWN,
        USE_PERIODIC_ATTRIBUTES,
        HIGHLIGHT_DATE_DEPENDENT_OBJECTS,
        OWNSHIP_PAST_TRACK,
        OWNSHIP_PAST_TRACK_LENGTH,
        OWNSHIP_PAST_TRACK_TIME_LABELS,
        OWNSHIP_PAST_TRACK_TIME_LABELS_STEP,
        OWNSHIP_VELOCITY_VECTOR_OVER_GROUND,
        OWNSHIP_VELOCITY_VECTOR_TROUGH_WATER,
        OWNSHIP_VELOCITY_VECTOR_LENGTH,
        OWNSHIP_VELOCITY_VECTOR_TIME_MARK_STEP,
        OWNSHIP_PATH_PREDICTOR,
        OWNSHIP_TRUE_SCALE_OUTLINE,
        OWNSHIP_HDG_LINE,
        OWNSHIP_AUX_HDG_LINE,
        AIS_TRUE_SCALE_OUTLINE,
        AIS_MMSI_LABEL,
        AIS_PATH_PREDICTOR,
        AIS_DATA_LABEL,
        AIS_PAST_TRACK,
        AIS_PAST_TRACK_LENGTH,
        AIS_PAST_TRACK_INTERVAL,
        AIS_VELOCITY_VECTOR_OVER_GROUND,
        AIS_RELATIVE_VECTOR,
        AIS_VELOCITY_VECTOR_LENGTH,
        AIS_VELOCITY_VECTOR_TIME_MARK_STEP,
        AIS_FILTER_ENABLED,
        AIS_FILTER_VISIBILITY_BY_RANGE,
        AIS_FILTER_VISIBLE_RADIUS,
        AIS_SHOW_ACTIVATION_MARK,
        AIS_SHOW_DANGER_MARK,
        AIS_SHOW_SLEEPING_TARGETS,
        AIS_SHOW_ACTIVATED_TARGETS,
        AIS_SHOW_BASE_STATION,
        AIS_SHOW_SAR_AIR,
        AIS_SHOW_SART,
        AIS_SHOW_REAL_ATONS,
        AIS_SHOW_VIRT_ATONS,
        AIS_SHOW_SYNTHETIC_TARGETS,
        AIS_SHOW_A_CLASS_TARGETS,
        AIS_SHOW_B_CLASS_TARGETS,
        AIS_SHOW_ASM,
        AIS_SHOW_ASM_TidalWindow,
        AIS_SHOW_ASM_WaterLevel,
        AIS_SHOW_ASM_Current,
        AIS_SHOW_ASM_Wind,
        AIS_SHOW_ASM_SeaState,
        AIS_SHOW_ASM_Weather,
        AIS_SHOW_ASM_AirGap,
        AIS_SHOW_ASM_AreaNotice,
        AIS_SHOW_ASM_BerthingData,
        AIS_SHOW_ASM_Routing,
        AIS_SHOW_ASM_SignalStation,
        ARPA_PAST_TRACK,
        ARPA_PAST_TRACK_INTERVAL,
        ARPA_PAST_TRACK_LENGTH,
        ARPA_VELOCITY_VECTOR_OVER_GROUND,
        ARPA_RELATIVE_VECTOR,
        ARPA_VELOCITY_VECTOR_LENGTH,
        ARPA_VELOCITY_VECTOR_TIME_MARK_STEP,
        ARPA_ASSOCIATED_AS_AIS,
        FIX_CHART_SCALE,
        LENGTH
    };
    Q_ENUM(E_ChartSettings)

    // `sharedDataDirectory` holds the system display presets.
    ChartSettings(const QString& directory = QString(), const QString& sharedDataDirectory = QString(),
                  QObject* parent = nullptr);

    // The type and limits of a stored value, as the pages apply them (SettingRules).
    Q_INVOKABLE QVariantMap limits(int key) const { return m_store.limits(key); }
    // The officer took the value in force as it is (a member of it, when named): a refusal of it
    // no longer stands.
    Q_INVOKABLE bool confirm(int key, const QStringList& members = {})
    {
        return confirmPath(QStringList{keyName(keysOf<E_ChartSettings>(), key)} + members);
    }

    Q_INVOKABLE QVariant getSetting(E_ChartSettings key);
    Q_INVOKABLE void setSetting(E_ChartSettings key, const QVariant& value, bool save);
    Q_INVOKABLE void setSetting(E_ChartSettings key, const QVariant& value);

    bool loadSettings();

    QString userPresetsDirectory() const { return m_userPresetsDir; }
    QString systemPresetsDirectory() const { return m_systemPresetsDir; }

    // Preset names in ascending order; the three presets that cannot be saved over.
    QStringList getChartObjectsPresetsList() const;
    QStringList getStdPresetsList() const;
    // Switches one display group on "main" (and on "overview" for the overview groups).
    bool setDisplayGroupVisibility(const QString& name, bool visible) const;

    // Empty, path separators, any dot: refused, since the name becomes a file name.
    static bool isValidPresetName(const QString& name);
    // A delivered preset's name, or one that would read as it.
    bool isStandardPresetName(const QString& name) const;

signals:
    void settingChanged(E_ChartSettings key, const QVariant& value);
    void presetsListChanged();

public slots:
    bool saveChartObjectsPreset(const QString& name, const QJsonDocument& document);
    bool readChartObjectsPreset(const QString& name, QJsonDocument& document);
    bool removeChartObjectsPreset(const QString& name);
    bool readChartObjectsPresets();
    bool savePreset(const QString& name);
    bool loadPreset(const QString& name);

private:
    void onChartSettingChanged(E_ChartSettings key, const QVariant& value);
    void setPPToScenes(const std::vector<ISDKScene*>& scenes, unsigned id, const QVariant& value);
    void setDateDependentObjectsDate();
    unsigned processAsmLayersVisibility();
    void loadHardSettings();

    void displayGroupToJson(QJsonObject& out, const DisplayGroup& group) const;
    // Visibility of each display group of the scenes, as a preset load finds them and changes them:
    // the load switches only groups whose visibility changes.
    struct GroupStates
    {
        QHash<QString, bool> main;
        QHash<QString, bool> overview;
    };
    static QHash<QString, bool> groupStates(ISDKScene* scene);
    bool loadDisplayGroups(ISDKScene* main, ISDKScene* overview, const QString& name, const QJsonObject& group,
                           GroupStates& states) const;
    // The overview (may be null) follows the overview groups only.
    bool setGroupVisible(ISDKScene* main, ISDKScene* overview, const QString& name, bool visible) const;

    const std::map<unsigned, unsigned> m_portrayalParameters;
    const std::set<unsigned> m_overviewKeys;
    QString m_userPresetsDir;
    QString m_systemPresetsDir;
    QMap<QString, QVariant> m_presets;  // name -> file path
    const QStringList m_stdPresets;
    const QStringList m_overviewGroups;
};

}  // namespace korvel::ecs::settings

// Short ways to the core's chart settings, for code that holds none. Main thread only; each logs
// what is missing and gives nothing.
QVariant getChartSetting(korvel::ecs::settings::ChartSettings::E_ChartSettings key);
// Stores and saves the value; listeners get settingChanged.
void setChartSetting(korvel::ecs::settings::ChartSettings::E_ChartSettings key, const QVariant& value);
