#pragma once
// Shared by the two source files of the chart display settings.
#include <QString>

#include "core/Log.h"

class ISDKScene;
namespace korvel::ecs::gui {
class GuiBase;
}

namespace korvel::ecs::settings::chart {

inline constexpr unsigned kMainWindow = 0;

// The GUI root, or null.
gui::GuiBase* guiRoot();
// The scene item of that name in the main window, or null; logs nothing.
QObject* sceneItem(gui::GuiBase* gui, const QString& name);
// The engine scene behind the item, or null; logs nothing.
ISDKScene* sdkSceneOf(QObject* item);
// Both steps from the GUI root, quietly: a missing scene is skipped, not reported.
ISDKScene* scene(const QString& name);

}  // namespace korvel::ecs::settings::chart

