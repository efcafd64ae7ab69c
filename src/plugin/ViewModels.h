#pragma once
// The module's view models: the table of the GUI root's own models and the table of the
// application root's, each one row per model (see gui/ViewModelTable.h).
#include "gui/ViewModelTable.h"

namespace korvel::ecs::gui {

ViewModelTable baseViewModels();
ViewModelTable applicationViewModels();
// The QML types of the view models' folders, registered once.
void registerViewModelQmlTypes();

}  // namespace korvel::ecs::gui
