/*
 * Converts points between longitude/latitude, a scene plane centred on the view with y up, and
 * item or device pixels with y down from the top left corner. Geographic conversions pass through
 * ViewProjection, which applies spherical Mercator, the view's scale and its rotation; SceneView's
 * own methods build one for each call and then only shift the origin or scale the pixels. Failure
 * travels back as false from the projection through each wrapper.
 */
#include "SceneView.h"

#include <algorithm>
#include <cmath>

#include <GeographicLib/Math.hpp>

#include "sdk/ISDKScene.h"

namespace sim {

namespace {

constexpr double kEarthRadius = 6378137.0;
// Mercator has no answer beyond this latitude.
constexpr double kMaxLatitude = 85.0511287798;

// Grows without bound towards the poles, so callers check the latitude against kMaxLatitude first.
double mercatorY(double latitude)
{
    const double phi = latitude * M_PI / 180.0;
    return kEarthRadius * std::log(std::tan(M_PI / 4.0 + phi / 2.0));
}

// Inverse of mercatorY; the arctangent keeps the result within ±90 however large y is.
double latitudeOf(double y)
{
    return (2.0 * std::atan(std::exp(y / kEarthRadius)) - M_PI / 2.0) * 180.0 / M_PI;
}

}  // namespace

double SceneView::mercatorPerPixel() const
{
    // Mercator stretches lengths by 1/cos(latitude), so dividing by the cosine keeps the scale
    // true at the centre: 1:50000 at 3780 dots per metre is 13.2 m per pixel, which at 60° becomes
    // 26.5 Mercator metres.
    return metresPerPixel() / std::cos(latitude * M_PI / 180.0);
}

// Works on a copy of the view, so later changes to it are not seen here. m_centreProjects must
// stay declared before m_centreY, whose initialiser reads it; a NaN latitude fails the comparison
// and counts as not projecting.
ViewProjection::ViewProjection(const SceneView& view)
    : m_view(view), m_centreProjects(std::abs(view.latitude) <= kMaxLatitude),
      m_mercatorPerPixel(view.mercatorPerPixel()), m_centreY(m_centreProjects ? mercatorY(view.latitude) : 0.0),
      m_cos(std::cos(view.rotation * M_PI / 180.0)), m_sin(std::sin(view.rotation * M_PI / 180.0))
{
}

bool ViewProjection::geoToPlane(const QPointF& lonLat, QPointF& plane) const
{
    const double lat = lonLat.y();
    if (!std::isfinite(lat) || !std::isfinite(lonLat.x()) || std::abs(lat) > kMaxLatitude || !m_centreProjects)
        return false;
    const double m = m_mercatorPerPixel;
    // AngDiff takes the short way round: from a centre at 179° a point at -179° lies 2° east, not
    // 358° west.
    const double dx = GeographicLib::Math::AngDiff(m_view.longitude, lonLat.x()) * M_PI / 180.0 * kEarthRadius / m;
    const double dy = (mercatorY(lat) - m_centreY) / m;
    // Clockwise turn of the chart, y up.
    plane = QPointF(dx * m_cos + dy * m_sin, -dx * m_sin + dy * m_cos);
    // plane is already written when this check fails, so its value counts only with a true result.
    return std::isfinite(plane.x()) && std::isfinite(plane.y());
}

bool ViewProjection::planeToGeo(const QPointF& plane, QPointF& lonLat) const
{
    if (!std::isfinite(plane.x()) || !std::isfinite(plane.y()) || !m_centreProjects)
        return false;
    // The opposite turn to the one in geoToPlane.
    const double dx = plane.x() * m_cos - plane.y() * m_sin;
    const double dy = plane.x() * m_sin + plane.y() * m_cos;
    const double m = m_mercatorPerPixel;
    const double lon = m_view.longitude + dx * m / kEarthRadius * 180.0 / M_PI;
    // Latitude is not held to kMaxLatitude here, so a point far above or below the chart can give
    // one that geoToPlane refuses.
    const double lat = latitudeOf(m_centreY + dy * m);
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return false;
    lonLat = QPointF(GeographicLib::Math::AngNormalize(lon), lat);
    return true;
}

bool ViewProjection::geoToItem(const QPointF& lonLat, QPointF& item) const
{
    QPointF plane;
    if (!geoToPlane(lonLat, plane))
        return false;
    item = m_view.planeToItem(plane);
    return true;
}

QTransform ViewProjection::mercatorToItem(int turns) const
{
    if (!m_centreProjects)
        return QTransform();
    const double m = m_mercatorPerPixel;
    const double m11 = m_cos / m, m21 = m_sin / m, m12 = m_sin / m, m22 = -m_cos / m;
    const double centreX = (m_view.longitude - 360.0 * turns) * M_PI / 180.0 * kEarthRadius;
    // Same result as geoToPlane followed by planeToItem, written as one matrix; m12 and m22 carry
    // the flip to y down. With the centre at 179° and turns = 1 the centre counts as -181°, so a
    // path at -179° lands 2° east of it.
    return QTransform(m11, m12, m21, m22, m_view.width / 2.0 - m11 * centreX - m21 * m_centreY,
                      m_view.height / 2.0 - m12 * centreX - m22 * m_centreY);
}

bool geoToMercator(const QPointF& lonLat, QPointF& mercator)
{
    const double lat = lonLat.y();
    if (!std::isfinite(lat) || !std::isfinite(lonLat.x()) || std::abs(lat) > kMaxLatitude)
        return false;
    mercator = QPointF(lonLat.x() * M_PI / 180.0 * kEarthRadius, mercatorY(lat));
    return true;
}

bool SceneView::geoToPlane(const QPointF& lonLat, QPointF& plane) const
{
    return ViewProjection(*this).geoToPlane(lonLat, plane);
}

bool SceneView::planeToGeo(const QPointF& plane, QPointF& lonLat) const
{
    return ViewProjection(*this).planeToGeo(plane, lonLat);
}

QPointF SceneView::planeToItem(const QPointF& plane) const
{
    return QPointF(width / 2.0 + plane.x(), height / 2.0 - plane.y());
}

QPointF SceneView::itemToPlane(const QPointF& item) const
{
    return QPointF(item.x() - width / 2.0, height / 2.0 - item.y());
}

bool SceneView::geoToItem(const QPointF& lonLat, QPointF& item) const
{
    return ViewProjection(*this).geoToItem(lonLat, item);
}

bool SceneView::itemToGeo(const QPointF& item, QPointF& lonLat) const
{
    return planeToGeo(itemToPlane(item), lonLat);
}

bool SceneView::convert(int kind, const QPointF& in, QPointF& out) const
{
    QPointF result;
    switch (kind) {
    case ISDKScene::ItemToDevice: result = in * devicePixelRatio; break;
    case ISDKScene::DeviceToItem: result = in / devicePixelRatio; break;
    case ISDKScene::ItemToGeo:
        if (!itemToGeo(in, result))
            return false;
        break;
    case ISDKScene::GeoToItem:
        if (!geoToItem(in, result))
            return false;
        break;
    case ISDKScene::PlaneToGeo:
        if (!planeToGeo(in, result))
            return false;
        break;
    case ISDKScene::GeoToPlane:
        if (!geoToPlane(in, result))
            return false;
        break;
    case ISDKScene::DeviceToGeo:
        if (!itemToGeo(in / devicePixelRatio, result))
            return false;
        break;
    case ISDKScene::GeoToDevice:
        if (!geoToItem(in, result))
            return false;
        result *= devicePixelRatio;
        break;
    default: return false;
    }
    // The pixel-ratio cases have no check of their own, so this one stops NaN and infinity there.
    // out is written only on success.
    if (!std::isfinite(in.x()) || !std::isfinite(in.y()))
        return false;
    out = result;
    return true;
}

QRectF SceneView::geoBounds() const
{
    if (width <= 0.0 || height <= 0.0)
        return {};
    double west = 1e9, east = -1e9, south = 1e9, north = -1e9;
    // The corners are enough even when rotated: the view is a rectangle in Mercator, and latitude
    // and longitude each grow steadily along its axes.
    const QPointF corners[] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
    const double east0 = longitude;
    for (const QPointF& corner : corners) {
        QPointF g;
        if (!itemToGeo(corner, g))
            return {};
        // Keep longitudes continuous around the centre.
        const double lon = east0 + GeographicLib::Math::AngDiff(east0, g.x());
        west = std::min(west, lon);
        east = std::max(east, lon);
        south = std::min(south, g.y());
        north = std::max(north, g.y());
    }
    return QRectF(west, south, east - west, north - south);
}

}  // namespace sim
