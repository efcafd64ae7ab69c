// The user objects on a scene: manual updates in magenta, user-chart objects in orange, the
// geometry being edited dashed with a square on each point and the selected point filled.
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "ScenePainter.h"
#include "sdk/CustomLayers.h"
#include "sdk/UserObjectRecords.h"

namespace sim {

namespace {

constexpr double kMetresPerMile = 1852.0;
constexpr int kCircleSteps = 48;

bool itemOf(const ViewProjection& projection, const QGeoCoordinate& geo, QPointF& item)
{
    return geo.isValid() && projection.geoToItem(QPointF(geo.longitude(), geo.latitude()), item);
}

// The item points of the geometry; a circle becomes its outline. Empty when a point is off
// the projection.
QPolygonF outline(const ViewProjection& projection, const std::vector<QGeoCoordinate>& points, bool circle,
                  double radiusNm)
{
    QPolygonF polygon;
    if (circle) {
        if (points.empty())
            return polygon;
        for (int i = 0; i <= kCircleSteps; ++i) {
            QPointF item;
            const QGeoCoordinate at =
                points.front().atDistanceAndAzimuth(radiusNm * kMetresPerMile, 360.0 * i / kCircleSteps);
            if (!itemOf(projection, at, item))
                return {};
            polygon.append(item);
        }
        return polygon;
    }
    for (const QGeoCoordinate& point : points) {
        QPointF item;
        if (!itemOf(projection, point, item))
            return {};
        polygon.append(item);
    }
    return polygon;
}

void drawShape(QPainter& p, const QPolygonF& shape, bool closed, bool single, const QColor& colour)
{
    if (shape.isEmpty())
        return;
    if (single) {
        p.setBrush(colour);
        p.drawEllipse(shape.front(), 5, 5);
        p.setBrush(Qt::NoBrush);
        return;
    }
    if (closed) {
        QColor fill = colour;
        fill.setAlpha(50);
        p.setBrush(fill);
        p.drawPolygon(shape);
        p.setBrush(Qt::NoBrush);
    } else {
        p.drawPolyline(shape);
    }
}

}  // namespace

void paintUserObjects(QPainter& p, const SceneSnapshot& s, const ViewProjection& projection)
{
    const bool night = s.palette == 2;
    for (const UserObjectPicture& object : s.userObjects) {
        const QColor colour = object.userChart ? (night ? QColor(150, 90, 0) : QColor(235, 130, 0))
                                               : (night ? QColor(120, 0, 110) : QColor(210, 0, 190));
        p.setPen(QPen(colour, 2.5));
        const bool circle = object.type == MU::GeometryObject::Circle;
        const QPolygonF shape = outline(projection, object.points, circle, object.radiusNm);
        drawShape(p, shape, circle || object.type == MU::GeometryObject::Area,
                  object.type == MU::GeometryObject::Point || object.type == MU::GeometryObject::Point3D, colour);
    }
    if (!s.editGeometry)
        return;
    const auto& edit = *s.editGeometry;
    const QColor colour = toolLayerColour(s.palette);
    QPolygonF points = outline(projection, edit.points, false, 0.0);
    if (points.isEmpty())
        return;
    p.setPen(QPen(colour, 2.0, Qt::DashLine));
    if (edit.type == IGeometryEditLayer::Circle && points.size() >= 2) {
        const double radius = std::hypot(points[1].x() - points[0].x(), points[1].y() - points[0].y());
        p.drawEllipse(points[0], radius, radius);
        p.drawLine(points[0], points[1]);
    } else if (edit.type == IGeometryEditLayer::Area || edit.type == IGeometryEditLayer::SearchAndRescueArea) {
        p.drawPolygon(points);
    } else if (edit.type == IGeometryEditLayer::Line) {
        p.drawPolyline(points);
    }
    p.setPen(QPen(colour, 2.0));
    for (const QPointF& point : points)
        p.drawRect(QRectF(point - QPointF(5, 5), QSizeF(10, 10)));
    p.setBrush(colour);
    for (const QPointF& selected : outline(projection, edit.selection, false, 0.0))
        p.drawRect(QRectF(selected - QPointF(6, 6), QSizeF(12, 12)));
    p.setBrush(Qt::NoBrush);
}

}  // namespace sim
