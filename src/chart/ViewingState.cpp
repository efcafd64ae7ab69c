#include "chart/ViewingState.h"

#include <algorithm>
#include <cmath>

#include <QCursor>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyleHints>
#include <QTouchEvent>
#include <QTransform>
#include <QWheelEvent>

#include "chart/AppModeManager.h"
#include "chart/RadarModeManager.h"
#include "chart/StateMachine.h"
#include "chart/TolvekWindow.h"
#include "core/GuiRoot.h"
#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/IChartObject.h"
#include "sdk/ISDKScene.h"
#include "sdk/IScene.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs::gui {

namespace {

constexpr int kLongPressMs = 300;
constexpr int kCursorSize = 48;
const QString kCursorRoot = QStringLiteral(":/common/images/CursorIcons/");

}  // namespace

QPointF ViewingState::rounded(const QPointF& position)
{
    return QPointF(std::round(position.x()), std::round(position.y()));
}

bool ViewingState::isMainScene(IScene* scene)
{
    QQuickItem* item = scene ? scene->item() : nullptr;
    return item && item->objectName() == QLatin1String("main");
}

ISDKScene* ViewingState::overviewSdkScene(const char* engineMissing, IScene** item) const
{
    if (!lookup::guiRoot("gui nullptr"))
        return nullptr;
    IScene* overview = lookup::scene(QStringLiteral("overview"), "ov scene nullptr");
    if (!overview)
        return nullptr;
    if (item)
        *item = overview;
    ISDKScene* sdkScene = overview->sdkScene();
    if (!sdkScene)
        LOG_E << engineMissing;
    return sdkScene;
}

ViewingState::ViewingState(QObject* parent)
    : ViewingState(StateType::Viewing, QStringLiteral("cursor_cross.png"), parent)
{
}

ViewingState::ViewingState(StateType type, const QString& cursorFile, QObject* parent)
    : IState(parent), m_type(type), m_cursorFile(cursorFile)
{
    m_longPressTimer.setInterval(kLongPressMs);
    m_longPressTimer.setSingleShot(true);
    connect(&m_longPressTimer, &QTimer::timeout, this, &ViewingState::touchLongClick);
    if (auto* machine = qobject_cast<StateMachine*>(parent))
        m_window = machine->getWindow();
    else
        LOG_E << "parent is nullptr";
}

bool ViewingState::initialize()
{
    settings::Settings* settings = lookup::settings("settings nullptr");
    if (!settings)
        return false;
    settings::EcsSettings* ecs = settings->ecsSettings();
    if (!ecs) {
        LOG_E << "ecs settings nullptr";
        return false;
    }
    m_palette = ecs->getSetting(settings::EcsSettings::SYSTEM_DISPLAY_PALETTE).toInt();
    connect(ecs, &settings::EcsSettings::settingChanged, this,
            [this](settings::EcsSettings::E_EcsSettings key, const QVariant& value) {
                if (key == settings::EcsSettings::SYSTEM_DISPLAY_PALETTE)
                    m_palette = value.toInt();
            });
    IGuiRoot* gui = lookup::guiRoot(lookup::quiet);
    // The screen scale is bounded where it is made; a pick square stays a few pixels to a few
    // hundred whatever it says.
    const double factor = gui ? gui->scaleFactor() : 1.0;
    m_pickHalfSize =
        static_cast<unsigned>(std::clamp(m_pickHalfSize * (std::isfinite(factor) ? factor : 1.0), 1.0, 500.0));
    return true;
}

bool ViewingState::activate()
{
    if (!m_window) {
        LOG_E << "window nullptr";
        return false;
    }
    if (!lookup::guiRoot("gui nullptr"))
        return true;
    IScene* mainScene = lookup::scene(QStringLiteral("main"), "mainScene nullptr");
    if (!mainScene)
        return true;
    setCursor(mainScene);
    return true;
}

void ViewingState::deactivate()
{
    if (!m_window) {
        LOG_E << "sceneControls nullptr";
        return;
    }
    emit m_window->closeObjectSelectionMenu();
}

StateType ViewingState::getStateType() const
{
    return m_type;
}

QString ViewingState::getCursorFileName() const
{
    return m_cursorFile;
}

void ViewingState::closeMenus()
{
    if (!m_window)
        return;
    emit m_window->closeObjectSelectionMenu();
    emit m_window->closeRadialMenu();
    emit m_window->hideCustomButton();
}

bool ViewingState::isRadarMode() const
{
    AppModeManager* modes = lookup::appModeManager(lookup::quiet);
    return modes && modes->mode() == AppModeManager::Radar;
}

// Mouse

