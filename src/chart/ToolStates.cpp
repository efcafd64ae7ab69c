#include "chart/ToolStates.h"

namespace korvel::ecs::gui {

RouteState::RouteState(QObject* parent) : ViewingState(StateType::Route, QStringLiteral("cursor_cross.png"), parent) {}

ZoomToolState::ZoomToolState(QObject* parent)
    : ViewingState(StateType::ZoomTool, QStringLiteral("cursor_zoom.png"), parent)
{
}

ObjectInspectorState::ObjectInspectorState(QObject* parent)
    : ViewingState(StateType::ObjectInspector, QStringLiteral("cursor_frame.png"), parent)
{
}

UserMarkerState::UserMarkerState(QObject* parent)
    : ViewingState(StateType::UserMarker, QStringLiteral("cursor_marker.png"), parent)
{
}

EditGeometryState::EditGeometryState(QObject* parent)
    : ViewingState(StateType::EditGeometry, QStringLiteral("cursor_cross.png"), parent)
{
}

LOPState::LOPState(QObject* parent) : ViewingState(StateType::LOP, QStringLiteral("cursor_frame.png"), parent) {}

ManualUpdateSelectState::ManualUpdateSelectState(QObject* parent)
    : ViewingState(StateType::ManualUpdateSelect, QStringLiteral("cursor_frame.png"), parent)
{
}

ARPAState::ARPAState(QObject* parent) : ViewingState(StateType::ARPA, QStringLiteral("cursor_arpa_add.png"), parent) {}

}  // namespace korvel::ecs::gui
