#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// Radar targets of the radar page.
// LATER(radar page): its rows.
class RadarTargetModel : public RowListModel
{
    Q_OBJECT
public:
    explicit RadarTargetModel(QObject* parent = nullptr)
        : RowListModel({"number", "bearing", "distance", "course", "speed"}, parent)
    {
    }
};

}  // namespace korvel::ecs::gui
