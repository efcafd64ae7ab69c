/*
 * Adds per-operation refusals on top of the in-memory markers database and renders its contents
 * for the run report. Each override first asks refuses(), which has its own mutex and lets it go
 * before the base class locks its store. An operation that is not refused here can still be
 * refused by the base, through setRefuseAll or its index checks.
 */
#include "MarkersStandIn.h"

#include <algorithm>

#include <QJsonObject>

namespace sim {

bool RefusingMarkersDatabase::getAllMarkers(std::vector<Marker>& markers)
{
    if (!refuses("getAllMarkers"))
        return FakeMarkersDatabase::getAllMarkers(markers);
    std::vector<Marker> all = FakeMarkersDatabase::markers();
    int partial = 0;
    {
        std::lock_guard<std::mutex> lock(m_faultsMutex);
        partial = m_partial;
    }
    // With 3 markers stored, partial 2 hands over the first two, 9 hands over all three and -1
    // none. The clamp to zero must precede the cast, as a negative value would become a huge
    // size_t.
    all.resize(std::min(all.size(), static_cast<size_t>(std::max(0, partial))));
    markers = std::move(all);
    return false;
}

bool RefusingMarkersDatabase::insertMarker(const Marker& marker)
{
    return !refuses("insertMarker") && FakeMarkersDatabase::insertMarker(marker);
}

bool RefusingMarkersDatabase::removeMarker(int index)
{
    return !refuses("removeMarker") && FakeMarkersDatabase::removeMarker(index);
}

bool RefusingMarkersDatabase::updateMarker(const Marker& marker)
{
    return !refuses("updateMarker") && FakeMarkersDatabase::updateMarker(marker);
}

void RefusingMarkersDatabase::setFailing(const QString& operation, bool failing, int partial)
{
    std::lock_guard<std::mutex> lock(m_faultsMutex);
    if (failing)
        m_failing.insert(operation);
    else
        m_failing.erase(operation);
    // The count belongs to getAllMarkers alone, so failing another operation leaves it as set.
    if (operation == QLatin1String("getAllMarkers"))
        m_partial = partial;
}

bool RefusingMarkersDatabase::refuses(const char* operation) const
{
    std::lock_guard<std::mutex> lock(m_faultsMutex);
    return m_failing.count(QString::fromLatin1(operation)) > 0;
}

QJsonArray markersSection(const FakeMarkersDatabase* database)
{
    QJsonArray list;
    // Reads through markers(), so refusals in force do not empty the report.
    if (database)
        for (const Marker& m : database->markers())
            list.append(
                QJsonObject{{"index", m.index}, {"lat", m.position.latitude()}, {"lon", m.position.longitude()}});
    return list;
}

}  // namespace sim
