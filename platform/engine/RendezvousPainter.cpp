// The rendezvous point of layer 15: a diamond at the point the host found, with the other ship's
// name, the time to it and, when the point lies in an unsafe area, a warning colour.
#include <QPainter>

#include "FakeLayers.h"
#include "FakeSDKScene.h"
#include "ScenePainter.h"
#include "sdk/CustomLayers.h"

namespace sim {

void snapshotRendezvousLayer(const FakeSDKScene& scene, SceneSnapshot& snapshot)
{
    const auto* layer = dynamic_cast<const FakeRendezvousLayer*>(scene.layer(CLT_Rendezvous));
    if (!layer || !layer->isVisible())
        return;
    std::lock_guard<std::mutex> lock(layer->mutex);
    if (!layer->rendezvous || !layer->rendezvous->founded || !layer->rendezvous->position.isValid())
        return;
    const RendezvousInfo& r = *layer->rendezvous;
    const uint64_t minutes = r.tcpaSeconds / 60;
    snapshot.rendezvous = RendezvousPicture{
        r.position, QStringLiteral("RDS %1 %2 min").arg(QString::fromStdWString(r.shipName)).arg(minutes).simplified(),
        r.warningA != 0 && r.warningB != 0};
}

void paintRendezvous(QPainter& p, const SceneSnapshot& s, const ViewProjection& projection)
{
    if (!s.rendezvous)
        return;
    const RendezvousPicture& r = *s.rendezvous;
    QPointF at;
    if (!projection.geoToItem(QPointF(r.position.longitude(), r.position.latitude()), at))
        return;
    const ScenePalette& pal = scenePalette(s.palette);
    const QColor colour = r.unsafe ? pal.red : pal.target;
    constexpr double d = 9.0;
    p.setPen(QPen(colour, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF({at + QPointF(0, -d), at + QPointF(d, 0), at + QPointF(0, d), at + QPointF(-d, 0)}));
    p.drawLine(at + QPointF(-3, 0), at + QPointF(3, 0));
    p.drawLine(at + QPointF(0, -3), at + QPointF(0, 3));
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.drawText(at + QPointF(d + 4, 4), r.label);
}

}  // namespace sim
