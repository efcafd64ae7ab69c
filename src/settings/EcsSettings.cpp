#include "settings/EcsSettings.h"

#include <QThread>
#include <QUrl>

#include "core/Log.h"
#include "settings/EngineLink.h"
#include "settings/SettingsQml.h"

namespace korvel::ecs::settings {

namespace {
const StoreTexts kEcsTexts{"Application Settings not found. Copy from resources: ",
                           2,
                           "Ecs settings created from resources",
                           2,
                           "Cannot create ecs settings from resources",
                           "Failed to open file to load ecs Settings",
                           "Failed to open file to load default ecs settings",
                           "Failed to open file to save Ecs Settings",
                           "Failed to save Ecs Settings",
                           "Application settings saved",
                           "ecs current file path: ",
                           true};
}  // namespace

EcsSettings::EcsSettings(const QString& directory, QObject* parent)
    : QObject(parent),
      SettingsFile(directory, "ecs.json", "~/tamrix/config/modules/application-ecs/current_config/ecs.json",
                   ":/Varuvo/defaults_settings/ecs.json", kEcsTexts, &ecsRules())
{
    registerSettingsType<EcsSettings, EcsSettings::E_EcsSettings>("EcsSettings", "E_EcsSettings");
    registerQmlHelpers();
    connect(this, &EcsSettings::settingChanged, this,
            [this](E_EcsSettings key, const QVariant& value) { onEcsSettingChanged(key, value); });
}

void EcsSettings::registerQmlHelpers()
{
    static std::once_flag helpers;
    std::call_once(helpers, [] {
        qmlRegisterType(QUrl("qrc:/common/qml/Settings/Other/HelpMethods.qml"), "HelpMethods", 1, 0, "HelpMethods");
    });
}

QVariant EcsSettings::getSetting(E_EcsSettings key)
{
    return m_store.value(keyName(key), QThread::currentThread() == thread());
}

void EcsSettings::setSetting(E_EcsSettings key, const QVariant& value, bool save)
{
    if (key == EXCEEDING_WATER_LEVEL || key == WATER_LEVEL_DURATION)
        setSetting(WATER_LEVEL_IS_INITIALIZED, true, false);
    m_store.setValue(keyName(key), value);
    emit settingChanged(key, value);
    if (save)
        saveSettings();
}

void EcsSettings::setSetting(E_EcsSettings key, const QVariant& value)
{
    setSetting(key, value, true);
}

bool EcsSettings::loadSettings()
{
    QVariantMap file;
    m_store.readFile(file);
    m_store.loadKeys(
        keysOf<E_EcsSettings>(), LENGTH, file, SettingsStore::LoadMode::Announce,
        [this](int key, const QVariant& value) { emit settingChanged(static_cast<E_EcsSettings>(key), value); });
    if (m_store.needsSave())
        saveSettings();
    return true;
}

bool EcsSettings::onEcsSettingChanged(unsigned key, const QVariant& value)
{
    switch (key) {
    case SYSTEM_LANGUAGE: return engine::setLanguage(value.toString().toStdString());
    case RADAR_OVERLAY_COLOR: return engine::setRadarOverlayParameter(-1, 1028, value);
    case USER_CHART_OBJECTS_VISIBLE: engine::setUserObjectsVisible(value.toBool()); return true;
    default: return true;
    }
}

}  // namespace korvel::ecs::settings
