/*
 * Keeps the AIS and ARPA target options in a JSON-backed store and hands their values on to the
 * chart engine. Loading and setting both end in settingChanged, and a slot connected in the
 * constructor looks up the engine's property numbers for the key in two tables. Those tables are
 * indexed by the key enum, so its order and theirs must change together.
 */
#include "settings/TargetsSettings.h"

#include "settings/EngineLink.h"
#include "settings/SettingsQml.h"

namespace korvel::ecs::settings {

namespace {
const StoreTexts kTargetsTexts{"Targets Settings not found. Creating from resources.",
                               0,
                               "Default ais settings created",
                               0,
                               "Cannot create default ais settings",
                               "Failed to open file to load ais Settings",
                               "Failed to open file to load default ais settings",
                               "Failed to open file to save ais Settings",
                               "Failed to save ais Settings",
                               "Ais settings saved",
                               "ais current file path: "};

// Property numbers of the chart engine's AIS and ARPA managers by key; -1: not passed.
constexpr int kAisProperty[TargetsSettings::LENGTH] = {0,    2041, 2014, 2015, 2073, 2074, 2017, 2076, 2018, 2072,
                                                       2019, 2042, 2079, 2080, 2081, -1,   -1,   -1,   -1,   -1};
// AIS_CPA (key 2) is 2014 in both tables, while ARPA_Show (key 18) is -1 for AIS and 0 here. Zero
// is a real property number: a key added without its entries would get 0, not -1, because missing
// initializers are zero-filled.
constexpr int kArpaProperty[TargetsSettings::LENGTH] = {-1,   2041, 2014, 2015, 2073, -1, -1, -1, 2018, 2072,
                                                        2019, -1,   -1,   -1,   -1,   -1, -1, -1, 0,    2064};
}  // namespace

TargetsSettings::TargetsSettings(const QString& directory, QObject* parent)
    : QObject(parent), SettingsFile(directory, "targets.json", "~/pondrel/config/modules/application-ecs/targets.json",
                                    ":/Varuvo/defaults_settings/targets.json", kTargetsTexts, &targetsRules())
{
    registerSettingsType<TargetsSettings, TargetsSettings::E_TargetsSettings>("TargetsSettings", "E_TargetsSettings");
    // First receiver of every change: the engine hears of it before anyone else.
    connect(this, &TargetsSettings::settingChanged, this, &TargetsSettings::onTargetsSettingChanged);
}

QVariant TargetsSettings::getSetting(E_TargetsSettings key) const
{
    return m_store.value(keyName(key));
}

void TargetsSettings::setSetting(E_TargetsSettings key, const QVariant& value, bool save)
{
    m_store.setValue(keyName(key), value);
    // Without a save the value stands in memory until a later save writes the whole map. A failed
    // write does not hold back the signal below.
    if (save)
        saveSettings();
    // Emitted even when the value equals the old one, since nothing here compares them.
    emit settingChanged(key, value);
}

void TargetsSettings::setSetting(E_TargetsSettings key, const QVariant& value)
{
    setSetting(key, value, true);
}

bool TargetsSettings::loadSettings()
{
    QVariantMap file;
    m_store.readFile(file);
    m_store.loadKeys(
        keysOf<E_TargetsSettings>(), LENGTH, file, SettingsStore::LoadMode::Announce,
        [this](int key, const QVariant& value) { emit settingChanged(static_cast<E_TargetsSettings>(key), value); });
    // Asked only after loadKeys, because the answer concerns the last load; one write then covers
    // all defaults taken and values refused.
    if (m_store.needsSave())
        saveSettings();
    return true;
}

void TargetsSettings::onTargetsSettingChanged(E_TargetsSettings key, const QVariant& value)
{
    // LENGTH is itself an enumerator, and a cast integer can lie outside the enum, so the key is
    // checked before it indexes the tables.
    if (key < 0 || key >= LENGTH)
        return;
    engine::passTargetProperty(kAisProperty[key], kArpaProperty[key], value);
}

}  // namespace korvel::ecs::settings
