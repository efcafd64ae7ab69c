#pragma once
// Where the display services find the settings: the application core's aggregator unless a
// test hands in its own.
#include <functional>

namespace korvel::ecs::settings {
class Settings;
}

namespace korvel::ecs::gui::display {

using SettingsSource = std::function<settings::Settings*()>;

// The core's settings aggregator, or null when there is no core or it has none yet.
settings::Settings* appSettings();

}  // namespace korvel::ecs::gui::display
