/*
 * Turns a left drag on the main chart into a zoom. While the button is held, drag steps redraw the
 * rectangle through the engine's zoom layer; the release, or the end of a one-finger touch,
 * rescales and recentres the scene. Both halves measure from the press position held in the base
 * class, so that has to be set before either runs. Mouse input for other buttons or scenes goes on
 * to the base class.
 */
#include "chart/ZoomToolState.h"

#include <cmath>
#include <vector>

#include <QMouseEvent>
#include <QQuickItem>
#include <QTouchEvent>

#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"

namespace korvel::ecs::gui {

ZoomToolState::ZoomToolState(QObject* parent)
    : ViewingState(StateType::ZoomTool, QStringLiteral("cursor_zoom.png"), parent)
{
    // A failed lookup leaves m_layer null; the tool then draws no rectangle but can still zoom on
    // release.
    if (!lookup::guiRoot("gui nullptr"))
        return;
    IScene* main = lookup::scene(QStringLiteral("main"), "main scene nullptr");
    if (!main)
        return;
    ISDKScene* sdkScene = main->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdkScene nullptr";
        return;
    }
    ILayer* layer = sdkScene->getLayer(CLT_ZoomTool);
    if (!layer) {
        LOG_E << "layer nullptr";
        return;
    }
    m_layer = dynamic_cast<IZoomToolLayer*>(layer);
    if (!m_layer)
        LOG_E << "zoom layer nullptr";
}

void ZoomToolState::buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    if (!scene)
        return;
    if (button == Qt::LeftButton && isMainScene(scene))
        updateZoomToolLayer(scene, m_pressPosition, position);
    else
        ViewingState::buttonDrag(scene, button, position);
}

void ZoomToolState::updateZoomToolLayer(IScene* scene, const QPointF& start, const QPointF& end)
{
    if (!scene || !m_layer)
        return;
    std::vector<QGeoCoordinate> corners;
    // Walks round the outline from the start point, so neighbouring corners share a side. If one
    // corner has no geographic position, the layer is not given a new rectangle.
    for (const QPointF& corner : {start, QPointF(end.x(), start.y()), end, QPointF(start.x(), end.y())}) {
        QGeoCoordinate geo;
        if (!scenePosToGeoCoordinate(scene, corner, geo))
            return;
        corners.push_back(geo);
    }
    m_layer->setRectangle(corners);
}

void ZoomToolState::onMouseRelease(IScene* scene, QMouseEvent* event)
{
    if (!scene || !event)
        return;
    if (event->button() != Qt::LeftButton || !isMainScene(scene)) {
        ViewingState::onMouseRelease(scene, event);
        return;
    }
    // The base handler is bypassed on this path, so the shared press and drag state is reset here.
    processZoom(scene, rounded(event->localPos()));
    m_pressedButton = 0;
    m_lastDragPosition = QPointF(0, 0);
}

void ZoomToolState::onTouchEvent(IScene* scene, QTouchEvent* event)
{
    ViewingState::onTouchEvent(scene, event);
    if (!scene || !event || event->touchPoints().size() != 1)
        return;
    if (event->type() == QEvent::TouchEnd && isMainScene(scene))
        processZoom(scene, event->touchPoints().first().pos());
}

void ZoomToolState::processZoom(IScene* scene, const QPointF& end)
{
    if (!scene)
        return;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene nullptr";
        return;
    }
    const QPointF start = m_pressPosition;
    const double w = std::abs(end.x() - start.x());
    const double h = std::abs(end.y() - start.y());
    // Both sides must reach the minimum: a drag of 200 by 30 pixels does not zoom.
    if (w < kMinimumSide || h < kMinimumSide)
        return;
    QQuickItem* item = scene->item();
    const double sceneSide = !item ? 0.0 : (w > h ? item->width() : item->height());
    // A scene without a size gives no ratio.
    if (!(sceneSide > 0.0))
        return;
    // The longer side decides. A drag of 200 by 100 on an item 1000 wide gives 0.2, so a scale of
    // 50000 becomes 10000 dragged down and 250000 dragged up, as screen y grows downwards.
    const double ratio = (w > h ? w : h) / sceneSide;
    double scale = 0.0;
    if (sdkScene->getScale(scale))
        sdkScene->setScale(start.y() > end.y() ? scale / ratio : scale * ratio);
    QGeoCoordinate centre;
    if (!scenePosToGeoCoordinate(scene, start + (end - start) * 0.5, centre))
        return;
    sdkScene->setCenter(centre);
    if (m_layer)
        m_layer->clearRectangle();
}

}  // namespace korvel::ecs::gui
