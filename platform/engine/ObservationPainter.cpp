// The manual observations of layer 13 as the logbook hands them over: each fix with its mark,
// the reference points of its lines of position, and each line from its point on its bearing,
// as long as its distance. The lines being taken and the fix marks of the position fixing are
// drawn the same way: a bearing without a distance as a line of a few miles, a distance without
// a bearing as its circle.
#include <QPainter>
#include <QtMath>

#include <cmath>
#include <limits>

#include "FakeLayers.h"
#include "ScenePainter.h"
#include "sdk/CustomLayers.h"

namespace sim {

namespace {

// How far a bearing without a distance is drawn.
constexpr double kObservationLineNm = 3.0;

// The point `nm` nautical miles from (lon, lat) on `bearing`: near enough for a drawn line.
QPointF observationOffset(const QPointF& lonLat, double bearing, double nm)
{
    const double radians = qDegreesToRadians(bearing);
    const double dLat = nm * std::cos(radians) / 60.0;
    const double cosLat = std::max(0.01, std::cos(qDegreesToRadians(lonLat.y())));
    const double dLon = nm * std::sin(radians) / (60.0 * cosLat);
    return {lonLat.x() + dLon, lonLat.y() + dLat};
}

bool observationPlaced(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::abs(lat) <= 90.0 && std::abs(lon) <= 180.0 &&
           lat != std::numeric_limits<double>::min();
}

}  // namespace

QColor observationColour(int palette)
{
    return palette == 2 ? QColor(30, 110, 150) : QColor(0, 90, 200);
}

void snapshotObservations(const FakeSDKScene& scene, SceneSnapshot& snapshot)
{
    if (const auto* layer = dynamic_cast<const FakeObservationLayer*>(scene.layer(CLT_Observation))) {
        std::lock_guard<std::mutex> lock(layer->mutex);
        std::vector<Observation> all = layer->observations;
        if (!layer->lops.empty()) {
            Observation taken;
            taken.lops = layer->lops;
            all.push_back(std::move(taken));
        }
        for (const ObservationPoint& point : layer->points) {
            Observation marked;
            marked.fixLatitude = point.fix.isValid() ? point.fix.latitude() : qQNaN();
            marked.fixLongitude = point.fix.isValid() ? point.fix.longitude() : qQNaN();
            all.push_back(std::move(marked));
        }
        if (!all.empty())
            snapshot.observations = std::make_shared<const std::vector<Observation>>(std::move(all));
    }
}

void paintObservations(QPainter& painter, const SceneSnapshot& scene, const ViewProjection& projection)
{
    if (!scene.observations)
        return;
    const QColor colour = observationColour(scene.palette);
    painter.save();
    for (const Observation& o : *scene.observations) {
        for (const LopPoint& lop : o.lops) {
            const QPointF mark(lop.longitude, lop.latitude);
            QPointF markAt;
            if (!observationPlaced(lop.latitude, lop.longitude) || !projection.geoToItem(mark, markAt))
                continue;
            painter.setPen(QPen(colour, 2.0, Qt::DashLine));
            painter.setBrush(Qt::NoBrush);
            if (std::isfinite(lop.bearing)) {
                // The bearing line from the mark, as long as the line's distance.
                const double length = std::isfinite(lop.distance) ? lop.distance : kObservationLineNm;
                QPointF endAt;
                if (projection.geoToItem(observationOffset(mark, lop.bearing, length), endAt))
                    painter.drawLine(markAt, endAt);
            } else if (std::isfinite(lop.distance) && lop.distance > 0.0f) {
                QPolygonF circle;
                for (int step = 0; step <= 72; ++step) {
                    QPointF at;
                    if (projection.geoToItem(observationOffset(mark, step * 5.0, lop.distance), at))
                        circle << at;
                }
                painter.drawPolyline(circle);
            }
            painter.setPen(QPen(colour, 1.5));
            painter.setBrush(colour);
            painter.drawRect(QRectF(markAt - QPointF(3.0, 3.0), QSizeF(6.0, 6.0)));
            painter.drawText(markAt + QPointF(6.0, -6.0), lop.name);
        }
        QPointF fixAt;
        if (observationPlaced(o.fixLatitude, o.fixLongitude) &&
            projection.geoToItem(QPointF(o.fixLongitude, o.fixLatitude), fixAt)) {
            // The fix: a circle with a dot, as charts mark an observed position.
            painter.setPen(QPen(colour, 2.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(fixAt, 7.0, 7.0);
            painter.setBrush(colour);
            painter.drawEllipse(fixAt, 2.0, 2.0);
        }
    }
    painter.restore();
}

}  // namespace sim
