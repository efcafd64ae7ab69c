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
    // LATER(route list): the rows from the route store; so far the page follows its reset only.
    connect(routes, &Routes::allRoutesCheckStatusReseted, this, &RoutesListModel::routesCheckStatusReset);
}

void RoutesListModel::setWidgetMode(int mode)
{
    if (mode == m_widgetMode)
        return;
    m_widgetMode = mode;
    emit widgetModeChanged();
}

}  // namespace korvel::ecs::gui
