#pragma once
#include <memory>
#include <utility>
#include <vector>

#include <QGeoCoordinate>
#include <QMetaObject>

#include "chart/ViewingState.h"

class IChartObject;
class IGeometryEditLayer;

namespace korvel::ecs::gui {

// Distance from P to the segment AB, each given as (x, y); a segment of no length gives |P - A|.
double minDistance(std::pair<double, double> a, std::pair<double, double> b, std::pair<double, double> p);

// Editing the points of the main scene's geometry edit layer with mouse and touch: a click adds
// by the layer's kind, a drag moves the point under the press, a right click offers "Delete";
// points stay inside the layer's boundary, and after every change the whole list goes to the
// geometry's owners. On the overview the state only pans and zooms.
class EditGeometryState : public ViewingState
{
    Q_OBJECT
public:
    // The edit layer (layer 11 of the main scene) is looked up here, once.
    explicit EditGeometryState(QObject* parent = nullptr);

    void deactivate() override;
    void onHoverEvent(IScene* scene, QHoverEvent* event) override;
    void onTouchEvent(IScene* scene, QTouchEvent* event) override;
    void onMousePress(IScene* scene, QMouseEvent* event) override;
    void onMouseRelease(IScene* scene, QMouseEvent* event) override;
    void onMouseMove(IScene* scene, QMouseEvent* event) override;
    void buttonDrag(IScene* scene, Qt::MouseButton button, const QPointF& position) override;
    void buttonClicked(IScene* scene, Qt::MouseButton button, const QPointF& position) override;

    // The first edit point in the pick square around the position, or null.
    std::shared_ptr<IChartObject> pointUnderCursor(IScene* scene, const QPointF& position);
    // Highlights the edit point under the position, or none.
    void processSelector(IScene* scene, const QPointF& position);
    void moveDragPoint(IScene* scene, const QPointF& position);
    // Where a new point goes into a line or area: after the first point of the nearest segment,
    // the closing segment (last back to first) appending; the earlier segment wins a tie.
    static int caclNearestPoint(const std::vector<QGeoCoordinate>& points, const QGeoCoordinate& position);
    // Strictly inside a two-point boundary (south-west, north-east; it may cross 180°).
    bool isWithinBorder(const QGeoCoordinate& position) const;
    // Onto a two-point boundary; other boundaries leave the position as it is.
    void fitPointIntoBoundary(QGeoCoordinate& position) const;
    // Hands the layer's points to the geometry's owners.
    void sendPoints();
    void showDeleteButton(IScene* scene, const QPointF& position);

    IGeometryEditLayer* editLayer() const { return m_editLayer; }
    bool deleteConnected() const { return static_cast<bool>(m_deleteConnection); }

private:
    // The edit points in the pick square around the position, in the scene's order; an object
    // whose class does not read ends the list.
    std::vector<std::shared_ptr<IChartObject>> editPointsUnder(IScene* scene, const QPointF& position);
    void deleteSelectedPoint();
    // The index an edit point carries; false when it cannot be read.
    static bool pointIndex(const std::shared_ptr<IChartObject>& point, int& index);

    IGeometryEditLayer* m_editLayer = nullptr;
    std::shared_ptr<IChartObject> m_draggedPoint;
    std::shared_ptr<IChartObject> m_selectedPoint;
    QMetaObject::Connection m_deleteConnection;
};

}  // namespace korvel::ecs::gui
