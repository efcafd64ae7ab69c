#pragma once
#include <QGeoCoordinate>

#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The user position markers, with distance and bearing from own ship.
class MarkersModel : public RowListModel
{
    Q_OBJECT
public:
    explicit MarkersModel(QObject* parent = nullptr);
    void initialize();
    // Reloads the markers from the host's markers database; false when it cannot be read.
    bool reload();
    void onOwnShipPositionChanged(double latitude, double longitude);

    static constexpr int kMaxMarkers = 4;
    // Adds a marker with the smallest free index from 1; nothing with four markers.
    Q_INVOKABLE void createMarker(const QGeoCoordinate& position);
    Q_INVOKABLE void updateMarkerPosition(int index, const QGeoCoordinate& position);
    Q_INVOKABLE void deleteMarker(int index);
    // Draws the markers on both scenes' markers layers.
    void redrawMarkers() const;

private:
    int rowOf(int index) const;
    void updateDistances();
    double m_lat = 99999;
    double m_lon = 99999;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui
