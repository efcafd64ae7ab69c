/*
 * Turns pointer, wheel and touch input on the main chart into calls on the route editing model and
 * hands the rest to ViewingState. Picking and highlighting go to the edit layer fetched by
 * activate(), changes to m_model, looked up by the constructor. A press that hits an element keeps
 * it in m_dragged, buttonDrag() moves it and the release commits it through releaseDragged(). A
 * right click keeps an element in m_forDeletion until the window's button signal arrives. Layer
 * and model may both be null, so they are tested before use.
 */
#include "chart/RouteState.h"

#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>

#include "chart/TolvekWindow.h"
#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "planning/RoutesEditModel.h"
#include "sdk/IRouteEdit.h"
#include "sdk/IRoutesManager.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sdk/ISdkManager.h"

namespace korvel::ecs::gui {

namespace {

constexpr int kAllKinds = 15;

// Legs fail this test: they can be picked and highlighted, but get neither a selection nor a
// delete button.
bool isEditable(const RouteElement& element)
{
    return element.kind == RouteElement::WaypointKind || element.kind == RouteElement::EventMarkKind;
}

}  // namespace

RouteState::RouteState(QObject* parent) : ViewingState(StateType::Route, QStringLiteral("cursor_cross.png"), parent)
{
    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    m_model = gui ? gui->routesEditModel() : nullptr;
    // Without the model the tool still picks and highlights, which needs only m_layer; selecting,
    // moving, inserting and deleting then do nothing.
    if (!m_model)
        LOG_E << "gui nullptr";
}

bool RouteState::activate()
{
    // The base is activated before the lookups, so a false return below still leaves the viewing
    // behaviour switched on.
    ViewingState::activate();
    const auto sdk = lookup::sdkManager(lookup::quiet);
    if (!sdk) {
        LOG_E << "sdk nullptr";
        return false;
    }
    IRoutesManager* manager = sdk->routesManager();
    if (!manager) {
        LOG_E << "routesManager nullptr";
        return false;
    }
    m_layer = manager->getRouteEditLayer();
    return true;
}

void RouteState::deactivate()
{
    // Drops the button's connection as well, so a later click on the window's button cannot delete
    // a route element while another tool is in use.
    hideDeleteWPButton();
    ViewingState::deactivate();
}

bool RouteState::getGeoRect(IScene* scene, const QPointF& position, QRectF& rect)
{
    ISDKScene* sdkScene = scene ? scene->sdkScene() : nullptr;
    if (!sdkScene)
        return false;
    // The division is cut to a whole number before the multiplication: a resolution of 2500 gives
    // 2 × 5 = 10, a rectangle 20 px wide and high.
    const int h = static_cast<int>(sdkScene->getResolution() / 1000u) * 5;
    QGeoCoordinate p1;
    QGeoCoordinate p2;
    // Item y grows downwards, so on a north-up chart p1 is the south-west corner and p2 the
    // north-east one, which makes the width and height below positive.
    if (!scenePosToGeoCoordinate(scene, QPointF(position.x() - h, position.y() + h), p1) ||
        !scenePosToGeoCoordinate(scene, QPointF(position.x() + h, position.y() - h), p2))
        return false;
    rect = QRectF(p1.longitude(), p1.latitude(), p2.longitude() - p1.longitude(), p2.latitude() - p1.latitude());
    return true;
}

bool RouteState::checkHoverRouteObject(IScene* scene, const QPointF& position, std::shared_ptr<RouteElement>& element)
{
    if (!m_layer || !scene)
        return false;
    // Without a rectangle there is nothing to pick: an empty one would pick at 0°N 0°E.
    QRectF rect;
    if (!getGeoRect(scene, position, rect))
        return false;
    std::vector<std::shared_ptr<RouteElement>> found;
    // A waypoint lies on the ends of its legs, so waypoints are asked for alone first and win over
    // a leg at the same spot. The wider pick runs only when that fails or finds nothing. The
    // caller's element is written only on success.
    if ((!m_layer->pickElements(RouteElement::WaypointKind, rect, found) || found.empty()) &&
        (!m_layer->pickElements(kAllKinds, rect, found) || found.empty()))
        return false;
    if (!found.front())
        return false;
    element = found.front();
    return true;
}

void RouteState::refresh(IScene* scene)
{
    if (ISDKScene* sdkScene = scene ? scene->sdkScene() : nullptr)
        sdkScene->refresh();
}

void RouteState::onHoverEvent(IScene* scene, QHoverEvent* event)
{
    if (!scene || !event || !m_layer)
        return;
    ViewingState::onHoverEvent(scene, event);
    if (isMainScene(scene)) {
        std::shared_ptr<RouteElement> element;
        // An element of a kind not listed here leaves the previous highlight as it is; only a miss
        // clears it.
        if (!checkHoverRouteObject(scene, rounded(event->posF()), element))
            m_layer->clearHighlight();
        else if (element->kind == RouteElement::WaypointKind || element->kind == RouteElement::LegKind ||
                 element->kind == RouteElement::EventMarkKind)
            m_layer->highlightPosition(element->position);
    }
    refresh(scene);
}

void RouteState::onMousePress(IScene* scene, QMouseEvent* event)
{
    if (!scene || !event)
        return;
    hideDeleteWPButton();
    const QPointF position = rounded(event->localPos());
    std::shared_ptr<RouteElement> element;
    // A hit ends the press here without the base seeing it, so the fields the base would need for
    // its own drag are set by hand. Legs are kept in m_dragged too, since the release needs them
    // to insert a waypoint.
    if (isMainScene(scene) && event->button() == Qt::LeftButton && checkHoverRouteObject(scene, position, element)) {
        m_dragged = element;
        m_draggedMoved = false;
        m_pressedButton = Qt::LeftButton;
        m_pressPosition = position;
        selectPoint(m_dragged);
        return;
    }
    ViewingState::onMousePress(scene, event);
}

void RouteState::buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    if (button != Qt::LeftButton || !isMainScene(scene) || !m_dragged) {
        ViewingState::buttonDrag(scene, button, position);
        return;
    }
    QGeoCoordinate geo;
    // With no place under the cursor the element stays at its last good position.
    if (!cursorAt(scene, position, geo))
        return;
    if (m_dragged->kind != RouteElement::None)
        updatePointPosition(scene, geo);
}

