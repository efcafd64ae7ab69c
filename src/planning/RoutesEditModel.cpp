#include "planning/RoutesEditModel.h"

#include "core/Log.h"
#include "core/Lookup.h"
#include "planning/RoutesEventModel.h"
#include "routes/Routes.h"

namespace korvel::ecs::gui {

RoutesEditModel::RoutesEditModel(QObject* parent)
    : RowListModel({"name", "latitude", "longitude"}, parent), m_events(new (std::nothrow) RoutesEventModel(this)),
      m_hazards(new (std::nothrow) RouteHazardsModel(this))
{
}

void RoutesEditModel::initialize()
{
    m_scene = lookup::sceneItem(QStringLiteral("main"), "main scene is nullptr");
    m_routes = lookup::routes("routes is nullptr");
}

}  // namespace korvel::ecs::gui
