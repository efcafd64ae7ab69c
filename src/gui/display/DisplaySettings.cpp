#include "gui/display/DisplaySettings.h"

#include "core/App.h"

namespace korvel::ecs::gui::display {

settings::Settings* appSettings()
{
    App* app = App::GetInstance();
    return app ? app->GetSettings() : nullptr;
}

}  // namespace korvel::ecs::gui::display
