#pragma once
// Own ship's particulars ("vessel.json").
#include <QObject>
#include <QVariant>

#include "settings/SettingsStore.h"

namespace korvel::ecs::settings {

class VesselSettings : public QObject, public SettingsFile
{
    Q_OBJECT
public:
    enum E_VesselSettings {
        TURN_RADIUS,
        ECONOMIC_SPEED,
        DEVIATION_STBD,
        DEVIATION_PORT,
        MAX_DRIFT_ANGLE,
        BARGE_IS_EXIST,
        BARGE_POSITION,
        VESSEL_CCRP_A,
        VESSEL_CCRP_B,
        VESSEL_CCRP_C,
        VESSEL_CCRP_D,
        VESSEL_HEIGHT_MAX,
        VESSEL_DRAUGHT_CURRENT,
        VESSEL_DRAUGHT_MAX,
        VESSEL_CLEARENCE,
        VESSEL_DRAUGHT_DESIGNED_WATERLINE,
        BARGE_LENGTH,
        BARGE_WIDTH,
        BARGE_HEIGHT_MAX,
        BARGE_DRAUGHT_CURRENT,
        BARGE_DRAUGHT_MAX,
        BARGE_CLEARENCE,
        BARGE_DRAUGHT_DESIGNED_WATERLINE,
        CALL_SIGN,
        SHIP_NAME,
        MMSI,
        IMO,
        PEOPLE_ON_BOARD,
        NAVIGATION_STATUS,
        SHIP_TYPE,
        ANCHOR_X,
        ANCHOR_Y,
        ANCHOR_WATCH_RADIUS,
        ANCHOR_WATCH_LAT,
        ANCHOR_WATCH_LON,
        ANCHOR_WATCH_ENABLED,
        VESSEL_IS_INITIALIZED,
        MANUAL_RMS,
        RMS_FROM_SENSOR,
        LENGTH
    };
    Q_ENUM(E_VesselSettings)

    explicit VesselSettings(const QString& directory = QString(), QObject* parent = nullptr);

    // The type and limits of a stored value, as the pages apply them (SettingRules).
    Q_INVOKABLE QVariantMap limits(int key) const { return m_store.limits(key); }
    // The officer took the value in force as it is (a member of it, when named): a refusal of it
    // no longer stands.
    Q_INVOKABLE bool confirm(int key, const QStringList& members = {})
    {
        return confirmPath(QStringList{keyName(keysOf<E_VesselSettings>(), key)} + members);
    }

    // Safe from a worker thread (the route editor's cross-track task): it then only copies.
    Q_INVOKABLE QVariant getSetting(E_VesselSettings key);
    Q_INVOKABLE void setSetting(E_VesselSettings key, const QVariant& value, bool save);
    Q_INVOKABLE void setSetting(E_VesselSettings key, const QVariant& value);

    bool loadSettings();

signals:
    void settingChanged(E_VesselSettings key, const QVariant& value);
};

}  // namespace korvel::ecs::settings
