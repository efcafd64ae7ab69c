#pragma once
// The chart tool states as far as the state machine needs them: each knows its type and its
// cursor and otherwise behaves like the viewing state (each LATER tag below names its tool).
#include "chart/ViewingState.h"

namespace korvel::ecs::gui {

// LATER(zoom tool)
class ZoomToolState : public ViewingState
{
    Q_OBJECT
public:
    explicit ZoomToolState(QObject* parent = nullptr);
};

// LATER(user marker tool)
class UserMarkerState : public ViewingState
{
    Q_OBJECT
public:
    explicit UserMarkerState(QObject* parent = nullptr);
};

}  // namespace korvel::ecs::gui
