/*
 * Places, drags and deletes user markers on the main chart by overriding the viewing state's input
 * handlers. A press or touch picks the marker under it into m_dragMarker; while that is held,
 * buttonDrag moves the marker in the layer, the model and the overview instead of panning the
 * chart. A right click keeps the marker it hits in m_selectedMarker until the window's Delete
 * button reports back. The index read from the picked chart object ties it to its entry in the
 * layer and the model.
 */
#include "chart/UserMarkerState.h"

#include <cmath>
#include <limits>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWheelEvent>

#include "chart/ChartObjectKinds.h"
#include "chart/TolvekWindow.h"
#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/CustomLayers.h"
#include "sdk/IChartObject.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "userobjects/MarkersModel.h"

namespace korvel::ecs::gui {

namespace {

// An object whose group or class cannot be read counts as no marker, so a pick goes on to the next
// object.
bool isUserMarker(const IChartObject& object)
{
    int kind = 0;
    int classCode = 0;
    return objectpick::readKindAndClass(object, kind, classCode) && kind == chartobjects::kOverlayKind &&
           classCode == chartobjects::kUserMarkerClass;
}

// The marker's index in the markers model.
bool markerIndex(const IChartObject& object, int& index)
{
    // A value that does not convert leaves 0 in index, which looks like a valid one, so callers
    // must go by the result.
    QVariant value;
    if (!objectpick::readAttribute(object, chartobjects::kMarkerIndexAttribute, value))
        return false;
    bool converted = false;
    index = value.toInt(&converted);
    return converted;
}

// A null object, an empty point list and an exception from the engine all give an invalid
// coordinate, which highlight passes on to clear the highlight.
QGeoCoordinate firstPoint(const std::shared_ptr<IChartObject>& object)
{
    std::vector<QGeoCoordinate> points;
    try {
        if (object && object->getGeometryPoints(points) && !points.empty())
            return points.front();
    } catch (...) {
    }
    return {};
}

}  // namespace

// The markers layer is looked up once, here. If a step fails, m_layer stays null and its users
// check for that: hover highlights and marker moves then do nothing, while adding and deleting go
// through the model.
UserMarkerState::UserMarkerState(QObject* parent)
    : ViewingState(StateType::UserMarker, QStringLiteral("cursor_marker.png"), parent),
      m_savedScale(std::numeric_limits<double>::quiet_NaN())
{
    if (!lookup::guiRoot("gui nullptr"))
        return;
    IScene* main = lookup::scene(QStringLiteral("main"), "scene nullptr");
    if (!main)
        return;
    ISDKScene* sdkScene = main->sdkScene();
    if (!sdkScene) {
        LOG_E << "scene nullptr";
        return;
    }
    ILayer* layer = sdkScene->getLayer(CLT_Markers);
    if (!layer) {
        LOG_E << "layer nullptr";
        return;
    }
    m_layer = dynamic_cast<IMarkersLayer*>(layer);
}

void UserMarkerState::deactivate()
{
    ViewingState::deactivate();
    // Other tools show the same custom button for their own "Delete".
    hideDeleteMarkerButton(lookup::scene(QStringLiteral("main"), lookup::quiet));
    // hideDeleteMarkerButton returns early without a main scene, so the connection is dropped here
    // as well. Disconnecting an empty connection does nothing, and the reset makes deleteOffered
    // false.
    disconnect(m_deleteConnection);
    m_deleteConnection = {};
    m_selectedMarker.reset();
    m_dragMarker.reset();
}

// Picks through the base's square around the position, so a marker close to the pointer is hit
// too; other objects in the square are skipped.
std::shared_ptr<IChartObject> UserMarkerState::checkHoverMarker(IScene* scene, const QPointF& position)
{
    if (!scene)
        return {};
    if (!scene->sdkScene()) {
        LOG_E << "sdk scene nullptr";
        return {};
    }
    std::list<std::shared_ptr<IChartObject>> objects;
    if (!getObjectsFromScene(scene, position, objects))
        return {};
    for (const auto& object : objects)
        if (object && isUserMarker(*object))
            return object;
    return {};
}

void UserMarkerState::highlight(const std::shared_ptr<IChartObject>& marker)
{
    if (m_layer)
        m_layer->highlightMarker(firstPoint(marker));
}

void UserMarkerState::onHoverEvent(IScene* scene, QHoverEvent* event)
{
    // The cursor's read-out follows the pointer here as on the viewing chart.
    ViewingState::onHoverEvent(scene, event);
    if (!scene || !event || !m_layer)
        return;
    // Without a marker under the pointer this passes an empty pointer, which removes the highlight
    // of the marker just left.
    highlight(checkHoverMarker(scene, rounded(event->posF())));
}

// Reached by short mouse clicks, by taps and, as a right click, by long touches. On the main chart
// the base is not called, so a click here neither picks objects nor opens the radial menu.
void UserMarkerState::buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    if (!scene)
        return;
    if (!isMainScene(scene)) {
        ViewingState::buttonClicked(scene, button, position);
        return;
    }
    if (button == Qt::LeftButton) {
        // A click on an existing marker adds nothing, so no second marker is stacked on it.
        if (!checkHoverMarker(scene, position))
            addMarker(scene, position);
    } else if (button == Qt::RightButton) {
        // An empty pick replaces the earlier selection too, so a right click on free chart forgets
        // the old marker.
        m_selectedMarker = checkHoverMarker(scene, position);
        if (m_selectedMarker)
            showDeleteMarkerButton(scene, position);
    }
}

