#include "chart/ToolStates.h"

namespace korvel::ecs::gui {

RouteState::RouteState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::Route;
    m_cursorFile = QStringLiteral("cursor_cross.png");
}

FixingPositionState::FixingPositionState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::FixingPosition;
    m_cursorFile = QStringLiteral("cursor_fix_pos.png");
}

ERBLState::ERBLState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::ERBL;
    m_cursorFile = QStringLiteral("cursor_measure.png");
}

ZoomToolState::ZoomToolState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::ZoomTool;
    m_cursorFile = QStringLiteral("cursor_zoom.png");
}

ObjectInspectorState::ObjectInspectorState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::ObjectInspector;
    m_cursorFile = QStringLiteral("cursor_frame.png");
}

LoupeState::LoupeState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::Loupe;
    m_cursorFile = QStringLiteral("cursor_lens.png");
}

UserMarkerState::UserMarkerState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::UserMarker;
    m_cursorFile = QStringLiteral("cursor_marker.png");
}

LensState::LensState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::Lens;
    m_cursorFile = QStringLiteral("cursor_zoom.png");
}

POIState::POIState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::POI;
    m_cursorFile = QStringLiteral("cursor_geo.png");
}

EditGeometryState::EditGeometryState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::EditGeometry;
    m_cursorFile = QStringLiteral("cursor_cross.png");
}

LOPState::LOPState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::LOP;
    m_cursorFile = QStringLiteral("cursor_frame.png");
}

ManualUpdateSelectState::ManualUpdateSelectState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::ManualUpdateSelect;
    m_cursorFile = QStringLiteral("cursor_frame.png");
}

ARPAState::ARPAState(QObject* parent) : ViewingState(parent)
{
    m_type = StateType::ARPA;
    m_cursorFile = QStringLiteral("cursor_arpa_add.png");
}

}  // namespace korvel::ecs::gui
