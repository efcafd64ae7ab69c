/*
 * Keeps the VDR image settings and the station's name and location in a store and its file.
 * Setting the station name has a follow-up: its number picks the start shift of the VDR images,
 * which goes through setSetting() again. Loading completes a name without a number and announces
 * it, but does not derive the shift anew.
 */
#include "settings/SensorSettings.h"

#include <QThread>

#include "core/Log.h"
#include "settings/EngineLink.h"
#include "settings/SettingsQml.h"

namespace korvel::ecs::settings {

namespace {
const StoreTexts kSensorTexts{"Sensor Settings not found. Creating from resources.",
                              0,
                              "Default sensor settings created",
                              0,
                              "Cannot create default sensor settings",
                              "Failed to open file to load sensor Settings",
                              "Failed to open file to load default sensor settings",
                              "Failed to open file to save sensor Settings",
                              "Failed to save sensor Settings",
                              "sensor settings saved",
                              "Sensor current file path: "};
}  // namespace

SensorSettings::SensorSettings(const QString& directory, QObject* parent)
    : QObject(parent), SettingsFile(directory, "sensors.json", "~/pondrel/config/modules/application-ecs/sensors.json",
                                    ":/common/defaults_settings/sensors.json", kSensorTexts, &sensorRules())
{
    registerSettingsType<SensorSettings, SensorSettings::E_SensorSettings>("SensorSettings", "E_SensorSettings");
}

// The data server reads from its own thread; a read never inserts there.
QVariant SensorSettings::getSetting(E_SensorSettings key)
{
    return m_store.value(keyName(key), QThread::currentThread() == thread());
}

void SensorSettings::setSetting(E_SensorSettings key, const QVariant& value, bool save)
{
    m_store.setValue(keyName(key), value);
    emit settingChanged(key, value);
    if (save)
        saveSettings();
    // Runs after the name is stored and announced. The nested call sets VDR_START_SHIFT, so it
    // does not come back here, and it writes the file even when save is false for the name.
    if (key == DEVICE_NAME)
        loadDefaultSettingsForEcdis(value.toString());
}

void SensorSettings::setSetting(E_SensorSettings key, const QVariant& value)
{
    setSetting(key, value, true);
}

bool SensorSettings::loadSettings()
{
    QVariantMap file;
    m_store.readFile(file);
    m_store.loadKeys(
        keysOf<E_SensorSettings>(), LENGTH, file, SettingsStore::LoadMode::Announce,
        [this](int key, const QVariant& value) { emit settingChanged(static_cast<E_SensorSettings>(key), value); });
    // Read back from the store and not from the file map, so it is the value in force that is
    // completed, wherever it came from.
    QString name = m_store.value(keyName(DEVICE_NAME), true).toString();
    // Either branch saves once; the save in the first also covers what needsSave() would have
    // asked for.
    if (fixDeviceName(name)) {
        m_store.setValue(keyName(DEVICE_NAME), name);
        saveSettings();
        // The master/slave handler would otherwise keep the name without its number.
        emit settingChanged(DEVICE_NAME, name);
    } else if (m_store.needsSave()) {
        saveSettings();
    }
    return true;
}

bool SensorSettings::fixDeviceName(QString& name)
{
    if (name.contains('.'))
        return false;
    name.append(".1");
    return true;
}

void SensorSettings::loadDefaultSettingsForEcdis(const QString& deviceName)
{
    // "Bridge.2" splits into two parts and gives 12. "Bridge" has one part and "A.B.1" three, so
    // both end at the warning. "Bridge.3" returns quietly further down.
    const QStringList parts = deviceName.split('.');
    if (parts.size() != 2) {
        LOG_W << "loadDefaultSettingsForEcdis not executed";
        return;
    }
    unsigned shift = 0;
    if (parts[1] == "1")
        shift = 8;
    else if (parts[1] == "2")
        shift = 12;
    else
        return;
    // Without the sensor manager the stored shift keeps its value.
    if (!engine::sensorManagerPresent()) {
        LOG_E << "sensor manager is nullptr";
        return;
    }
    setSetting(VDR_START_SHIFT, shift, true);
}

}  // namespace korvel::ecs::settings
