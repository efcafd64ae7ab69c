/*
 * Passes each tool's type and cursor picture to the viewing state's constructor, which does all
 * the setup.
 */
#include "chart/ToolStates.h"

namespace korvel::ecs::gui {

ZoomToolState::ZoomToolState(QObject* parent)
    : ViewingState(StateType::ZoomTool, QStringLiteral("cursor_zoom.png"), parent)
{
}

UserMarkerState::UserMarkerState(QObject* parent)
    : ViewingState(StateType::UserMarker, QStringLiteral("cursor_marker.png"), parent)
{
}

}  // namespace korvel::ecs::gui