void ViewingState::onMouseEvent(IScene* scene, QMouseEvent* event)
{
    closeMenus();
    if (!event)
        return;
    switch (event->type()) {
    case QEvent::MouseButtonPress: onMousePress(scene, event); break;
    case QEvent::MouseButtonRelease: onMouseRelease(scene, event); break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick: onMouseMove(scene, event); break;
    default: break;
    }
}

void ViewingState::onMousePress(IScene* scene, QMouseEvent* event)
{
    if (!scene || !event)
        return;
    if (m_window)
        emit m_window->closeObjectSelectionMenu();
    m_pressPosition = rounded(event->localPos());
    m_pressedButton = event->button();
}

void ViewingState::onMouseRelease(IScene* scene, QMouseEvent* event)
{
    if (!scene || !event)
        return;
    const QPointF position = rounded(event->localPos());
    const double moved = std::abs(position.x() - m_pressPosition.x()) + std::abs(position.y() - m_pressPosition.y());
    if (moved < QGuiApplication::styleHints()->startDragDistance())
        buttonClicked(scene, event->button(), position);
    m_pressedButton = 0;
    m_lastDragPosition = QPointF(0, 0);
}

void ViewingState::onMouseMove(IScene* scene, QMouseEvent* event)
{
    if (!event)
        return;
    buttonDrag(scene, Qt::LeftButton, rounded(event->localPos()));
}

void ViewingState::buttonDrag(IScene* scene, Qt::MouseButton, const QPointF& position)
{
    if (!scene)
        return;
    if (m_lastDragPosition == QPointF(0, 0)) {
        m_lastDragPosition = position;
        return;
    }
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return;
    }
    QGeoCoordinate geo;
    if (m_window && scenePosToGeoCoordinate(scene, position, geo))
        m_window->setCursorGeoPosition(geo);
    const double dx = position.x() - m_lastDragPosition.x();
    const double dy = -(position.y() - m_lastDragPosition.y());
    m_lastDragPosition = position;
    moveScene(sdkScene, dx, dy);
}

void ViewingState::buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position)
{
    if (!isMainScene(scene))
        return;
    if (button == Qt::LeftButton) {
        std::list<std::shared_ptr<IChartObject>> objects;
        if (getObjectsFromScene(scene, position, objects) && !objects.empty())
            onObjectsClicked(objects, scene, position);
    } else if (button == Qt::RightButton) {
        if (m_window)
            emit m_window->openRadialMenu(position);
    }
}

void ViewingState::onObjectsClicked(const std::list<std::shared_ptr<IChartObject>>& objects, IScene* scene,
                                    const QPointF& position)
{
    Q_UNUSED(objects)
    Q_UNUSED(scene)
    Q_UNUSED(position)
}

void ViewingState::moveScene(ISDKScene* sdkScene, double dx, double dy)
{
    if (!sdkScene)
        return;
    QGeoCoordinate centre;
    if (!sdkScene->getCenter(centre))
        return;
    QPointF plane;
    if (!sdkScene->convertPoint(ISDKScene::GeoToPlane, QPointF(centre.longitude(), centre.latitude()), plane)) {
        LOG_D << "CoordinateTransfrom failure";
        return;
    }
    plane -= QPointF(dx, dy);
    QPointF geo;
    if (!sdkScene->convertPoint(ISDKScene::PlaneToGeo, plane, geo)) {
        LOG_D << "CoordinateTransfrom failure";
        return;
    }
    sdkScene->setCenter(QGeoCoordinate(geo.y(), geo.x()));
}

// Wheel, hover, touch

void ViewingState::onWheelEvent(IScene* scene, QWheelEvent* event)
{
    if (!scene || !event)
        return;
    closeMenus();
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return;
    }
    AppModeManager* modes = lookup::appModeManager(lookup::quiet);
    if (!modes)
        return;
    const QPoint delta = event->angleDelta();
    if (modes->mode() == AppModeManager::Radar && isMainScene(scene)) {
        if (auto* radar = dynamic_cast<RadarModeManager*>(modes->getManager(AppModeManager::Radar))) {
            radar->setRangeStep(delta.y() > 0);
            return;
        }
    }
    const double factor = (delta.y() > 0 || delta.x() > 0) ? 1.1 : 0.9;
    sdkScene->zoomAt(factor, event->position());
}

void ViewingState::onHoverEvent(IScene* scene, QHoverEvent* event)
{
    if (!scene || !event)
        return;
    if (event->type() == QEvent::HoverEnter)
        setCursor(scene);
    QGeoCoordinate geo;
    if (scenePosToGeoCoordinate(scene, rounded(event->posF()), geo) && m_window)
        m_window->setCursorGeoPosition(geo);
}

