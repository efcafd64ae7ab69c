#pragma once
// Application preferences ("ecs.json"): units, palette, language, layout, water level.
#include <QObject>
#include <QVariant>

#include "settings/SettingsStore.h"

namespace korvel::ecs::settings {

class EcsSettings : public QObject, public SettingsFile
{
    Q_OBJECT
public:
    enum E_EcsSettings {
        UNITS_DISTANCE,
        UNITS_SMALL_DISTANCE,
        UNITS_HORIZONTAL_MEASUREMENTS,
        UNITS_VERTICAL_MEASUREMENTS,
        UNITS_HEIGHT,
        UNITS_DEPTH,
        UNITS_VESSEL_SPEED,
        UNITS_COURSE_SPEED,
        UNITS_WIND_SPEED,
        UNITS_TIME_ZONE,
        UNITS_DAYLIGHT_SAVING_TIME,
        UNITS_USE_CORRECTION_FROM_GPS,
        UNITS_SYSTEM_TIME_CORRECTION,
        UNITS_DATE_FORMAT,
        SYSTEM_USING_CODE,
        SYSTEM_DISPLAY_PALETTE,
        SYSTEM_SOUND,
        SYSTEM_VIRTUALKBD,
        SYSTEM_IS_TOUCH_SCREEN,
        SYSTEM_DISPLAY_BRIGHT_DAY,
        SYSTEM_DISPLAY_BRIGHT_DUSK,
        SYSTEM_DISPLAY_BRIGHT_NIGHT,
        EVENT_MARKS_SAVE_SCREENSHOT,
        OVERVIEW_WIDGET_WIDTH,
        LEFT_WIDGET_WIDTH,
        SYSTEM_DISPLAY_TOOLTIPS,
        SYSTEM_LANGUAGE,
        MOB_ACTIVE,
        MOB_LAT,
        MOB_LON,
        NAV_WIDGET_DATA_ORDER_AND_VISIBLE,
        SYNC_TIME_IF_5_SEC_DIFF,
        SHOW_LICENSE_ON_START,
        USER_CHART_OBJECTS_VISIBLE,
        INDICATION_LOCATION,
        RUVANTA_TARGETS_SHOW,
        SYSTEM_INFO_CONTENT_OPACITY,
        SYSTEM_INFO_CONTENT_FONT_SIZE,
        SYSTEM_INFO_BACKGROUND_OPACITY,
        RADAR_MODE_CHART_VISIBLE,
        RADAR_MODE_SHOW_RANGES,
        RADAR_MODE_RANGE,
        APPLICATION_MODE,
        RADAR_OVERLAY_COLOR,
        CHART_ORIENTATION,
        MOTION_MODE,
        OWNSHIP_TRACKING_ENABLED,
        OVERVIEW_OWNSHIP_TRACKING_ENABLED,
        RESET_DISPLAY_EDGE_PERCENT,
        RESET_DISPLAY_HDG_STAB_DEVIATION,
        SET_FIXING_POSITION,
        FIXING_POSITION_X,
        FIXING_POSITION_Y,
        ODOMETER_TRASHHOLD,
        EXCEEDING_WATER_LEVEL,
        WATER_LEVEL_DURATION,
        WATER_LEVEL_IS_INITIALIZED,
        UKC_MANAGEMENT_ENABLED,
        ROUTE_ALERT_TIME_DEVIATION_ERROR,
        ROUTE_ALERT_TIME_TO_TURN,
        ROUTE_ALERT_TIME_TO_TURN_IS_WARNING,
        LENGTH
    };
    Q_ENUM(E_EcsSettings)

    explicit EcsSettings(const QString& directory = QString(), QObject* parent = nullptr);

    // The type and limits of a stored value, as the pages apply them (SettingRules).
    Q_INVOKABLE QVariantMap limits(int key) const { return m_store.limits(key); }
    // The officer took the value in force as it is (a member of it, when named): a refusal of it
    // no longer stands.
    Q_INVOKABLE bool confirm(int key, const QStringList& members = {})
    {
        return confirmPath(QStringList{keyName(keysOf<E_EcsSettings>(), key)} + members);
    }
    // The QML helper type "HelpMethods" (unit texts after these settings), registered once.
    static void registerQmlHelpers();

    Q_INVOKABLE QVariant getSetting(E_EcsSettings key);
    Q_INVOKABLE void setSetting(E_EcsSettings key, const QVariant& value, bool save);
    Q_INVOKABLE void setSetting(E_EcsSettings key, const QVariant& value);

    bool loadSettings();

signals:
    void settingChanged(E_EcsSettings key, const QVariant& value);

public slots:
    // Passes the language, the radar overlay colour and the user-object visibility on to
    // the chart engine.
    bool onEcsSettingChanged(unsigned key, const QVariant& value);
};

}  // namespace korvel::ecs::settings