void RouteState::updatePointPosition(IScene* scene, const QGeoCoordinate& position)
{
    // Needs m_dragged to be set. The position is written into the shared element first, because
    // movePoint() hands that same element to the model. The move is sent as unfinished;
    // m_draggedMoved makes releaseDragged() send the finishing one.
    m_dragged->position = position;
    if (m_layer)
        m_layer->highlightPosition(position);
    movePoint(m_dragged, false);
    m_draggedMoved = true;
    refresh(scene);
}

void RouteState::releaseDragged()
{
    // A press without movement sends no move at all, so a plain click does not count as an edit.
    if (m_dragged && m_draggedMoved)
        movePoint(m_dragged, true);
    m_dragged.reset();
    m_draggedMoved = false;
}

void RouteState::onMouseRelease(IScene* scene, QMouseEvent* event)
{
    if (!scene || !event)
        return;
    if (!isMainScene(scene) || event->button() != Qt::LeftButton || !m_dragged) {
        ViewingState::onMouseRelease(scene, event);
        return;
    }
    const QPointF position = rounded(event->localPos());
    // The distance is the sum of both axes: from (100, 100) to (103, 104) it is 7, a click if the
    // platform's start distance is 10.
    const double moved = std::abs(position.x() - m_pressPosition.x()) + std::abs(position.y() - m_pressPosition.y());
    if (moved < QGuiApplication::styleHints()->startDragDistance())
        buttonClicked(scene, event->button(), position);
    // The base is not called on this path, so its press state is cleared here. releaseDragged()
    // comes after the click handling and commits small moves made below the click distance too.
    m_pressedButton = 0;
    m_lastDragPosition = QPointF(0, 0);
    releaseDragged();
    if (m_layer)
        m_layer->clearHighlight();
}

