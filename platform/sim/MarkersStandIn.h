#pragma once
// The host markers database with refusals by operation, and its run-report section.
#include <set>

#include <QJsonArray>
#include <QString>

#include "FakeServices.h"

namespace sim {

// A refused operation answers false and changes nothing; a refused getAllMarkers still hands
// over its first `partial` markers, as the host's may leave the vector part-filled.
class RefusingMarkersDatabase : public FakeMarkersDatabase
{
public:
    bool getAllMarkers(std::vector<Marker>& markers) override;
    bool insertMarker(const Marker& marker) override;
    bool removeMarker(int index) override;
    bool updateMarker(const Marker& marker) override;

    // "getAllMarkers", "insertMarker", "removeMarker" or "updateMarker".
    void setFailing(const QString& operation, bool failing, int partial = 0);

private:
    bool refuses(const char* operation) const;

    mutable std::mutex m_faultsMutex;
    std::set<QString> m_failing;
    int m_partial = 0;
};

// The run report's "markers": [{"index", "lat", "lon"}] of the stored markers (none without a
// database).
QJsonArray markersSection(const FakeMarkersDatabase* database);

}  // namespace sim
