#include "userobjects/MarkersModel.h"

#include <GeographicLib/Geodesic.hpp>

#include "core/Lookup.h"
#include "core/Log.h"
#include "core/utils/EcsUtils.h"
#include "korvel/markers/IMarkers.h"
#include "sensors/OwnShip.h"

namespace korvel::ecs::gui {

namespace {
constexpr double kMetresPerNm = 1852.0;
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
    QVector<QVariantMap> list;
    for (const auto& m : markers)
        list.append({{"index", m.index},
                     {"latitude", m.position.latitude()},
                     {"longitude", m.position.longitude()},
                     {"distance", m.distance},
                     {"bearing", m.peleng},
                     {"reverseBearing", m.reversePeleng}});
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
}

void MarkersModel::onOwnShipPositionChanged(double latitude, double longitude)
{
    m_lat = latitude;
    m_lon = longitude;
    updateDistances();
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
