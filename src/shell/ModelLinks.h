#pragma once
// What the view models reach through the application core; each returns null/empty when the
// core or the object is missing.
#include <memory>

#include "core/App.h"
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

}  // namespace korvel::ecs::gui::links