void ViewingState::onTouchEvent(IScene* scene, QTouchEvent* event)
{
    if (!scene || !event)
        return;
    const auto& points = event->touchPoints();
    if (points.size() == 1) {
        const QPointF position = points.first().pos();
        switch (event->type()) {
        case QEvent::TouchBegin:
            closeMenus();
            m_longPressScene = scene;
            m_longPressItem = scene->item();
            m_pressPosition = position;
            m_longPressTimer.start();
            break;
        case QEvent::TouchEnd:
            m_pinchDistance = 0.0;
            if (m_longPressTimer.isActive()) {
                buttonClicked(scene, Qt::LeftButton, position);
                m_longPressTimer.stop();
            }
            m_lastDragPosition = QPointF(0, 0);
            break;
        case QEvent::TouchUpdate:
            m_longPressTimer.stop();
            buttonDrag(scene, Qt::LeftButton, position);
            break;
        default: break;
        }
    } else if (points.size() == 2 && !isRadarMode()) {
        m_longPressTimer.stop();
        m_lastDragPosition = QPointF(0, 0);
        processTouchZoom(scene, event);
    }
}

void ViewingState::touchLongClick()
{
    // The item may have gone while the finger was held.
    if (!m_longPressItem)
        return;
    buttonClicked(m_longPressScene, Qt::RightButton, m_pressPosition);
}

void ViewingState::processTouchZoom(IScene* scene, QTouchEvent* event)
{
    if (!event || event->touchPoints().size() < 2)
        return;
    const QPointF p0 = event->touchPoints().at(0).pos();
    const QPointF p1 = event->touchPoints().at(1).pos();
    if (!scene) {
        LOG_E << "scene is nullptr";
        return;
    }
    if (event->type() == QEvent::TouchBegin) {
        m_pinchDistance = std::hypot(p0.x() - p1.x(), p0.y() - p1.y());
        return;
    }
    if (event->type() != QEvent::TouchUpdate)
        return;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return;
    }
    const double distance = std::hypot(p0.x() - p1.x(), p0.y() - p1.y());
    const double previous = m_pinchDistance;
    m_pinchDistance = distance;
    if (previous <= 0.0)
        return;
    sdkScene->zoomAt(distance / previous, p1 + (p0 - p1) * 0.5);
}

// Conversions

bool ViewingState::scenePosToGeoCoordinate(IScene* scene, const QPointF& position, QGeoCoordinate& out) const
{
    if (!scene) {
        LOG_E << "scene is nullptr";
        return false;
    }
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return false;
    }
    QPointF geo;
    if (!sdkScene->convertPoint(ISDKScene::ItemToGeo, position, geo))
        return false;
    out.setLatitude(geo.y());
    out.setLongitude(geo.x());
    return true;
}

bool ViewingState::createRectangleGeometry(IScene* scene, const QPointF& position, QGeoCoordinate& first,
                                           QGeoCoordinate& second)
{
    if (!scene)
        return false;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene is nullptr";
        return false;
    }
    const double x = position.x();
    const double y = position.y();
    const double h = m_pickHalfSize;
    const QPointF c1(std::trunc(x - h), std::trunc(y + h));
    const QPointF c2(std::trunc(x + h), std::trunc(y - h));
    QTransform turn;
    turn.translate(x, y);
    turn.rotate(sdkScene->getRotation());
    turn.translate(-x, -y);
    QPointF geo1;
    QPointF geo2;
    if (!sdkScene->convertPoint(ISDKScene::ItemToGeo, turn.map(c1), geo1) ||
        !sdkScene->convertPoint(ISDKScene::ItemToGeo, turn.map(c2), geo2))
        return false;
    first = QGeoCoordinate(geo2.y(), geo2.x());
    second = QGeoCoordinate(geo1.y(), geo1.x());
    return true;
}

bool ViewingState::getObjectsFromScene(IScene* scene, const QPointF& position,
                                       std::list<std::shared_ptr<IChartObject>>& objects)
{
    if (!scene)
        return false;
    ISDKScene* sdkScene = scene->sdkScene();
    if (!sdkScene) {
        LOG_E << "sdk scene nullptr";
        return false;
    }
    QGeoCoordinate first;
    QGeoCoordinate second;
    if (!createRectangleGeometry(scene, position, first, second))
        return false;
    return sdkScene->getObjectsInRect(first, second, objects);
}

void ViewingState::setCursor(IScene* scene)
{
    QQuickItem* item = scene ? scene->item() : nullptr;
    if (!item)
        return;
    QString folder = QStringLiteral("Day/");
    if (m_palette == 1)
        folder = QStringLiteral("Dusk/");
    else if (m_palette == 2)
        folder = QStringLiteral("Night/");
    QPixmap picture(kCursorRoot + folder + getCursorFileName());
    if (picture.isNull())
        return;
    picture = picture.scaled(kCursorSize, kCursorSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    item->setCursor(QCursor(picture, kCursorSize / 2, kCursorSize / 2));
}

}  // namespace korvel::ecs::gui
