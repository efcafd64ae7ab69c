#pragma once
#include <vector>

#include <QObject>

#include "chart/StateType.h"

class IScene;
class QHoverEvent;
class QMouseEvent;
class QTouchEvent;
class QWheelEvent;

namespace korvel::ecs::gui {

class IState;
class TolvekWindow;

// Owns one object of every chart tool state, passes the scenes' input to the current one and
// remembers the previous one so that a tool can be left again. GUI thread only.
class StateMachine : public QObject
{
    Q_OBJECT
public:
    // The parent is the chart window.
    explicit StateMachine(QObject* parent = nullptr);

    // Installs the input callbacks on every scene item of the window, creates the states and
    // makes the viewing state current.
    bool initialize();
    IState* createState(StateType type);
    bool activateState(StateType type);
    bool deactivateState();
    StateType getCurrentStateType() const;
    TolvekWindow* getWindow() const;

    void onMouseEvent(IScene* scene, QMouseEvent* event);
    void onWheelEvent(IScene* scene, QWheelEvent* event);
    void onTouchEvent(IScene* scene, QTouchEvent* event);
    void onHoverEvent(IScene* scene, QHoverEvent* event);

signals:
    void stateChanged(korvel::ecs::gui::StateType state);

private:
    std::vector<IState*> m_states;
    IState* m_currentState = nullptr;
    IState* m_previousState = nullptr;
};

}  // namespace korvel::ecs::gui
