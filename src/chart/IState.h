#pragma once
#include <QObject>
#include <QString>

#include "chart/StateType.h"

class IScene;
class QHoverEvent;
class QMouseEvent;
class QTouchEvent;
class QWheelEvent;

namespace korvel::ecs::gui {

// One chart interaction state; the state machine hands every scene input to the current one.
class IState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~IState() override = default;

    virtual bool initialize() = 0;
    virtual bool activate() = 0;
    virtual void deactivate() = 0;
    virtual StateType getStateType() const = 0;
    virtual QString getCursorFileName() const = 0;
    virtual void onWheelEvent(IScene* scene, QWheelEvent* event) = 0;
    virtual void onMouseEvent(IScene* scene, QMouseEvent* event) = 0;
    virtual void onHoverEvent(IScene* scene, QHoverEvent* event) = 0;
    virtual void onTouchEvent(IScene* scene, QTouchEvent* event) = 0;
};

}  // namespace korvel::ecs::gui
