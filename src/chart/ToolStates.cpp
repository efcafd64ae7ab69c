#include "chart/ToolStates.h"

namespace korvel::ecs::gui {

RouteState::RouteState(QObject* parent) : ViewingState(StateType::Route, QStringLiteral("cursor_cross.png"), parent) {}

FixingPositionState::FixingPositionState(QObject* parent)
    : ViewingState(StateType::FixingPosition, QStringLiteral("cursor_fix_pos.png"), parent)
{
}

ERBLState::ERBLState(QObject* parent) : ViewingState(StateType::ERBL, QStringLiteral("cursor_measure.png"), parent) {}

ZoomToolState::ZoomToolState(QObject* parent)
    : ViewingState(StateType::ZoomTool, QStringLiteral("cursor_zoom.png"), parent)
{
}

ObjectInspectorState::ObjectInspectorState(QObject* parent)
    : ViewingState(StateType::ObjectInspector, QStringLiteral("cursor_frame.png"), parent)
{
}

LoupeState::LoupeState(QObject* parent) : ViewingState(StateType::Loupe, QStringLiteral("cursor_lens.png"), parent) {}

UserMarkerState::UserMarkerState(QObject* parent)
    : ViewingState(StateType::UserMarker, QStringLiteral("cursor_marker.png"), parent)
{
}

LensState::LensState(QObject* parent) : ViewingState(StateType::Lens, QStringLiteral("cursor_zoom.png"), parent) {}

POIState::POIState(QObject* parent) : ViewingState(StateType::POI, QStringLiteral("cursor_geo.png"), parent) {}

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
