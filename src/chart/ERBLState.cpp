/*
 * Measures range and bearing through one engine layer: a left click puts the origin at own ship
 * and the point under the cursor, while a left drag puts the origin on the chart at the press
 * position. The layer pointer is looked up once in the constructor and stays null if any lookup
 * fails, so the handlers test it before use. activate connects own ship's position and heading
 * signals and deactivate drops them. m_followOwnShip decides whether those signals still move the
 * origin: a click sets it, a drag clears it.
 */
#include "chart/ERBLState.h"

#include "chart/TolvekWindow.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "sensors/OwnShip.h"

namespace korvel::ecs::gui {

namespace {

void setOriginAtOwnShip(IErblLayer* layer, const vessel::OwnShip& ownShip)
{
    layer->setOrigin(ownShip.position(), ownShip.hdg());
}

}  // namespace

ERBLState::ERBLState(QObject* parent) : ViewingState(StateType::ERBL, QStringLiteral("cursor_measure.png"), parent)
{
    if (!lookup::guiRoot("gui nullptr"))
        return;
    IScene* scene = lookup::scene(QStringLiteral("main"), "main scene nullptr");
    ISDKScene* sdkScene = scene ? lookup::present(scene->sdkScene(), "sdkScene nullptr") : nullptr;
    if (!sdkScene)
        return;
    ILayer* layer = lookup::present(sdkScene->getLayer(CLT_Erbl), "layer nullptr");
    if (!layer)
        return;
    m_layer = dynamic_cast<IErblLayer*>(layer);
    if (!m_layer)
        LOG_E << "erbl layer nullptr";
}

bool ERBLState::activate()
{
    ViewingState::activate();
    if (!m_layer) {
        LOG_E << "erbl layer nullptr";
        return false;
    }
    vessel::OwnShip* ownShip = lookup::ownShip("ownship nullptr");
    if (!ownShip)
        return false;
    // Connecting only while the handle is empty keeps a repeated activate from making the slot run
    // twice per signal.
    if (!m_positionConnection)
        m_positionConnection =
            connect(ownShip, &vessel::OwnShip::positionChanged, this, &ERBLState::onOwnshipParametersChanged);
    if (!m_headingConnection)
        m_headingConnection =
            connect(ownShip, &vessel::OwnShip::hdgChanged, this, &ERBLState::onOwnshipParametersChanged);
    setOriginAtOwnShip(m_layer, *ownShip);
    m_layer->setVisible(true);
    return true;
}

void ERBLState::deactivate()
{
    if (m_layer)
        m_layer->setVisible(false);
    // A connection whose own ship is gone disconnects as nothing.
    disconnect(m_positionConnection);
    disconnect(m_headingConnection);
    // Empty handles let the next activate connect again, to whichever own ship it finds then.
    m_positionConnection = {};
    m_headingConnection = {};
    // The base closes the object menu and drops its connection.
    ViewingState::deactivate();
}

void ERBLState::updateErbl(const QGeoCoordinate& position)
{
    if (position.isValid() && m_layer)
        m_layer->setPoint(position);
}

void ERBLState::buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    if (button != Qt::LeftButton || !isMainScene(scene)) {
        ViewingState::buttonClicked(scene, button, position);
        return;
    }
    if (!m_layer)
        return;
    vessel::OwnShip* ownShip = lookup::ownShip("ownship nullptr");
    if (!ownShip)
        return;
    m_followOwnShip = true;
    setOriginAtOwnShip(m_layer, *ownShip);
    QGeoCoordinate point;
    if (scenePosToGeoCoordinate(scene, position, point))
        updateErbl(point);
}

void ERBLState::buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    if (button != Qt::LeftButton || !isMainScene(scene)) {
        ViewingState::buttonDrag(scene, button, position);
        return;
    }
    // From here own ship's signals leave the origin alone; otherwise the next one would pull it
    // back to the ship in mid-drag.
    m_followOwnShip = false;
    if (!m_layer)
        return;
    QGeoCoordinate origin;
    if (!scenePosToGeoCoordinate(scene, m_pressPosition, origin))
        return;
    // NaN takes the place of the heading, since an origin picked on the chart has none.
    m_layer->setOrigin(origin, qQNaN());
    QGeoCoordinate point;
    // The result needs no test: point starts out invalid, and updateErbl drops it if it stays so.
    cursorAt(scene, position, point);
    updateErbl(point);
}

void ERBLState::onOwnshipParametersChanged()
{
    if (!m_layer || !m_followOwnShip)
        return;
    if (vessel::OwnShip* ownShip = lookup::ownShip("ownship nullptr"))
        setOriginAtOwnShip(m_layer, *ownShip);
}

}  // namespace korvel::ecs::gui
