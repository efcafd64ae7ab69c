// The tools' layers on a scene: the ERBL line with its range and bearing, the loupe's outline
// of what the overview shows, the user markers with their highlight, the zoom rectangle, the
// search's commence point and area (layer 12) and the man-overboard mark. What the layers keep is copied into the frame's
// snapshot here too, so that the rest of the painter needs no knowledge of them.
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <GeographicLib/Geodesic.hpp>

#include "FakeLayers.h"
#include "ScenePainter.h"
#include "core/utils/DirectionText.h"
#include "sdk/CustomLayers.h"

namespace sim {

// Palettes 1 and 2 have a bright and a dim yellow of their own; any other number, an unknown one
// included, gets the default magenta.
QColor toolLayerColour(int palette)
{
    switch (palette) {
    case 1: return {220, 220, 120};
    case 2: return {140, 140, 60};
    default: return {200, 0, 160};
    }
}

namespace {

// The international nautical mile, exact by definition. Units.h declares the same name in sim, so
// including it here would make the unqualified use in erblLabel ambiguous.
constexpr double kMetresPerNm = 1852.0;

// A default-constructed QGeoCoordinate is not valid, so an unset position ends here before the
// projection is asked, and the callers draw nothing for it. The projection takes x as longitude
// and y as latitude, the reverse of QGeoCoordinate's own order.
bool toItem(const ViewProjection& projection, const QGeoCoordinate& geo, QPointF& item)
{
    return geo.isValid() && projection.geoToItem(QPointF(geo.longitude(), geo.latitude()), item);
}

// Needs both ends on the view: if either does not project, neither the line nor its label is
// drawn. The label is computed from the geographic positions, so the view's scale and rotation do
// not change its figures.
void paintErbl(QPainter& p, const SceneSnapshot& s, const ViewProjection& projection, const QColor& colour)
{
    QPointF origin;
    QPointF end;
    if (!s.erbl || !toItem(projection, s.erbl->origin, origin) || !toItem(projection, s.erbl->point, end))
        return;
    p.setPen(QPen(colour, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawLine(origin, end);
    p.drawEllipse(origin, 4, 4);
    p.drawLine(end + QPointF(-6, 0), end + QPointF(6, 0));
    p.drawLine(end + QPointF(0, -6), end + QPointF(0, 6));

    const QString label = erblLabel(s.erbl->origin, s.erbl->point);
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    // The bounding rectangle is relative to the text's baseline, not to the item, so the box is
    // moved by the difference between its bottom left corner and the wanted place. With the end at
    // (100, 100) that corner lands at (110, 90), above and to the right of the cross.
    const QRectF box = QFontMetricsF(font).boundingRect(label).adjusted(-4, -2, 4, 2);
    const QRectF at = box.translated(end + QPointF(10, -10) - box.bottomLeft());
    p.fillRect(at, QColor(255, 255, 255, 200));
    p.setPen(colour);
    p.drawText(at, Qt::AlignCenter, label);
}

}  // namespace

// Range and initial bearing of the geodesic from origin to point, so swapping the two arguments
// changes the bearing.
QString erblLabel(const QGeoCoordinate& origin, const QGeoCoordinate& point)
{
    double metres = 0.0, azimuth = 0.0, back = 0.0;
    GeographicLib::Geodesic::WGS84().Inverse(origin.latitude(), origin.longitude(), point.latitude(), point.longitude(),
                                             metres, azimuth, back);
    // Inverse gives the azimuth from -180 to 180 degrees clockwise from north; negative ones are
    // turned into compass bearings, so -90 becomes 270.
    const double bearing = azimuth < 0.0 ? azimuth + 360.0 : azimuth;
    // Two decimals of a mile: 2778 m is shown as "1.50 NM".
    return QStringLiteral("%1 NM  %2\u00b0")
        .arg(metres / kMetresPerNm, 0, 'f', 2)
        .arg(korvel::ecs::direction::text(bearing, 1, 3));
}

namespace {

// One corner that does not project drops the whole outline, since joining the others would show a
// shape the loupe does not cover.
void paintLoupeContour(QPainter& p, const SceneSnapshot& s, const ViewProjection& projection, const QColor& colour)
{
    QPolygonF outline;
    for (const QGeoCoordinate& corner : s.loupeContour) {
        QPointF item;
        if (!toItem(projection, corner, item))
            return;
        outline.append(item);
    }
    if (outline.size() < 3)
        return;
    p.setPen(QPen(colour, 2.0, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(outline);
}

// Unlike the outlines, markers stand alone: one that does not project is skipped and the rest are
// still drawn.
void paintMarkers(QPainter& p, const SceneSnapshot& s, const ViewProjection& projection, const QColor& colour)
{
    QFont font = p.font();
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    for (const auto& [index, position] : s.markers) {
        QPointF at;
        if (!toItem(projection, position, at))
            continue;
        QPolygonF diamond;
        diamond << at + QPointF(0, -8) << at + QPointF(8, 0) << at + QPointF(0, 8) << at + QPointF(-8, 0);
        // Pen and brush are set anew for each marker, because a highlighted one leaves a dashed
        // pen and no brush behind.
        p.setPen(QPen(colour, 2.0));
        p.setBrush(QColor(255, 255, 255, 160));
        p.drawPolygon(diamond);
        p.drawText(at + QPointF(10, -6), QString::number(index));
        // The highlight is matched by position, not by index, so two markers at the same place
        // would both get the ring. An invalid position means that none is highlighted.
        if (s.highlightedMarker.isValid() && s.highlightedMarker == position) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(colour, 1.5, Qt::DashLine));
            p.drawEllipse(at, 14, 14);
        }
    }
}

void paintZoomRectangle(QPainter& p, const SceneSnapshot& s, const ViewProjection& projection, const QColor& colour)
{
    QPolygonF outline;
    for (const QGeoCoordinate& corner : s.zoomRectangle) {
        QPointF item;
        if (!toItem(projection, corner, item))
            return;
        outline.append(item);
    }
    // The rectangle is drawn only with exactly four corners; an empty list, with no zoom in
    // progress, ends here.
    if (outline.size() != 4)
        return;
    QColor fill = colour;
    // An alpha of 40 out of 255 tints the rectangle to about 16 percent, so that the chart stays
    // readable under it.
    fill.setAlpha(40);
    p.setPen(QPen(colour, 1.5, Qt::DashLine));
    p.setBrush(fill);
    p.drawPolygon(outline);
}

// The area and the commence point are independent: either can be drawn without the other. Corners
// that do not project are left out here and the area is drawn from those that remain.
void paintSearch(QPainter& p, const SceneSnapshot& s, const ViewProjection& projection, const QColor& colour)
{
    QPolygonF area;
    for (const QGeoCoordinate& corner : s.searchArea) {
        QPointF item;
        if (toItem(projection, corner, item))
            area.append(item);
    }
    p.setPen(QPen(colour, 2.0, Qt::DashDotLine));
    p.setBrush(Qt::NoBrush);
    // Three or more corners close to a polygon, two give a plain line, and one or none draws
    // nothing.
    if (area.size() >= 3)
        p.drawPolygon(area);
    else if (area.size() == 2)
        p.drawLine(area[0], area[1]);
    QPointF at;
    if (!toItem(projection, s.searchCommencePoint, at))
        return;
    // A circle with a cross: the commence search point.
    p.setPen(QPen(colour, 2.0));
    // The brush is still empty from the area above, so the circle stays open and the chart shows
    // through.
    p.drawEllipse(at, 8, 8);
    p.drawLine(at + QPointF(-12, 0), at + QPointF(12, 0));
    p.drawLine(at + QPointF(0, -12), at + QPointF(0, 12));
}

// Uses fixed colours instead of the palette's, and draws nothing while the own ship has no valid
// mark.
void paintMobMark(QPainter& p, const SceneSnapshot& s, const ViewProjection& projection)
{
    QPointF at;
    if (!toItem(projection, s.ownShip.mobMark, at))
        return;
    // Red circle with a white cross, and its name beside it.
    const QColor red(230, 20, 20);
    p.setPen(QPen(Qt::white, 2.0));
    p.setBrush(red);
    p.drawEllipse(at, 10, 10);
    p.drawLine(at + QPointF(-6, -6), at + QPointF(6, 6));
    p.drawLine(at + QPointF(-6, 6), at + QPointF(6, -6));
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(red);
    p.drawText(at + QPointF(14, 5), QStringLiteral("POB"));
}

}  // namespace

// A layer that is absent, of another type or hidden leaves its fields in the snapshot as they
// came, so the caller should pass a fresh one. Where a layer's mutex is taken, it is held only for
// the copy and released before the next layer is looked at, so no two are held together here.
void snapshotToolLayers(const FakeSDKScene& scene, SceneSnapshot& snapshot)
{
    if (const auto* erbl = dynamic_cast<const FakeErblLayer*>(scene.layer(CLT_Erbl)); erbl && erbl->isVisible()) {
        std::lock_guard<std::mutex> lock(erbl->mutex);
        snapshot.erbl = SceneSnapshot::Erbl{erbl->origin, erbl->heading, erbl->point};
    }
    if (const auto* loupe = dynamic_cast<const FakeLoupeContourLayer*>(scene.layer(CLT_LoupeContour));
        loupe && loupe->isVisible()) {
        std::lock_guard<std::mutex> lock(loupe->mutex);
        snapshot.loupeContour = loupe->contour;
    }
    if (const auto* edit = dynamic_cast<const FakeGeometryEditLayer*>(scene.layer(CLT_GeometryEdit));
        edit && edit->isVisible()) {
        SceneSnapshot::EditGeometry geometry;
        geometry.type = edit->getGeometryType();
        geometry.points = edit->getPoints();
        geometry.selection = edit->selection();
        // A visible edit layer without points counts as no geometry, so the snapshot's field stays
        // unset.
        if (!geometry.points.empty())
            snapshot.editGeometry = std::move(geometry);
    }
    if (const auto* markers = dynamic_cast<const FakeMarkersLayer*>(scene.layer(CLT_Markers));
        markers && markers->isVisible()) {
        std::lock_guard<std::mutex> lock(markers->mutex);
        for (const Marker& marker : markers->markers)
            snapshot.markers.emplace_back(marker.index, marker.position);
        snapshot.highlightedMarker = markers->highlighted;
    }
    if (const auto* zoom = dynamic_cast<const FakeZoomToolLayer*>(scene.layer(CLT_ZoomTool));
        zoom && zoom->isVisible()) {
        std::lock_guard<std::mutex> lock(zoom->mutex);
        snapshot.zoomRectangle = zoom->rectangle;
    }
    if (const auto* search = dynamic_cast<const FakeSARLayer*>(scene.layer(CLT_SearchAndRescue));
        search && search->isVisible()) {
        std::lock_guard<std::mutex> lock(search->mutex);
        snapshot.searchCommencePoint = search->commencePoint;
        snapshot.searchArea = search->searchArea;
    }
}

// The order is the stacking order: later layers cover earlier ones, and the man-overboard mark
// comes last so that none of these hides it. The helpers set the pen, brush and font they need
// without restoring them, so the painter comes back changed.
void paintToolLayers(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection)
{
    const QColor colour = toolLayerColour(scene.palette);
    paintLoupeContour(painter, scene, projection, colour);
    paintErbl(painter, scene, projection, colour);
    paintMarkers(painter, scene, projection, colour);
    paintZoomRectangle(painter, scene, projection, colour);
    paintSearch(painter, scene, projection, colour);
    paintMobMark(painter, scene, projection);
}

}  // namespace sim
