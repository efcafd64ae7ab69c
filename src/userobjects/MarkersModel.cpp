#include "userobjects/MarkersModel.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>

#include "core/Lookup.h"
#include "core/Log.h"
#include "core/utils/EcsUtils.h"
#include "korvel/markers/IMarkers.h"
#include "sdk/CustomLayers.h"
#include "sdk/ISDKScene.h"
#include "sensors/OwnShip.h"

namespace korvel::ecs::gui {

namespace {
constexpr double kMetresPerNm = 1852.0;

QVariantMap rowOfMarker(const Marker& m)
{
    return {{"index", m.index},
            {"latitude", m.position.latitude()},
            {"longitude", m.position.longitude()},
            {"distance", m.distance},
            {"bearing", m.peleng},
            {"reverseBearing", m.reversePeleng}};
}

Marker markerOfRow(const QVariantMap& row)
{
    Marker m;
    m.index = row.value("index").toInt();
    m.position = QGeoCoordinate(row.value("latitude").toDouble(), row.value("longitude").toDouble());
    m.distance = row.value("distance").toDouble();
    m.peleng = row.value("bearing").toDouble();
    m.reversePeleng = row.value("reverseBearing").toDouble();
    return m;
}

}  // namespace

MarkersModel::MarkersModel(QObject* parent)
    : RowListModel({"index", "latitude", "longitude", "distance", "bearing", "reverseBearing"}, parent)
{
    reload();
}

bool MarkersModel::reload()
{
    auto db = lookup::markersDatabase(lookup::quiet);
    if (!db)
        return false;
    std::vector<Marker> markers;
    if (!db->getAllMarkers(markers)) {
        LOG_E << "failed to read markers";
        return false;
    }
    std::sort(markers.begin(), markers.end(), [](const Marker& a, const Marker& b) { return a.index < b.index; });
    QVector<QVariantMap> list;
    for (const auto& m : markers)
        list.append(rowOfMarker(m));
    setRows(list);
    updateDistances();
    return true;
}

void MarkersModel::initialize()
{
    if (m_initialized)
        return;
    auto* ownShip = lookup::ownShip("ownship is nullptr");
    if (!ownShip)
        return;
    m_initialized = true;
    connect(ownShip, &vessel::OwnShip::positionChanged, this, &MarkersModel::onOwnShipPositionChanged);
    // The scenes exist by now: the stored markers appear on the chart.
    redrawMarkers();
}

void MarkersModel::onOwnShipPositionChanged(double latitude, double longitude)
{
    m_lat = latitude;
    m_lon = longitude;
    updateDistances();
}

int MarkersModel::rowOf(int index) const
{
    for (int i = 0; i < rows().size(); ++i)
        if (rows().at(i).value("index").toInt() == index)
            return i;
    return -1;
}

void MarkersModel::createMarker(const QGeoCoordinate& position)
{
    if (rows().size() >= kMaxMarkers || !position.isValid())
        return;
    auto db = lookup::markersDatabase("markersDB is nullptr");
    if (!db)
        return;
    Marker marker;
    marker.index = 1;
    while (rowOf(marker.index) >= 0)
        ++marker.index;
    marker.position = position;
    if (!db->insertMarker(marker)) {
        LOG_E << "Inserting marker error";
        return;
    }
    int row = 0;
    while (row < rows().size() && rows().at(row).value("index").toInt() < marker.index)
        ++row;
    insertRowAt(row, rowOfMarker(marker));
    updateDistances();
    redrawMarkers();
}

void MarkersModel::updateMarkerPosition(int index, const QGeoCoordinate& position)
{
    const int row = rowOf(index);
    if (row < 0 || !position.isValid())
        return;
    auto db = lookup::markersDatabase("markersDB is nullptr");
    if (!db)
        return;
    QVariantMap values = rows().at(row);
    values.insert("latitude", position.latitude());
    values.insert("longitude", position.longitude());
    if (!db->updateMarker(markerOfRow(values))) {
        LOG_E << "Updating marker error";
        return;
    }
    updateRow(row, values);
    updateDistances();
}

void MarkersModel::deleteMarker(int index)
{
    const int row = rowOf(index);
    if (row < 0)
        return;
    auto db = lookup::markersDatabase("markersDB is nullptr");
    if (!db)
        return;
    // A refused delete keeps the marker: the list stays what the database holds.
    if (!db->removeMarker(index)) {
        LOG_E << "Deleting marker error";
        return;
    }
    removeRowAt(row);
    redrawMarkers();
}

void MarkersModel::redrawMarkers() const
{
    std::vector<Marker> markers;
    for (const QVariantMap& row : rows())
        markers.push_back(markerOfRow(row));
    const QGeoCoordinate ownShip =
        std::abs(m_lat) <= 90 && std::abs(m_lon) <= 180 ? QGeoCoordinate(m_lat, m_lon) : QGeoCoordinate();
    for (const char* name : {"main", "overview"}) {
        ISDKScene* scene = lookup::sdkScene(QString::fromLatin1(name), lookup::quiet);
        if (auto* layer = scene ? dynamic_cast<IMarkersLayer*>(scene->getLayer(CLT_Markers)) : nullptr)
            layer->setMarkers(ownShip, markers);
    }
}

void MarkersModel::updateDistances()
{
    // Also covers the host's "no position" (99999).
    if (std::abs(m_lat) > 90 || std::abs(m_lon) > 180)
        return;
    const auto& geod = GeographicLib::Geodesic::WGS84();
    for (int i = 0; i < rows().size(); ++i) {
        QVariantMap row = rows().at(i);
        double metres = 0, azi1 = 0, azi2 = 0;
        geod.Inverse(m_lat, m_lon, row.value("latitude").toDouble(), row.value("longitude").toDouble(), metres, azi1,
                     azi2);
        row.insert("distance", metres / kMetresPerNm);
        row.insert("bearing", ecsUtils::normalizeAngle(azi1));
        row.insert("reverseBearing", ecsUtils::normalizeAngle(azi2 + 180.0));
        updateRow(i, row);
    }
}

}  // namespace korvel::ecs::gui
