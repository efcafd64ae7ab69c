#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The events (waypoint actions) of the route being edited.
class RoutesEventModel : public RowListModel
{
    Q_OBJECT
public:
    explicit RoutesEventModel(QObject* parent = nullptr) : RowListModel({"waypoint", "event", "distance"}, parent) {}
};

// The hazards found along the route being edited.
class RouteHazardsModel : public RowListModel
{
    Q_OBJECT
public:
    explicit RouteHazardsModel(QObject* parent = nullptr)
        : RowListModel({"name", "leg", "latitude", "longitude"}, parent)
    {
    }
};

}  // namespace korvel::ecs::gui
