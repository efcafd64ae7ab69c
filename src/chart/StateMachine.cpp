/*
 * Creates the chart tools and sends mouse, wheel, touch and hover input from the window's scenes
 * to the one in use. The callbacks installed by initialize() end in the on...Event() methods,
 * which forward to m_currentState. activateState() and deactivateState() change that pointer, run
 * the old tool's deactivate() before the new one's activate(), and emit stateChanged last. Until
 * initialize() has run there are no tools: input is dropped and activateState() fails.
 */
#include "chart/StateMachine.h"

#include <new>

#include <QPointer>
#include <QQuickFramebufferObject>

#include "chart/ARPAState.h"
#include "chart/ERBLState.h"
#include "chart/EditGeometryState.h"
#include "chart/FixingPositionState.h"
#include "chart/IState.h"
#include "chart/LOPState.h"
#include "chart/LensState.h"
#include "chart/LoupeState.h"
#include "chart/ManualUpdateSelectState.h"
#include "chart/ObjectInspectorState.h"
#include "chart/POIState.h"
#include "chart/TolvekWindow.h"
#include "chart/RouteState.h"
#include "chart/UserMarkerState.h"
#include "chart/ZoomToolState.h"
#include "chart/ViewingState.h"
#include "core/Log.h"
#include "sdk/IScene.h"

namespace korvel::ecs::gui {

StateMachine::StateMachine(QObject* parent) : QObject(parent)
{
    // Registered once per process under the full name used in the signal's signature, so that
    // queued connections can carry the type.
    static const int registered = qRegisterMetaType<StateType>("korvel::ecs::gui::StateType");
    Q_UNUSED(registered)
}

TolvekWindow* StateMachine::getWindow() const
{
    // Gives null when the parent is missing or of another class, which makes initialize() fail.
    return qobject_cast<TolvekWindow*>(parent());
}

bool StateMachine::initialize()
{
    TolvekWindow* window = getWindow();
    if (!window) {
        LOG_E << "window is nullptr";
        return false;
    }

    // The items may outlive the machine while the window is torn down.
    QPointer<StateMachine> self(this);
    const auto items = window->findChildren<QQuickFramebufferObject*>();
    for (QQuickFramebufferObject* item : items) {
        // Not every framebuffer item is a chart scene; those that are not IScene get no callbacks.
        auto* scene = dynamic_cast<IScene*>(item);
        if (!scene)
            continue;
        scene->setMouseEventCallback([self](IScene* s, QMouseEvent* e) {
            if (self)
                self->onMouseEvent(s, e);
        });
        scene->setHoverEventCallback([self](IScene* s, QHoverEvent* e) {
            if (self)
                self->onHoverEvent(s, e);
        });
        scene->setWheelEventCallback([self](IScene* s, QWheelEvent* e) {
            if (self)
                self->onWheelEvent(s, e);
        });
        scene->setTouchEventCallback([self](IScene* s, QTouchEvent* e) {
            if (self)
                self->onTouchEvent(s, e);
        });
    }

    // Walks the enum by number, from 1 to 14. A tool added after ARPA needs this upper bound moved
    // as well as a case in createState(). A second run would append a second set of tools.
    for (int type = static_cast<int>(StateType::Viewing); type <= static_cast<int>(StateType::ARPA); ++type) {
        IState* state = createState(static_cast<StateType>(type));
        // A tool that could not be created is left out; the others still work, and activating the
        // absent one returns false.
        if (!state)
            continue;
        state->initialize();
        m_states.push_back(state);
    }

    if (m_states.empty()) {
        LOG_W << "states is empty";
        return false;
    }
    return activateState(StateType::Viewing);
}

IState* StateMachine::createState(StateType type)
{
    // The machine is passed as QObject parent and deletes the tools with itself; m_states only
    // refers to them. There is no default case, so compilers can warn about an enumerator that is
    // not handled. Values outside the enum fall through to the warning below.
    switch (type) {
    case StateType::Viewing: return new (std::nothrow) ViewingState(this);
    case StateType::Route: return new (std::nothrow) RouteState(this);
    case StateType::FixingPosition: return new (std::nothrow) FixingPositionState(this);
    case StateType::ERBL: return new (std::nothrow) ERBLState(this);
    case StateType::ZoomTool: return new (std::nothrow) ZoomToolState(this);
    case StateType::ObjectInspector: return new (std::nothrow) ObjectInspectorState(this);
    case StateType::Loupe: return new (std::nothrow) LoupeState(this);
    case StateType::UserMarker: return new (std::nothrow) UserMarkerState(this);
    case StateType::Lens: return new (std::nothrow) LensState(this);
    case StateType::POI: return new (std::nothrow) POIState(this);
    case StateType::EditGeometry: return new (std::nothrow) EditGeometryState(this);
    case StateType::LOP: return new (std::nothrow) LOPState(this);
    case StateType::ManualUpdateSelect: return new (std::nothrow) ManualUpdateSelectState(this);
    case StateType::ARPA: return new (std::nothrow) ARPAState(this);
    case StateType::None: break;
    }
    LOG_W << "Unknown state";
    return nullptr;
}

bool StateMachine::activateState(StateType type)
{
    // Asking for the current tool succeeds without restarting it and without a signal.
    if (m_currentState && m_currentState->getStateType() == type)
        return true;

    IState* found = nullptr;
    for (IState* state : m_states)
        if (state->getStateType() == type)
            found = state;
    // Checked before anything is switched off, so an unknown type leaves the current tool running.
    if (!found) {
        LOG_E << "State not found";
        return false;
    }

    if (m_currentState)
        m_currentState->deactivate();
    // Only one step is remembered: going from Viewing to Route to Lens leaves Route as the
    // previous tool, and Viewing is forgotten. On the first activation it stays null.
    m_previousState = m_currentState;
    m_currentState = found;
    // The result is not looked at: a tool whose activate() returns false is current all the same,
    // and the signal is sent.
    m_currentState->activate();
    emit stateChanged(m_currentState->getStateType());
    return true;
}

bool StateMachine::deactivateState()
{
    // No switch has happened yet, so there is nothing to go back to and Viewing is the fallback;
    // if it is already current, this changes nothing.
    if (!m_previousState) {
        activateState(StateType::Viewing);
        return true;
    }
    if (!m_currentState) {
        LOG_W << "m_currentState is nullptr";
        return false;
    }
    m_currentState->deactivate();
    // Swapping keeps the tool just left as the previous one: after Viewing and Route, one call
    // returns to Viewing and a second one to Route.
    std::swap(m_currentState, m_previousState);
    m_currentState->activate();
    emit stateChanged(m_currentState->getStateType());
    return true;
}

StateType StateMachine::getCurrentStateType() const
{
    // None means that no tool has been activated yet.
    return m_currentState ? m_currentState->getStateType() : StateType::None;
}

void StateMachine::onMouseEvent(IScene* scene, QMouseEvent* event)
{
    // Scenes can call in before initialize() has made a tool current; the event is then ignored,
    // as in the three handlers below.
    if (m_currentState)
        m_currentState->onMouseEvent(scene, event);
}

void StateMachine::onWheelEvent(IScene* scene, QWheelEvent* event)
{
    if (m_currentState)
        m_currentState->onWheelEvent(scene, event);
}

void StateMachine::onTouchEvent(IScene* scene, QTouchEvent* event)
{
    if (m_currentState)
        m_currentState->onTouchEvent(scene, event);
}

void StateMachine::onHoverEvent(IScene* scene, QHoverEvent* event)
{
    if (m_currentState)
        m_currentState->onHoverEvent(scene, event);
}

}  // namespace korvel::ecs::gui
