#pragma once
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

private:
    void updateDistances();
    double m_lat = 99999;
    double m_lon = 99999;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui
