#include "gui/Gui.h"

namespace korvel::ecs::gui {

Gui::Gui(QObject* parent) : GuiBase(parent) {}

bool Gui::initialize(QQmlApplicationEngine* engine)
{
    return GuiBase::initialize(engine);
}

void Gui::postInitialize()
{
    GuiBase::postInitialize();
}

bool Gui::initializeWindow(QQmlApplicationEngine* engine)
{
    // No main window document yet: the module runs headless until the window is built.
    return engine != nullptr;
}

}  // namespace korvel::ecs::gui
