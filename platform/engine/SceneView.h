#pragma once
// Where a scene looks: centre, scale, rotation and item size, and the conversions between
// geographic points, the scene plane and item/device pixels (spherical Mercator, true scale
// at the centre latitude).
#include <QPointF>
#include <QRectF>
#include <QTransform>

namespace sim {

struct SceneView
{
    double latitude = 0.0;
    double longitude = 0.0;
    double scale = 50000.0;  // denominator
    double rotation = 0.0;  // degrees clockwise of north from screen up
    double width = 0.0;  // item pixels
    double height = 0.0;
    double devicePixelRatio = 1.0;
    unsigned resolution = 3780;  // screen dots per metre (96 dpi)

    // Mercator units (metres on the sphere at the equator) per item pixel.
    double mercatorPerPixel() const;
    // Ground metres per item pixel at the centre.
    double metresPerPixel() const { return scale / resolution; }
    // False where the projection has no answer (poles, NaN).
    bool geoToPlane(const QPointF& lonLat, QPointF& plane) const;
    bool planeToGeo(const QPointF& plane, QPointF& lonLat) const;
    QPointF planeToItem(const QPointF& plane) const;
    QPointF itemToPlane(const QPointF& item) const;
    bool geoToItem(const QPointF& lonLat, QPointF& item) const;
    bool itemToGeo(const QPointF& item, QPointF& lonLat) const;
    // kind: an ISDKScene::ConvertKind.
    bool convert(int kind, const QPointF& in, QPointF& out) const;
    // Geographic rectangle (x west, y south) holding the whole item; empty when unknown.
    QRectF geoBounds() const;
};

// Metres on the sphere east of Greenwich (no wrap) and north of the equator in Mercator's
// projection; false where it has no answer. Scale and rotation of a view are an affine map of
// these, so a frame can draw paths made once.
bool geoToMercator(const QPointF& lonLat, QPointF& mercator);

// The projection of one view with the terms every point shares (centre, scale, rotation)
// worked out once: SceneView converts through it, a frame draws all its points with one.
class ViewProjection
{
public:
    explicit ViewProjection(const SceneView& view);

    bool geoToPlane(const QPointF& lonLat, QPointF& plane) const;
    bool planeToGeo(const QPointF& plane, QPointF& lonLat) const;
    bool geoToItem(const QPointF& lonLat, QPointF& item) const;
    // Item pixels from Mercator metres (geoToMercator), with the longitude moved by whole
    // turns; the identity when the centre does not project.
    QTransform mercatorToItem(int turns = 0) const;

private:
    SceneView m_view;
    bool m_centreProjects;
    double m_mercatorPerPixel;
    double m_centreY;  // Mercator y of the centre
    double m_cos, m_sin;  // of the rotation
};

}  // namespace sim
