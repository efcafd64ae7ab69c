/*
 * Keeps the grounding check's settings in a store, announces changes through settingChanged and
 * writes the file. Loading reads the file, fills the store key by key, saves if the store asks for
 * it and then works out two summary flags from ranges of filter switches. The flags are not
 * stored: they follow from the switches, and their setters change the flag and emit its signal
 * without touching the switches.
 */
#include "settings/GroundingCheckSettings.h"

#include <QThread>

#include "settings/SettingsQml.h"

namespace korvel::ecs::settings {

namespace {
const StoreTexts kGroundingCheckTexts{"Alerts Settings not found. Creating from resources.",
                                      0,
                                      "Default alerts settings created",
                                      0,
                                      "Cannot create default alerts settings",
                                      "Failed to open file to load alerts Settings",
                                      "Failed to open file to load default alerts settings",
                                      "Failed to open file to save alerts Settings",
                                      "Failed to save alerts Settings",
                                      "Alerts settings saved",
                                      "grounding check settings current file path: "};
}  // namespace

GroundingCheckSettings::GroundingCheckSettings(const QString& directory, QObject* parent)
    : QObject(parent),
      SettingsFile(directory, "groundingCheck.json", "~/tamrix/config/modules/application-ecs/groundingCheck.json",
                   ":/Varuvo/defaults_settings/groundingCheck.json", kGroundingCheckTexts, &groundingCheckRules())
{
    registerSettingsType<GroundingCheckSettings, GroundingCheckSettings::E_GroundingCheckSettings>(
        "GroundingCheckSettings", "E_GroundingCheckSettings");
}

QVariant GroundingCheckSettings::getSetting(E_GroundingCheckSettings key)
{
    return m_store.value(keyName(key), QThread::currentThread() == thread());
}

void GroundingCheckSettings::setSetting(E_GroundingCheckSettings key, const QVariant& value, bool save)
{
    // The store is changed before the signal, so a slot that reads the setting back gets the new
    // value; the file is written last, after directly connected slots have run.
    m_store.setValue(keyName(key), value);
    emit settingChanged(key, value);
    if (save)
        saveSettings();
}

void GroundingCheckSettings::setSetting(E_GroundingCheckSettings key, const QVariant& value)
{
    setSetting(key, value, true);
}

bool GroundingCheckSettings::loadSettings()
{
    QVariantMap file;
    m_store.readFile(file);
    m_store.loadKeys(keysOf<E_GroundingCheckSettings>(), LENGTH, file, SettingsStore::LoadMode::Announce,
                     [this](int key, const QVariant& value) {
                         emit settingChanged(static_cast<E_GroundingCheckSettings>(key), value);
                     });
    if (m_store.needsSave())
        saveSettings();
    // Must come last: the flags are read from the store, which holds the loaded values only after
    // loadKeys().
    calcSpecialAndUserAreasChecked();
    return true;
}

void GroundingCheckSettings::setSpecalAreasFullCheck(bool value)
{
    if (m_specialAreasFullCheck == value)
        return;
    m_specialAreasFullCheck = value;
    emit specalAreasFullCheckChanged(value);
}

void GroundingCheckSettings::setUserAreaFullCheck(bool value)
{
    if (m_userAreaFullCheck == value)
        return;
    m_userAreaFullCheck = value;
    emit userAreaFullCheckChanged(value);
}

bool GroundingCheckSettings::allOn(int first, int last)
{
    // Both ends count. Reading stops at the first switch that is off, and an empty range would
    // give true.
    for (int key = first; key <= last; ++key) {
        if (!getSetting(static_cast<E_GroundingCheckSettings>(key)).toBool())
            return false;
    }
    return true;
}

void GroundingCheckSettings::calcSpecialAndUserAreasChecked()
{
    // The group switches themselves (13, 27) do not count.
    const bool special = allOn(FILTER_ANCHORAGE_AREA, FILTER_TRAFFIC_SEPARATION_ZONE);
    // Twelve switches, 14 to 25, make the first flag and four, 28 to 31, the second; one switch
    // that is off clears its flag. setSetting() does not run this slot itself.
    const bool user = allOn(FILTER_INFORMATION_AREAS, FILTER_MISCELLANEOUS);
    setSpecalAreasFullCheck(special);
    setUserAreaFullCheck(user);
}

}  // namespace korvel::ecs::settings
