#pragma once
// The chart tool states as far as the state machine needs them: each knows its type and its
// cursor and otherwise behaves like the viewing state until its own tool is built.
#include "chart/ViewingState.h"

namespace korvel::ecs::gui {

class RouteState : public ViewingState
{
    Q_OBJECT
public:
    explicit RouteState(QObject* parent = nullptr);
};

class FixingPositionState : public ViewingState
{
    Q_OBJECT
public:
    explicit FixingPositionState(QObject* parent = nullptr);
};

class ERBLState : public ViewingState
{
    Q_OBJECT
public:
    explicit ERBLState(QObject* parent = nullptr);
};

class ZoomToolState : public ViewingState
{
    Q_OBJECT
public:
    explicit ZoomToolState(QObject* parent = nullptr);
};

class ObjectInspectorState : public ViewingState
{
    Q_OBJECT
public:
    explicit ObjectInspectorState(QObject* parent = nullptr);
};

class LoupeState : public ViewingState
{
    Q_OBJECT
public:
    explicit LoupeState(QObject* parent = nullptr);
};

class UserMarkerState : public ViewingState
{
    Q_OBJECT
public:
    explicit UserMarkerState(QObject* parent = nullptr);
};

class LensState : public ViewingState
{
    Q_OBJECT
public:
    explicit LensState(QObject* parent = nullptr);
};

class POIState : public ViewingState
{
    Q_OBJECT
public:
    explicit POIState(QObject* parent = nullptr);
};

class EditGeometryState : public ViewingState
{
    Q_OBJECT
public:
    explicit EditGeometryState(QObject* parent = nullptr);
};

class LOPState : public ViewingState
{
    Q_OBJECT
public:
    explicit LOPState(QObject* parent = nullptr);
};

class ManualUpdateSelectState : public ViewingState
{
    Q_OBJECT
public:
    explicit ManualUpdateSelectState(QObject* parent = nullptr);
};

class ARPAState : public ViewingState
{
    Q_OBJECT
public:
    explicit ARPAState(QObject* parent = nullptr);
};

}  // namespace korvel::ecs::gui
