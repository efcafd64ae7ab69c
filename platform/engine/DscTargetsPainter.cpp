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

// The projection takes x as longitude and y as latitude, hence the swapped order. False means an
// invalid position or one the projection cannot place, and item must not be used then.
bool dscToItem(const ViewProjection& projection, const QGeoCoordinate& geo, QPointF& item)
{
    return geo.isValid() && projection.geoToItem(QPointF(geo.longitude(), geo.latitude()), item);
}

}  // namespace

void snapshotDscLayer(const FakeSDKScene& scene, SceneSnapshot& snapshot)
{
    const auto* layer = dynamic_cast<const FakeRuvantaTargetsLayer*>(scene.layer(CLT_RuvantaTargets));
    // An absent, hidden or differently typed layer adds nothing, so the snapshot keeps the values
    // it came with.
    if (!layer || !layer->isVisible())
        return;
    // Held for the whole copy, so that targets, selection and vector settings belong to one moment
    // and painting needs only the snapshot, not the lock.
    std::lock_guard<std::mutex> lock(layer->mutex);
    for (const auto& [mmsi, t] : layer->targets)
        snapshot.dscTargets.push_back({mmsi, t.position, t.distCode, t.cog, t.sog, mmsi == layer->selected});
    // Zero stands for vectors switched off; paintDscTargets draws them only for a positive length.
    snapshot.dscVectorSeconds = layer->vectorsShown ? layer->vectorLengthSec : 0;
}

bool hasDistress(const SceneSnapshot& scene)
{
    // A distress code of -1 means no distress here, as it does in paintDscTargets.
    for (const DscPicture& t : scene.dscTargets)
        if (t.distCode != -1)
            return true;
    for (const TargetPicture& t : scene.targets)
        if (t.flashing)
            return true;
    return false;
}

DscMarkColours dscMarkColours(int palette, bool distress)
{
    const ScenePalette& pal = scenePalette(palette);
    const QColor mark = distress ? pal.red : pal.target;
    // Whichever of the palette's white and black stands out more from the fill.
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB transfer curve, since luminance is a weighted sum of linear channels,
        // not of stored ones.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double fill = luminance(mark);
    // Contrast ratios, lighter over darker with 0.05 added to each. A pure red fill has luminance
    // 0.2126: pure white gives 1.05 / 0.2626, about 4.0, and pure black 0.2626 / 0.05, about 5.3,
    // so black is taken.
    const double white = (luminance(pal.white) + 0.05) / (fill + 0.05);
    const double black = (fill + 0.05) / (luminance(pal.black) + 0.05);
    return {mark, white >= black ? pal.white : pal.black};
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
        const DscMarkColours colours = dscMarkColours(s.palette, distress);
        const QColor colour = colours.mark;
        p.setPen(QPen(colour, distress ? 2.5 : 1.5));
        // In the dark half of a blink the circle is only outlined, so the letter below goes back
        // to the mark's colour.
        p.setBrush(distress && s.blinkOn ? QBrush(colour) : Qt::NoBrush);
        constexpr double r = 8.0;
        p.drawEllipse(at, r, r);
        p.setPen(distress && s.blinkOn ? colours.letterOnFill : colour);
        p.drawText(QRectF(at - QPointF(r, r), QSizeF(2 * r, 2 * r)), Qt::AlignCenter, QStringLiteral("D"));
        p.setPen(colour);
        p.drawText(at + QPointF(r + 3, 4), QString::number(t.mmsi));
        if (s.dscVectorSeconds > 0 && std::isfinite(t.cog) && std::isfinite(t.sog) && t.sog > 0.0) {
            double lat = 0.0, lon = 0.0;
            // Knots times 1852 / 3600 is metres per second: 12 knots over 360 seconds reach 2222.4
            // m along the course.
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
