/*
 * Drives the overview from the cursor on the main scene. Activation remembers the overview's
 * centre and scale and shows the outline layer; hover, left press, left drag and left release on
 * the main scene then all end in updateLoupe, which redraws the outline and moves the overview.
 * The pressed button is shared state that selects the magnification, so it has to be set before
 * updateLoupe runs. Deactivation hides the outline and restores what was read.
 */
#include "chart/LoupeState.h"

#include <vector>

#include <QHoverEvent>
#include <QMouseEvent>
#include <QQuickItem>

#include "chart/TolvekWindow.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"

namespace korvel::ecs::gui {

LoupeState::LoupeState(QObject* parent) : ViewingState(StateType::Loupe, QStringLiteral("cursor_lens.png"), parent) {}

bool LoupeState::activate()
{
    // False without the window, which the base has logged.
    if (!ViewingState::activate())
        return false;
    ISDKScene* overviewSdk = overviewSdkScene("ov sdkScene nullptr");
    if (!overviewSdk)
        return false;
    IScene* main = lookup::scene(QStringLiteral("main"), "main scene nullptr");
    if (!main)
        return false;
    // Cleared before and after a failed read, so deactivate can use isValid to tell whether there
    // is a centre to restore, and never reuses one from an earlier activation.
    m_savedCentre = QGeoCoordinate();
    if (!overviewSdk->getCenter(m_savedCentre))
        m_savedCentre = QGeoCoordinate();
    m_scaleSaved = overviewSdk->getScale(m_savedScale);

    if (ISDKScene* mainSdk = main->sdkScene()) {
        if (ILayer* layer = mainSdk->getLayer(CLT_LoupeContour)) {
            // Stays null when the layer is of another type; the loupe then works without an
            // outline.
            m_contour = dynamic_cast<IMainSceneContourLayerForLoupe*>(layer);
            if (m_contour)
                m_contour->setVisible(true);
        }
    }
    emit m_window->showMFWIndex(0);
    return true;
}

void LoupeState::deactivate()
{
    // The outline goes whatever else is missing.
    if (m_contour)
        m_contour->setVisible(false);
    if (ISDKScene* overviewSdk = overviewSdkScene("ov sdkScene nullptr")) {
        if (m_savedCentre.isValid())
            overviewSdk->setCenter(m_savedCentre);
        if (m_scaleSaved)
            overviewSdk->setScale(m_savedScale);
    }
    ViewingState::deactivate();
}

void LoupeState::updateLoupe(IScene* scene, const QPointF& position)
{
    ISDKScene* mainSdk = scene ? scene->sdkScene() : nullptr;
    if (!mainSdk) {
        LOG_E << "mainSdkScene nullptr";
        return;
    }
    // Filled in by overviewSdkScene, because the overview's item and its corner positions are
    // needed below as well as its SDK scene.
    IScene* overview = nullptr;
    ISDKScene* overviewSdk = overviewSdkScene("ov sdkScene nullptr", &overview);
    if (!overviewSdk)
        return;
    QGeoCoordinate target;
    if (!scenePosToGeoCoordinate(scene, position, target))
        return;
    double best = 0.0;
    if (!overviewSdk->getBestScale(best))
        return;

    QQuickItem* overviewItem = overview->item();
    if (m_contour && overviewItem) {
        // Taken before the overview moves: the outline shows what it showed until now.
        const double w = overviewItem->width();
        const double h = overviewItem->height();
        std::vector<QGeoCoordinate> corners;
        // Corners run round the item from the top left, so the points form a closed outline and
        // not a crossed one.
        for (const QPointF& corner : {QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)}) {
            QGeoCoordinate geo;
            if (!scenePosToGeoCoordinate(overview, corner, geo))
                break;
            corners.push_back(geo);
        }
        // The loop stops at the first corner that has no position; a partial outline is not drawn
        // and the previous one stays.
        if (corners.size() == 4) {
            m_contour->setContour(corners);
            mainSdk->refresh();
        }
    }
    // A smaller scale number magnifies more: with a best scale of 30000, holding the left button
    // gives 20000.
    overviewSdk->setScale(m_pressedButton == Qt::LeftButton ? best / 1.5 : best);
    overviewSdk->setCenter(target);
    if (overviewItem)
        overviewItem->update();
}

void LoupeState::onHoverEvent(IScene* scene, QHoverEvent* event)
{
    if (!scene || !event)
        return;
    if (!isMainScene(scene)) {
        ViewingState::onHoverEvent(scene, event);
        return;
    }
    // The same rounded pixel serves the loupe and the cursor readout, so both refer to one
    // position.
    const QPointF position = rounded(event->posF());
    updateLoupe(scene, position);
    QGeoCoordinate geo;
    cursorAt(scene, position, geo);
}

void LoupeState::onMousePress(IScene* scene, QMouseEvent* event)
{
    if (!scene || !event)
        return;
    if (event->button() != Qt::LeftButton || !isMainScene(scene)) {
        ViewingState::onMousePress(scene, event);
        return;
    }
    // Set before the update, which reads it to choose the stronger magnification.
    m_pressedButton = Qt::LeftButton;
    updateLoupe(scene, rounded(event->localPos()));
}

void LoupeState::onMouseRelease(IScene* scene, QMouseEvent* event)
{
    if (!scene || !event)
        return;
    if (event->button() != Qt::LeftButton || !isMainScene(scene)) {
        ViewingState::onMouseRelease(scene, event);
        return;
    }
    // No click: the loupe picks nothing.
    m_pressedButton = 0;
    m_lastDragPosition = QPointF(0, 0);
    updateLoupe(scene, rounded(event->localPos()));
}

void LoupeState::buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    // The base's handling of a left drag on the main scene is replaced; other buttons and scenes
    // keep it.
    if (button == Qt::LeftButton && isMainScene(scene))
        updateLoupe(scene, position);
    else
        ViewingState::buttonDrag(scene, button, position);
}

}  // namespace korvel::ecs::gui