void UserMarkerState::addMarker(IScene* scene, const QPointF& position)
{
    if (!isMainScene(scene))
        return;
    IGuiRoot* gui = lookup::guiRoot("gui nullptr");
    if (!gui)
        return;
    QGeoCoordinate geo;
    if (!scenePosToGeoCoordinate(scene, position, geo)) {
        LOG_E << "failed to get scene coordinate";
        return;
    }
    if (MarkersModel* model = gui->markersModel())
        model->createMarker(geo);
}

void UserMarkerState::showDeleteMarkerButton(IScene* scene, const QPointF& position)
{
    if (!scene || !m_window)
        return;
    // Overwriting the handle would not disconnect the earlier connection, so it is cut first when
    // one right click follows another.
    disconnect(m_deleteConnection);
    m_deleteConnection =
        connect(m_window, &TolvekWindow::customButtonClicked, this, &UserMarkerState::onButtonDeleteClicked);
    emit m_window->showCustomButton(position, QCoreApplication::translate("UserMarkerState", "Delete"));
}

// The scene is only a guard: with null, nothing is hidden or disconnected. The selected marker
// stays held, but without the connection the button cannot delete it.
void UserMarkerState::hideDeleteMarkerButton(IScene* scene)
{
    if (!scene)
        return;
    disconnect(m_deleteConnection);
    m_deleteConnection = {};
    if (m_window)
        emit m_window->hideCustomButton();
}

void UserMarkerState::onButtonDeleteClicked()
{
    if (!m_selectedMarker)
        return;
    int index = 0;
    if (markerIndex(*m_selectedMarker, index)) {
        if (IGuiRoot* gui = lookup::guiRoot("gui nullptr")) {
            if (MarkersModel* model = gui->markersModel())
                model->deleteMarker(index);
            else
                LOG_E << "model nullptr";
        }
    }
    // Runs after a failed delete too: the offer is used up, and a further click finds no marker.
    disconnect(m_deleteConnection);
    m_deleteConnection = {};
    m_selectedMarker.reset();
}

void UserMarkerState::onMousePress(IScene* scene, QMouseEvent* event)
{
    if (!scene || !event)
        return;
    hideDeleteMarkerButton(scene);
    if (event->button() != Qt::LeftButton || !isMainScene(scene)) {
        ViewingState::onMousePress(scene, event);
        return;
    }
    m_pressPosition = rounded(event->localPos());
    m_pressedButton = Qt::LeftButton;
    // What a drag does is settled at the press: with no marker here, buttonDrag leaves the
    // movement to the base, which pans the chart.
    m_dragMarker = checkHoverMarker(scene, m_pressPosition);
    if (m_dragMarker)
        saveCoordsAndScale();
}

void UserMarkerState::buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    if (!scene)
        return;
    if (!m_dragMarker || !isMainScene(scene)) {
        ViewingState::buttonDrag(scene, button, position);
        return;
    }
    QGeoCoordinate geo;
    // Off the chart there is no coordinate, so the marker stays at its last place until the
    // pointer returns.
    if (!cursorAt(scene, position, geo))
        return;
    updateDragMarkerPosition(scene, geo);
}

