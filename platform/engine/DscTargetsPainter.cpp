// The DSC radio-station targets of layer 14: a circle with a "D" and the MMSI beside it, red and
// blinking while the ship is in distress, the course vector when the layer shows vectors, and a
// frame about the selected one. What the layer keeps is copied into the frame's snapshot here.
#include <QFontMetricsF>
#include <QPainter>

#include <GeographicLib/Geodesic.hpp>

#include <cmath>

#include "FakeLayers.h"
#include "FakeSDKScene.h"
#include "ScenePainter.h"
#include "sdk/CustomLayers.h"

namespace sim {

namespace {

bool dscToItem(const ViewProjection& projection, const QGeoCoordinate& geo, QPointF& item)
{
    return geo.isValid() && projection.geoToItem(QPointF(geo.longitude(), geo.latitude()), item);
}

}  // namespace

void snapshotDscLayer(const FakeSDKScene& scene, SceneSnapshot& snapshot)
{
    const auto* layer = dynamic_cast<const FakeRuvantaTargetsLayer*>(scene.layer(CLT_RuvantaTargets));
    if (!layer || !layer->isVisible())
        return;
    std::lock_guard<std::mutex> lock(layer->mutex);
    for (const auto& [mmsi, t] : layer->targets)
        snapshot.dscTargets.push_back({mmsi, t.position, t.distCode, t.cog, t.sog, mmsi == layer->selected});
    snapshot.dscVectorSeconds = layer->vectorsShown ? layer->vectorLengthSec : 0;
}

bool hasDistress(const SceneSnapshot& scene)
{
    for (const DscPicture& t : scene.dscTargets)
        if (t.distCode != -1)
            return true;
    for (const TargetPicture& t : scene.targets)
        if (t.flashing)
            return true;
    return false;
}

void paintDscTargets(QPainter& p, const SceneSnapshot& s, const ViewProjection& projection)
{
    const ScenePalette& pal = scenePalette(s.palette);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    for (const DscPicture& t : s.dscTargets) {
        QPointF at;
        if (!dscToItem(projection, t.position, at))
            continue;
        const bool distress = t.distCode != -1;
        const QColor colour = distress ? pal.red : pal.target;
        p.setPen(QPen(colour, distress ? 2.5 : 1.5));
        p.setBrush(distress && s.blinkOn ? QBrush(colour) : Qt::NoBrush);
        constexpr double r = 8.0;
        p.drawEllipse(at, r, r);
        p.setPen(distress && s.blinkOn ? pal.white : colour);
        p.drawText(QRectF(at - QPointF(r, r), QSizeF(2 * r, 2 * r)), Qt::AlignCenter, QStringLiteral("D"));
        p.setPen(colour);
        p.drawText(at + QPointF(r + 3, 4), QString::number(t.mmsi));
        if (s.dscVectorSeconds > 0 && std::isfinite(t.cog) && std::isfinite(t.sog) && t.sog > 0.0) {
            double lat = 0.0, lon = 0.0;
            GeographicLib::Geodesic::WGS84().Direct(t.position.latitude(), t.position.longitude(), t.cog,
                                                    t.sog * 1852.0 * s.dscVectorSeconds / 3600.0, lat, lon);
            QPointF end;
            if (dscToItem(projection, QGeoCoordinate(lat, lon), end)) {
                p.setPen(QPen(colour, 1.5, Qt::DashLine));
                p.drawLine(at, end);
            }
        }
        if (t.selected) {
            const double frame = r + 6;
            p.setPen(QPen(pal.highlight, 2.0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(at - QPointF(frame, frame), QSizeF(2 * frame, 2 * frame)));
        }
    }
}

}  // namespace sim
