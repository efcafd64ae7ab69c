// The user objects on a scene: manual updates in magenta, user-chart objects in orange, the
// geometry being edited dashed with a square on each point and the selected point filled.
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "ScenePainter.h"
#include "UserObjectsLayer.h"
#include "sdk/CustomLayers.h"
#include "sdk/UserObjectRecords.h"

namespace sim {

namespace {

// Converts radiusNm into the metres that atDistanceAndAzimuth takes: 2 NM becomes 3704 m.
constexpr double kMetresPerMile = 1852.0;
// Each step turns 7.5° (360 / 48). More steps give a rounder circle but cost one projection each,
// for each circle drawn.
constexpr int kCircleSteps = 48;
// Serves both as the size below which an object collapses to a dot and as the width of the pen
// that draws the dot, so the two stay matched.
constexpr double kDotPixels = 3.0;

// The projection takes x as longitude and y as latitude, the reverse of QGeoCoordinate's order. An
// invalid coordinate fails before it reaches the projection.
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
        // The inclusive bound gives 49 points: the last, at 360°, falls on the first, so the
        // outline closes even when drawn as a polyline.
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
        // One point that can't be projected discards the whole shape; skipping just that point
        // would join its neighbours with an edge the object doesn't have.
        if (!itemOf(projection, point, item))
            return {};
        polygon.append(item);
    }
    return polygon;
}

// The object's extent meets the view, also across 180°.
bool inView(const QRectF& view, const QRectF& bounds)
{
    if (!std::isfinite(bounds.x()) || !std::isfinite(bounds.y()) || !std::isfinite(bounds.width()) ||
        !std::isfinite(bounds.height()))
        return true;  // no extent known: drawn
    // Longitudes of the same place may differ by a full turn. With a view of 178 to 182, an object
    // at -179 to -178 misses unshifted, but +360 moves it to 181 to 182 and it meets the view.
    for (const double shift : {0.0, 360.0, -360.0}) {
        const QRectF b = bounds.translated(shift, 0.0);
        // The comparisons include equality, so the zero-size bounds of a single point still count;
        // QRectF::intersects would reject them.
        if (view.left() <= b.right() && b.left() <= view.right() && view.top() <= b.bottom() &&
            b.top() <= view.bottom())
            return true;
    }
    return false;
}

// Strokes with the pen the caller has set and leaves the brush at NoBrush after filling, so one
// object's fill doesn't leak into the next.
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

void drawUserObjects(QPainter& p, const std::vector<UserObjectPicture>& pictures, const SceneView& sceneView,
                     int palette)
{
    const bool night = palette == 2;
    const ViewProjection projection(sceneView);
    // Only what the view shows is projected and drawn.
    QRectF view = sceneView.geoBounds();
    // Widens the view by 5% on each side, so a 2° wide view tests 2.2° and objects just past the
    // edge aren't dropped.
    view.adjust(-view.width() * 0.05, -view.height() * 0.05, view.width() * 0.05, view.height() * 0.05);
    const auto colourOf = [night](bool userChart) {
        return userChart ? (night ? QColor(150, 90, 0) : QColor(235, 130, 0))
                         : (night ? QColor(120, 0, 110) : QColor(210, 0, 190));
    };
    // A line or area smaller than a few pixels at this scale is one dot; the dots of a kind are
    // drawn together.
    QPolygonF dots[2];
    for (const UserObjectPicture& object : pictures) {
        // An empty view rectangle switches the culling off, and all objects go on to be drawn.
        if (!view.isEmpty() && !inView(view, object.bounds))
            continue;
        const bool single = object.type == MU::GeometryObject::Point || object.type == MU::GeometryObject::Point3D;
        QPointF low, high;
        if (!single && projection.geoToItem(object.bounds.topLeft(), low) &&
            projection.geoToItem(object.bounds.bottomRight(), high) && std::abs(high.x() - low.x()) < kDotPixels &&
            std::abs(high.y() - low.y()) < kDotPixels) {
            dots[object.userChart ? 1 : 0].append((low + high) / 2.0);
            continue;
        }
        const QColor colour = colourOf(object.userChart);
        p.setPen(QPen(colour, 2.5));
        const bool circle = object.type == MU::GeometryObject::Circle;
        const QPolygonF shape = outline(projection, object.points, circle, object.radiusNm);
        drawShape(p, shape, circle || object.type == MU::GeometryObject::Area, single, colour);
    }
    // The flag doubles as the array index. Dots come after the full shapes, with user-chart dots
    // last and so on top.
    for (const bool userChart : {false, true}) {
        if (dots[userChart].isEmpty())
            continue;
        p.setPen(QPen(colourOf(userChart), kDotPixels, Qt::SolidLine, Qt::SquareCap));
        p.drawPoints(dots[userChart]);
    }
}

void paintUserObjects(QPainter& p, const SceneSnapshot& s, const ViewProjection& projection)
{
    if (s.userObjectsLayer)
        s.userObjectsLayer->paint(p, s.userObjects, s.view, s.palette);
    else if (s.userObjects)
        drawUserObjects(p, *s.userObjects, s.view, s.palette);
    if (!s.editGeometry)
        return;
    const auto& edit = *s.editGeometry;
    const QColor colour = toolLayerColour(s.palette);
    QPolygonF points = outline(projection, edit.points, false, 0.0);
    if (points.isEmpty())
        return;
    p.setPen(QPen(colour, 2.0, Qt::DashLine));
    if (edit.type == IGeometryEditLayer::Circle && points.size() >= 2) {
        // The radius is measured in pixels between the centre and the second point: (100, 100) and
        // (130, 140) give 50. With only one point so far, just its square appears.
        const double radius = std::hypot(points[1].x() - points[0].x(), points[1].y() - points[0].y());
        p.drawEllipse(points[0], radius, radius);
        p.drawLine(points[0], points[1]);
    } else if (edit.type == IGeometryEditLayer::Area || edit.type == IGeometryEditLayer::SearchAndRescueArea) {
        p.drawPolygon(points);
    } else if (edit.type == IGeometryEditLayer::Line) {
        p.drawPolyline(points);
    }
    // Back to a solid line, as the small squares would look broken with the dashed pen.
    p.setPen(QPen(colour, 2.0));
    for (const QPointF& point : points)
        p.drawRect(QRectF(point - QPointF(5, 5), QSizeF(10, 10)));
    // Filled 12-pixel squares go over the 10-pixel ones, so they must be drawn second.
    p.setBrush(colour);
    for (const QPointF& selected : outline(projection, edit.selection, false, 0.0))
        p.drawRect(QRectF(selected - QPointF(6, 6), QSizeF(12, 12)));
    p.setBrush(Qt::NoBrush);
}

}  // namespace sim
