#pragma once
// What the view models reach through the application core; each returns null/empty when the
// core or the object is missing.
#include <functional>
#include <memory>

#include "core/App.h"
#include "core/Log.h"
#include "sensors/Sensors.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui::links {

inline settings::Settings* settingsAggregator()
{
    App* app = App::GetInstance();
    return app ? app->GetSettings() : nullptr;
}

inline settings::EcsSettings* ecsSettings()
{
    auto* s = settingsAggregator();
    return s ? s->ecsSettings() : nullptr;
}

inline std::shared_ptr<korvel::bam::IAlertsManager> alertsManager()
{
    App* app = App::GetInstance();
    return app ? app->getAlertsManager() : nullptr;
}

inline std::shared_ptr<korvel::sensors::ISensorManager> sensorManager()
{
    App* app = App::GetInstance();
    return app ? app->getSensorManager() : nullptr;
}

// Applies the current value of one application setting and every later change of it, for as
// long as `owner` lives. False (and a log line) without the application settings.
inline bool followEcsSetting(QObject* owner, settings::EcsSettings::E_EcsSettings key,
                             std::function<void(const QVariant&)> apply)
{
    auto* ecs = ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings is nullptr";
        return false;
    }
    apply(ecs->getSetting(key));
    QObject::connect(ecs, &settings::EcsSettings::settingChanged, owner,
                     [key, apply](settings::EcsSettings::E_EcsSettings changed, const QVariant& value) {
                         if (changed == key)
                             apply(value);
                     });
    return true;
}

// Connects every sensor datum the core takes in to `slot` of `owner`. False (and a log line)
// without the sensors component.
template<class Owner, class Slot>
bool followSensorData(Owner* owner, Slot slot)
{
    App* app = App::GetInstance();
    auto* sensors = app ? app->GetSensors() : nullptr;
    if (!sensors) {
        LOG_E << "sensors is nullptr";
        return false;
    }
    QObject::connect(sensors, &sensorsProc::Sensors::sensorDataReceived, owner, slot);
    return true;
}

}  // namespace korvel::ecs::gui::links
