#pragma once
// The chart tool states as far as the state machine needs them: each knows its type and its
// cursor and otherwise behaves like the viewing state (each LATER tag below names its tool).
#include "chart/ViewingState.h"

namespace korvel::ecs::gui {

// LATER(route editing tool)
class RouteState : public ViewingState
{
    Q_OBJECT
public:
    explicit RouteState(QObject* parent = nullptr);
};

// LATER(zoom tool)
class ZoomToolState : public ViewingState
{
    Q_OBJECT
public:
    explicit ZoomToolState(QObject* parent = nullptr);
};

// LATER(object inspector tool)
class ObjectInspectorState : public ViewingState
{
    Q_OBJECT
public:
    explicit ObjectInspectorState(QObject* parent = nullptr);
};

// LATER(user marker tool)
class UserMarkerState : public ViewingState
{
    Q_OBJECT
public:
    explicit UserMarkerState(QObject* parent = nullptr);
};

// LATER(geometry editing tool)
class EditGeometryState : public ViewingState
{
    Q_OBJECT
public:
    explicit EditGeometryState(QObject* parent = nullptr);
};

// LATER(lines of position tool)
class LOPState : public ViewingState
{
    Q_OBJECT
public:
    explicit LOPState(QObject* parent = nullptr);
};

// LATER(manual-update selection tool)
class ManualUpdateSelectState : public ViewingState
{
    Q_OBJECT
public:
    explicit ManualUpdateSelectState(QObject* parent = nullptr);
};

// LATER(ARPA target tool)
class ARPAState : public ViewingState
{
    Q_OBJECT
public:
    explicit ARPAState(QObject* parent = nullptr);
};

}  // namespace korvel::ecs::gui
