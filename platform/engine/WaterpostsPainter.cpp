// The water gauge posts of layer 8: a small tide-gauge mark (a bar with a foot) and the post's
// name beside it. What the layer keeps is copied into the frame's snapshot here.
#include <QPainter>

#include "FakeLayers.h"
#include "FakeSDKScene.h"
#include "ScenePainter.h"
#include "sdk/CustomLayers.h"

namespace sim {

void snapshotWaterpostsLayer(const FakeSDKScene& scene, SceneSnapshot& snapshot)
{
    const auto* layer = dynamic_cast<const FakeWaterpostsLayer*>(scene.layer(CLT_Waterposts));
    if (!layer || !layer->isVisible())
        return;
    std::lock_guard<std::mutex> lock(layer->mutex);
    for (const WaterPost& post : layer->posts)
        snapshot.waterposts.push_back(
            {QGeoCoordinate(post.latitude, post.longitude), QString::fromStdWString(post.name)});
}

void paintWaterposts(QPainter& p, const SceneSnapshot& s, const ViewProjection& projection)
{
    if (s.waterposts.empty())
        return;
    const ScenePalette& pal = scenePalette(s.palette);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    for (const WaterpostPicture& post : s.waterposts) {
        QPointF at;
        if (!post.position.isValid() ||
            !projection.geoToItem(QPointF(post.position.longitude(), post.position.latitude()), at))
            continue;
        p.setPen(QPen(pal.black, 1.5));
        p.setBrush(pal.yellow);
        p.drawRect(QRectF(at.x() - 2.5, at.y() - 12, 5, 12));
        p.drawLine(at + QPointF(-6, 0), at + QPointF(6, 0));
        for (int tick = 1; tick <= 3; ++tick)
            p.drawLine(at + QPointF(-2.5, -3.0 * tick), at + QPointF(0, -3.0 * tick));
        p.setPen(pal.black);
        p.drawText(at + QPointF(8, -2), post.name);
    }
}

}  // namespace sim
