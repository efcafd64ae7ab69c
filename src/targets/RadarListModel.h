#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The radars of the radar page.
// LATER(radar page): its rows.
class RadarListModel : public RowListModel
{
    Q_OBJECT
public:
    explicit RadarListModel(QObject* parent = nullptr) : RowListModel({"name", "radarId"}, parent) {}
    void initialize() {}
};

}  // namespace korvel::ecs::gui