void UserMarkerState::onMouseRelease(IScene* scene, QMouseEvent* event)
{
    if (!scene || !event)
        return;
    if (event->button() != Qt::LeftButton || !isMainScene(scene)) {
        ViewingState::onMouseRelease(scene, event);
        return;
    }
    m_dragMarker.reset();
    m_pressedButton = 0;
    m_lastDragPosition = QPointF(0, 0);
    const QPointF position = rounded(event->localPos());
    const double moved = std::abs(position.x() - m_pressPosition.x()) + std::abs(position.y() - m_pressPosition.y());
    // A sum equal to the drag distance already ends a drag: with a distance of 10, a move of 5 and
    // 5 is no click.
    if (moved >= QGuiApplication::styleHints()->startDragDistance())
        loadCoordsAndScale();
    else
        buttonClicked(scene, event->button(), position);
}

void UserMarkerState::updateDragMarkerPosition(IScene* scene, const QGeoCoordinate& position)
{
    if (!scene || !m_dragMarker || !m_layer)
        return;
    if (!scene->sdkScene()) {
        LOG_E << "sdk scene nullptr";
        return;
    }
    IGuiRoot* gui = lookup::guiRoot("gui nullptr");
    if (!gui)
        return;
    int index = 0;
    if (!markerIndex(*m_dragMarker, index)) {
        LOG_E << "failed to get index";
        return;
    }
    // Layer and model get the same index and position so that they agree, and both come before the
    // overview, whose absence must not stop the move.
    m_layer->highlightMarker(position);
    m_layer->setMarkerPosition(index, position);
    if (MarkersModel* model = gui->markersModel())
        model->updateMarkerPosition(index, position);
    IScene* overviewItem = lookup::scene(QStringLiteral("overview"), lookup::quiet);
    ISDKScene* overviewScene = overviewItem ? overviewItem->sdkScene() : nullptr;
    if (!overviewScene)
        return;
    // A best scale of 30000 sets the overview to 20000. Without a best scale only the centre
    // follows the marker.
    double best = 0.0;
    if (overviewScene->getBestScale(best))
        overviewScene->setScale(best / 1.5);
    overviewScene->setCenter(position);
}

ISDKScene* UserMarkerState::overview() const
{
    if (!lookup::guiRoot("gui nullptr"))
        return nullptr;
    IScene* item = lookup::scene(QStringLiteral("overview"), "ovScene nullptr");
    if (!item)
        return nullptr;
    ISDKScene* scene = item->sdkScene();
    if (!scene)
        LOG_E << "ovSdkScene nullptr";
    return scene;
}

void UserMarkerState::saveCoordsAndScale()
{
    ISDKScene* scene = overview();
    if (!scene)
        return;
    // Must run before the first drag step, which changes the overview's scale and centre.
    scene->getScale(m_savedScale);
    scene->getCenter(m_savedCentre);
}

void UserMarkerState::loadCoordsAndScale()
{
    ISDKScene* scene = overview();
    if (!scene)
        return;
    // The centre starts invalid and the scale as NaN, so nothing is restored before a first save.
    if (m_savedCentre.isValid())
        scene->setCenter(m_savedCentre);
    if (!std::isnan(m_savedScale))
        scene->setScale(m_savedScale);
}

void UserMarkerState::onTouchEvent(IScene* scene, QTouchEvent* event)
{
    // The base turns the touch into calls of buttonDrag and buttonClicked, which land in this
    // class. It runs before the marker is released below, so a touch update moves the marker
    // picked at TouchBegin.
    ViewingState::onTouchEvent(scene, event);
    if (!scene || !event || event->touchPoints().size() != 1)
        return;
    const QPointF position = event->touchPoints().first().pos();
    if (event->type() == QEvent::TouchBegin) {
        m_dragMarker = checkHoverMarker(scene, position);
        if (m_dragMarker) {
            highlight(m_dragMarker);
            saveCoordsAndScale();
        }
    } else if (event->type() == QEvent::TouchEnd) {
        m_dragMarker.reset();
        if (m_layer)
            m_layer->highlightMarker(QGeoCoordinate());
    }
}

void UserMarkerState::onWheelEvent(IScene* scene, QWheelEvent* event)
{
    if (!scene)
        return;
    // The base's closeMenus hides the button as well, but only this call also drops its
    // connection.
    if (isMainScene(scene))
        hideDeleteMarkerButton(scene);
    ViewingState::onWheelEvent(scene, event);
}

}  // namespace korvel::ecs::gui
