#pragma once
// AIS and ARPA target settings ("targets.json"); every change also reaches the chart
// engine's AIS and ARPA managers.
#include <QObject>
#include <QVariant>

#include "settings/SettingsStore.h"

namespace korvel::ecs::settings {

class TargetsSettings : public QObject, public SettingsFile
{
    Q_OBJECT
public:
    enum E_TargetsSettings {
        AIS_SHOW,
        AIS_DONT_CALCULATE_CPA_TCPA,
        AIS_CPA,
        AIS_TCPA,
        AIS_CPA_TCPA_ALERT,
        AIS_AUTOACTIVATION,
        AIS_AUTOACTIVATION_RADIUS,
        AIS_DANGER_ALERT,
        AIS_DANGER_RADIUS,
        AIS_LOST_TARGET_ALERT,
        AIS_LOST_TARGET_RADIUS,
        AIS_REAL_ATON_PURPOSE_SHOW,
        AIS_MAX_CAPACITY_AIS,
        AIS_MAX_CAPACITY_AIS_SYNTH,
        AIS_MAX_CAPACITY_ASM,
        AIS_ATON_ALERT,
        AIS_SART_ALERT,
        AIS_ATON_SART_ALERT_DISTANCE,
        ARPA_Show,
        ARPA_TargetsAssociationEnabled,
        LENGTH
    };
    Q_ENUM(E_TargetsSettings)

    explicit TargetsSettings(const QString& directory = QString(), QObject* parent = nullptr);

    // The type and limits of a stored value, as the pages apply them (SettingRules).
    Q_INVOKABLE QVariantMap limits(int key) const { return m_store.limits(key); }
    // The officer took the value in force as it is (a member of it, when named): a refusal of it
    // no longer stands.
    Q_INVOKABLE bool confirm(int key, const QStringList& members = {})
    {
        return confirmPath(QStringList{keyName(keysOf<E_TargetsSettings>(), key)} + members);
    }

    // Never inserts a missing key.
    Q_INVOKABLE QVariant getSetting(E_TargetsSettings key) const;
    // Store, save, then announce: the file holds the value before anyone hears of it.
    Q_INVOKABLE void setSetting(E_TargetsSettings key, const QVariant& value, bool save);
    Q_INVOKABLE void setSetting(E_TargetsSettings key, const QVariant& value);

    bool loadSettings();

signals:
    void settingChanged(E_TargetsSettings key, const QVariant& value);

private slots:
    void onTargetsSettingChanged(E_TargetsSettings key, const QVariant& value);
};

}  // namespace korvel::ecs::settings
