/*
 * Keeps own ship's particulars as values keyed by E_VesselSettings, on top of the m_store that
 * comes with SettingsFile. Reads go straight to the store; writes go through the three-argument
 * setSetting, which stores, emits settingChanged and then saves if asked. loadSettings feeds the
 * file's values through the same signal, so listeners connected beforehand hear loaded values too.
 */
#include "settings/VesselSettings.h"

#include <QThread>

#include "settings/SettingsQml.h"

namespace korvel::ecs::settings {

namespace {
const StoreTexts kVesselTexts{"Vessel Settings not found. Creating from resources.",
                              0,
                              "Default vessel settings created",
                              0,
                              "Cannot create default vessel settings",
                              "Failed to open file to load vessel Settings",
                              "Failed to open file to load default vessel settings",
                              "Failed to open file to save vessel Settings",
                              "Failed to save vessel Settings",
                              "Vessel settings saved",
                              "vessel current file path: "};
}  // namespace

VesselSettings::VesselSettings(const QString& directory, QObject* parent)
    : QObject(parent), SettingsFile(directory, "vessel.json", "~/tamrix/config/modules/application-ecs/vessel.json",
                                    ":/Varuvo/defaults_settings/vessel.json", kVesselTexts, &vesselRules())
{
    registerSettingsType<VesselSettings, VesselSettings::E_VesselSettings>("VesselSettings", "E_VesselSettings");
}

QVariant VesselSettings::getSetting(E_VesselSettings key)
{
    // The flag is true only on the thread this object lives in; a call from another thread passes
    // false.
    return m_store.value(keyName(key), QThread::currentThread() == thread());
}

// The range test relies on enum order: VESSEL_CCRP_A to VESSEL_DRAUGHT_MAX must stay contiguous.
// The nested call passes VESSEL_IS_INITIALIZED, which lies outside that range, so it recurses once
// at most. It passes save as false because the outer call's save, when requested, comes after both
// writes.
void VesselSettings::setSetting(E_VesselSettings key, const QVariant& value, bool save)
{
    // Entering a dimension counts as setting the vessel up.
    if (key >= VESSEL_CCRP_A && key <= VESSEL_DRAUGHT_MAX && !getSetting(VESSEL_IS_INITIALIZED).toBool())
        setSetting(VESSEL_IS_INITIALIZED, true, false);
    m_store.setValue(keyName(key), value);
    emit settingChanged(key, value);
    if (save)
        saveSettings();
}

void VesselSettings::setSetting(E_VesselSettings key, const QVariant& value)
{
    setSetting(key, value, true);
}

bool VesselSettings::loadSettings()
{
    QVariantMap file;
    m_store.readFile(file);
    m_store.loadKeys(
        keysOf<E_VesselSettings>(), LENGTH, file, SettingsStore::LoadMode::Announce,
        [this](int key, const QVariant& value) { emit settingChanged(static_cast<E_VesselSettings>(key), value); });
    // Tested after loadKeys, so a save it calls for is made once, not per key.
    if (m_store.needsSave())
        saveSettings();
    return true;
}

}  // namespace korvel::ecs::settings
