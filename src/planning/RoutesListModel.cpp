#include "planning/RoutesListModel.h"

#include "core/Lookup.h"
#include "core/Log.h"
#include "routes/Routes.h"

namespace korvel::ecs::gui {

RoutesListModel::RoutesListModel(QObject* parent)
    : RowListModel({"name", "uid", "checkStatus"}, parent), m_encs(new (std::nothrow) RoutesEncsModel(this))
{
}

void RoutesListModel::initialize()
{
    if (m_initialized)
        return;
    auto* routes = lookup::routes("routes is nullptr");
    if (!routes)
        return;
    m_initialized = true;
    // The route store hands out no list yet; its reset is what the page follows for now.
    connect(routes, &Routes::allRoutesCheckStatusReseted, this, &RoutesListModel::routesCheckStatusReset);
}

}  // namespace korvel::ecs::gui
