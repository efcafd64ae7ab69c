/*
 * Asks the core for the settings aggregator, passing lookup::quiet.
 */
#include "gui/display/DisplaySettings.h"

#include "core/Lookup.h"

namespace korvel::ecs::gui::display {

settings::Settings* appSettings()
{
    return lookup::settings(lookup::quiet);
}

}  // namespace korvel::ecs::gui::display
