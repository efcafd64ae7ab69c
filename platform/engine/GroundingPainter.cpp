// The grounding check on a scene: the guard sector as a translucent fan, the check zone's
// outline, the found objects outlined in the colour of their alert priority where they lie in
// the zone, and the alert beams as dashed lines.
#include <QPainter>
#include <QPainterPath>

#include "ScenePainter.h"

namespace sim {

namespace {

QColor priorityColour(const ScenePalette& palette, int priority)
{
    switch (priority) {
    case 1: return palette.red;  // alarm
    case 2: return palette.danger;  // warning
    case 3: return palette.yellow;  // caution
    default: return palette.highlight;
    }
}

QPolygonF inItem(const std::vector<QPointF>& lonLat, const ViewProjection& projection)
{
    QPolygonF polygon;
    for (const QPointF& point : lonLat) {
        QPointF item;
        if (projection.geoToItem(point, item))
            polygon.append(item);
    }
    return polygon;
}

void paintHazard(QPainter& p, const HazardObject& hazard, const ViewProjection& projection)
{
    const FeatureGeometry& g = hazard.object()->geometry;
    if (hazard.point() || g.type == FeatureGeometry::Point) {
        const std::vector<QPointF> points = hazard.point()    ? std::vector<QPointF>{*hazard.point()}
                                            : g.parts.empty() ? std::vector<QPointF>()
                                                              : g.parts.front();
        for (const QPointF& at : inItem(points, projection))
            p.drawEllipse(at, 8, 8);
        return;
    }
    for (size_t i = 0; i < g.parts.size(); ++i) {
        if (hazard.part() && *hazard.part() != i)
            continue;
        const QPolygonF polygon = inItem(g.parts[i], projection);
        if (g.type == FeatureGeometry::Area)
            p.drawPolygon(polygon);
        else
            p.drawPolyline(polygon);
    }
}

}  // namespace

void paintGrounding(QPainter& p, const SceneSnapshot& scene, const ViewProjection& projection)
{
    const GroundingPicture& g = scene.grounding;
    const ScenePalette& pal = scenePalette(scene.palette);
    p.save();
    if (g.sector.size() >= 3) {
        QColor fill = pal.ownShip;
        fill.setAlpha(40);
        p.setPen(QPen(pal.ownShip, 1.0));
        p.setBrush(fill);
        p.drawPolygon(inItem(g.sector, projection));
    }
    p.setBrush(Qt::NoBrush);
    if (g.zone.size() >= 3) {
        p.setPen(QPen(pal.safetyContour, 1.5));
        p.drawPolygon(inItem(g.zone, projection));
    }
    // Lines and areas where they meet the zone ahead: a whole shore or its cell-edge outline
    // would hide which part of it is the danger. Point hazards keep their whole ring.
    const QPolygonF checked = inItem(g.checked, projection);
    for (const bool clipped : {false, true}) {
        p.save();
        if (clipped && checked.size() >= 3) {
            QPainterPath clip;
            clip.addPolygon(checked);
            clip.closeSubpath();
            p.setClipPath(clip, Qt::IntersectClip);
        }
        for (const auto& hazard : g.hazards) {
            const bool point = hazard->point() || hazard->object()->geometry.type == FeatureGeometry::Point;
            if (point == clipped)
                continue;
            p.setPen(QPen(priorityColour(pal, hazard->priority()), 3.0));
            paintHazard(p, *hazard, projection);
        }
        p.restore();
    }
    if (g.beams.size() == 4) {
        p.setPen(QPen(pal.ownShip, 1.5, Qt::DashLine));
        for (size_t i = 0; i < 4; i += 2) {
            const QPolygonF beam = inItem({g.beams[i], g.beams[i + 1]}, projection);
            if (beam.size() == 2)
                p.drawLine(beam[0], beam[1]);
        }
    }
    p.restore();
}

}  // namespace sim
