// The shown routes on a scene: legs as the engine follows them, the cross-track limits as thin
// lines beside them (when they lie clear of the leg), and the waypoints as circles with their names. The active voyage is drawn
// the same way over them in its own colour, its next waypoint filled; the route under edit over
// all, with its event marks as diamonds and the hover highlight as a ring; and the logbook's track.
#include <cmath>

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include "RouteGeometry.h"
#include "ScenePainter.h"

namespace sim {

namespace {

constexpr double kMinLimitOffsetPx = 5.0;

QColor routeColour(int palette)
{
    switch (palette) {
    case 1: return {200, 110, 30};
    case 2: return {110, 60, 20};
    default: return {230, 100, 0};
    }
}

QColor voyageColour(int palette)
{
    switch (palette) {
    case 1: return {200, 40, 90};
    case 2: return {120, 20, 50};
    default: return {220, 0, 80};
    }
}

// The leg in item pixels; points the projection cannot place are left out.
QPolygonF legInItem(const Waypoint& from, const Waypoint& to, const ViewProjection& projection, double step)
{
    QPolygonF polygon;
    for (const QPointF& point : legTrack(from, to, step, 2000)) {
        QPointF item;
        if (projection.geoToItem(point, item))
            polygon.append(item);
    }
    return polygon;
}

// The line `offset` pixels to the right of the way the polyline runs (negative: to the left).
QPolygonF beside(const QPolygonF& line, double offset)
{
    QPolygonF result;
    for (int i = 0; i < line.size(); ++i) {
        const QPointF previous = line[std::max(0, i - 1)], next = line[std::min(line.size() - 1, i + 1)];
        const QPointF direction = next - previous;
        const double length = std::hypot(direction.x(), direction.y());
        if (length <= 0.0)
            continue;
        // Screen y points down: the right-hand side of (dx, dy) is (-dy, dx).
        result.append(line[i] + QPointF(-direction.y(), direction.x()) * (offset / length));
    }
    return result;
}

void paintRoute(QPainter& painter, const Route& route, const QColor& colour, int filled, double metresPerPixel,
                const ViewProjection& projection)
{
    const double step = std::max(50.0, metresPerPixel * 10.0);
    const std::vector<Waypoint>& wps = route.waypoints;
    for (size_t i = 0; i + 1 < wps.size(); ++i) {
        const QPolygonF leg = legInItem(wps[i], wps[i + 1], projection, step);
        if (leg.size() < 2)
            continue;
        painter.setPen(QPen(colour, 2.0));
        painter.drawPolyline(leg);
        painter.setPen(QPen(colour, 1.0, Qt::DashLine));
        for (double xtd : {wps[i].xtdStarboard, -wps[i].xtdPort}) {
            const double offset = metresPerPixel > 0.0 ? xtd * 1852.0 / metresPerPixel : 0.0;
            // A limit this close to its leg would read as the leg drawn twice.
            if (std::isfinite(offset) && std::abs(offset) >= kMinLimitOffsetPx)
                painter.drawPolyline(beside(leg, offset));
        }
    }
    painter.setPen(QPen(colour, 2.0));
    for (size_t i = 0; i < wps.size(); ++i) {
        QPointF at;
        if (!isFollowable(wps[i].position) ||
            !projection.geoToItem(QPointF(wps[i].position.longitude(), wps[i].position.latitude()), at))
            continue;
        painter.setBrush(static_cast<int>(i) == filled ? QBrush(colour) : QBrush(Qt::NoBrush));
        painter.drawEllipse(at, 5.0, 5.0);
        const QString name =
            wps[i].name.empty() ? QStringLiteral("WP %1").arg(i + 1) : QString::fromStdWString(wps[i].name);
        painter.drawText(at + QPointF(8.0, -6.0), name);
    }
}

QColor editColour(int palette)
{
    switch (palette) {
    case 1: return {40, 150, 200};
    case 2: return {20, 80, 110};
    default: return {0, 120, 220};
    }
}

void paintEventMarks(QPainter& painter, const Route& route, const ViewProjection& projection)
{
    for (const Waypoint& wp : route.waypoints) {
        for (const RouteEventMark& mark : wp.eventMarks) {
            QPointF at;
            if (!isFollowable(mark.position) ||
                !projection.geoToItem(QPointF(mark.position.longitude(), mark.position.latitude()), at))
                continue;
            painter.drawPolygon(
                QPolygonF({at + QPointF(0, -6), at + QPointF(6, 0), at + QPointF(0, 6), at + QPointF(-6, 0)}));
        }
    }
}

}  // namespace

void paintRoutes(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection)
{
    if (scene.routes.empty() && !scene.voyage && !scene.edited)
        return;
    const double metresPerPixel = scene.view.metresPerPixel();
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    for (const auto& route : scene.routes)
        paintRoute(painter, *route, routeColour(scene.palette), -1, metresPerPixel, projection);
    if (scene.voyage)
        paintRoute(painter, *scene.voyage, voyageColour(scene.palette), scene.voyageNext, metresPerPixel, projection);
    if (scene.edited) {
        const QColor colour = editColour(scene.palette);
        paintRoute(painter, *scene.edited, colour, -1, metresPerPixel, projection);
        painter.setBrush(Qt::NoBrush);
        paintEventMarks(painter, *scene.edited, projection);
        QPointF at;
        if (scene.editHighlight && isFollowable(*scene.editHighlight) &&
            projection.geoToItem(QPointF(scene.editHighlight->longitude(), scene.editHighlight->latitude()), at)) {
            painter.setPen(QPen(colour, 3.0));
            painter.drawEllipse(at, 10.0, 10.0);
        }
    }
    painter.restore();
}

void paintLogbookTrack(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection)
{
    if (!scene.logbookTrack || scene.logbookTrack->empty())
        return;
    const QColor colour = scene.palette == 2 ? QColor(120, 40, 120) : QColor(170, 40, 170);
    QPolygonF line;
    std::vector<std::pair<QPointF, int64_t>> shown;  // points at least 6 px apart
    for (const TrackPoint& point : *scene.logbookTrack) {
        QPointF at;
        if (!projection.geoToItem(point.lonLat, at))
            continue;
        line.append(at);
        if (shown.empty() || std::hypot(at.x() - shown.back().first.x(), at.y() - shown.back().first.y()) >= 6.0)
            shown.emplace_back(at, point.time);
    }
    painter.save();
    painter.setPen(QPen(colour, 2.0));
    painter.drawPolyline(line);
    painter.setBrush(colour);
    for (const auto& [at, time] : shown)
        painter.drawEllipse(at, 2.5, 2.5);
    if (scene.logbookTrackLabels) {
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        QPointF last(-1e9, -1e9);
        for (const auto& [at, time] : shown) {
            if (std::hypot(at.x() - last.x(), at.y() - last.y()) < 80.0)
                continue;
            last = at;
            painter.drawText(at + QPointF(6.0, -4.0),
                             QDateTime::fromMSecsSinceEpoch(time).toString(QStringLiteral("hh:mm")));
        }
    }
    painter.restore();
}

}  // namespace sim
