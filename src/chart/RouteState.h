#pragma once
#include <QMetaObject>
#include <QPointer>
#include <QRectF>

#include <memory>

#include "chart/ViewingState.h"

class IRouteEditLayer;
struct RouteElement;

namespace korvel::ecs::gui {

class RoutesEditModel;

// The route editing tool: on the main chart the route element under the pointer is highlighted,
// waypoints and event marks are selected and dragged, a click on a leg or free water inserts a
// waypoint and a right click offers "Delete". Every change goes to the route editor; the
// engine's edit layer only says what lies under the pointer. The overview stays the viewing
// state's.
class RouteState : public ViewingState
{
    Q_OBJECT
public:
    explicit RouteState(QObject* parent = nullptr);

    bool activate() override;
    void deactivate() override;
    void onWheelEvent(IScene* scene, QWheelEvent* event) override;
    void onHoverEvent(IScene* scene, QHoverEvent* event) override;
    void onTouchEvent(IScene* scene, QTouchEvent* event) override;
    void onMousePress(IScene* scene, QMouseEvent* event) override;
    void onMouseRelease(IScene* scene, QMouseEvent* event) override;
    void buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position) override;
    void buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position) override;

    // The geographic pick rectangle around the position: (div(resolution, 1000) × 5) px each way.
    bool getGeoRect(IScene* scene, const QPointF& position, QRectF& rect);
    // The route element under the position, waypoints first.
    bool checkHoverRouteObject(IScene* scene, const QPointF& position, std::shared_ptr<RouteElement>& element);

    const std::shared_ptr<IRouteEditLayer>& editLayer() const { return m_layer; }
    const std::shared_ptr<RouteElement>& draggedElement() const { return m_dragged; }
    bool deleteButtonShown() const { return static_cast<bool>(m_deleteConnection); }

public slots:
    void onDeleteButtonClicked();

private:
    void selectPoint(const std::shared_ptr<RouteElement>& element);
    void movePoint(const std::shared_ptr<RouteElement>& element, bool finished);
    void insertPoint(unsigned index, const QGeoCoordinate& position);
    void updatePointPosition(IScene* scene, const QGeoCoordinate& position);
    void showDeleteButton(const QPointF& position);
    void hideDeleteWPButton();
    void refresh(IScene* scene);
    // Ends a drag: a moved element is committed before it is let go.
    void releaseDragged();

    std::shared_ptr<IRouteEditLayer> m_layer;
    QPointer<RoutesEditModel> m_model;
    std::shared_ptr<RouteElement> m_dragged;
    bool m_draggedMoved = false;
    std::shared_ptr<RouteElement> m_forDeletion;
    QMetaObject::Connection m_deleteConnection;
};

}  // namespace korvel::ecs::gui
