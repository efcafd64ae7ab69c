#pragma once
// VDR image settings and this station's device name and location ("sensors.json"). The
// data server reads them from another thread, so every map access is locked.
#include <QObject>
#include <QVariant>

#include "settings/SettingsStore.h"

namespace korvel::ecs::settings {

class SensorSettings : public QObject, public SettingsFile
{
    Q_OBJECT
public:
    enum E_SensorSettings {
        VDR_IMAGE_FORMAT,
        VDR_SFI,
        VDR_ACTIVE_INTERVAL,
        VDR_START_SHIFT,
        DEVICE_NAME,
        LOCATION,
        LENGTH
    };
    Q_ENUM(E_SensorSettings)

    explicit SensorSettings(const QString& directory = QString(), QObject* parent = nullptr);

    // The type and limits of a stored value, as the pages apply them (SettingRules).
    Q_INVOKABLE QVariantMap limits(int key) const { return m_store.limits(key); }
    Q_INVOKABLE bool confirm(int key) { return confirmPath({keyName(keysOf<E_SensorSettings>(), key)}); }

    Q_INVOKABLE QVariant getSetting(E_SensorSettings key);
    Q_INVOKABLE void setSetting(E_SensorSettings key, const QVariant& value, bool save);
    Q_INVOKABLE void setSetting(E_SensorSettings key, const QVariant& value);

    bool loadSettings();
    Q_INVOKABLE void saveSettings() { SettingsFile::saveSettings(); }

    // Appends ".1" to a name without a dot.
    static bool fixDeviceName(QString& name);
    // Station 1 starts its VDR images 8 s into the interval, station 2 at 12 s.
    void loadDefaultSettingsForEcdis(const QString& deviceName);

signals:
    void settingChanged(E_SensorSettings key, const QVariant& value);
};

}  // namespace korvel::ecs::settings