void RouteState::buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    if (!scene || !m_layer)
        return;
    if (!isMainScene(scene)) {
        ViewingState::buttonClicked(scene, button, position);
        return;
    }
    if (button == Qt::LeftButton) {
        QGeoCoordinate geo;
        if (!scenePosToGeoCoordinate(scene, position, geo))
            return;
        std::shared_ptr<RouteElement> element;
        if (checkHoverRouteObject(scene, position, element)) {
            // The new waypoint goes in right after the leg's number: a click on leg 2 inserts at
            // index 3.
            if (element->kind == RouteElement::LegKind)
                insertPoint(element->number + 1, geo);
            else
                selectPoint(element);
        } else {
            // Off the route the layer decides where the new waypoint belongs; if it gives no
            // index, nothing is inserted.
            unsigned index = 0;
            if (m_layer->getNewWaypointIndex(index))
                insertPoint(index, geo);
        }
        refresh(scene);
    } else if (button == Qt::RightButton) {
        std::shared_ptr<RouteElement> element;
        if (checkHoverRouteObject(scene, position, element)) {
            // Kept for onDeleteButtonClicked(), which is connected only once the button is shown,
            // so an element that is not editable is never deleted from here.
            m_forDeletion = element;
            if (isEditable(*element))
                showDeleteButton(position);
        }
    }
}

void RouteState::onWheelEvent(IScene* scene, QWheelEvent* event)
{
    // The button stands at a pixel position and would not follow the chart when the wheel changes
    // the view.
    if (isMainScene(scene))
        hideDeleteWPButton();
    ViewingState::onWheelEvent(scene, event);
}

void RouteState::onTouchEvent(IScene* scene, QTouchEvent* event)
{
    if (!scene || !event)
        return;
    // Updates and multi-finger gestures belong to the base; a touched element moves only through
    // buttonDrag().
    if (!isMainScene(scene) || event->type() == QEvent::TouchUpdate || event->touchPoints().size() > 1) {
        ViewingState::onTouchEvent(scene, event);
        return;
    }
    if (event->type() != QEvent::TouchEnd)
        hideDeleteWPButton();
    // A touch event may carry no points, and first() must not be called on an empty list.
    if (event->touchPoints().isEmpty())
        return;
    const QPointF position = event->touchPoints().first().pos();
    if (event->type() == QEvent::TouchBegin) {
        std::shared_ptr<RouteElement> element;
        if (checkHoverRouteObject(scene, rounded(position), element)) {
            m_dragged = element;
            m_draggedMoved = false;
            m_pressPosition = position;
        }
    } else if (event->type() == QEvent::TouchEnd) {
        // Touch selects when the finger lifts, unlike the mouse, which selects on the press.
        if (m_dragged)
            selectPoint(m_dragged);
        releaseDragged();
        m_lastDragPosition = QPointF(0, 0);
        if (m_layer)
            m_layer->clearHighlight();
    }
}

void RouteState::selectPoint(const std::shared_ptr<RouteElement>& element)
{
    if (m_model && element && isEditable(*element))
        m_model->selectPoint(*element);
}

void RouteState::movePoint(const std::shared_ptr<RouteElement>& element, bool finished)
{
    if (m_model && element)
        m_model->movePoint(*element, finished);
}

void RouteState::insertPoint(unsigned index, const QGeoCoordinate& position)
{
    if (m_model)
        m_model->insertWaypoint(index, position);
}

void RouteState::showDeleteButton(const QPointF& position)
{
    // Drops any earlier connection first; otherwise a second right click would leave two, and one
    // button click would run the slot twice.
    disconnect(m_deleteConnection);
    if (!m_window)
        return;
    m_deleteConnection =
        connect(m_window, &TolvekWindow::customButtonClicked, this, &RouteState::onDeleteButtonClicked);
    emit m_window->showCustomButton(position, tr("Delete"));
}

void RouteState::hideDeleteWPButton()
{
    // Clearing the handle is what makes deleteButtonShown() false. m_forDeletion keeps its
    // element, but nothing can act on it until the button is shown again.
    disconnect(m_deleteConnection);
    m_deleteConnection = {};
    if (m_window)
        emit m_window->hideCustomButton();
}

void RouteState::onDeleteButtonClicked()
{
    // The connection serves one click only. The element is released after the model has used it.
    disconnect(m_deleteConnection);
    m_deleteConnection = {};
    if (m_model && m_forDeletion)
        m_model->deletePoint(*m_forDeletion);
    m_forDeletion.reset();
    // The ring would otherwise stay where the deleted element was until the pointer moves.
    if (m_layer)
        m_layer->clearHighlight();
}

}  // namespace korvel::ecs::gui
