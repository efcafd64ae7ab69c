#include "planning/RoutesEditModel.h"

#include "core/App.h"
#include "core/Log.h"
#include "gui/GuiBase.h"
#include "planning/RoutesEventModel.h"
#include "routes/Routes.h"

namespace korvel::ecs::gui {

RoutesEditModel::RoutesEditModel(QObject* parent)
    : RowListModel({"name", "latitude", "longitude"}, parent),
      m_events(new (std::nothrow) RoutesEventModel(this)),
      m_hazards(new (std::nothrow) RouteHazardsModel(this))
{
}

void RoutesEditModel::initialize()
{
    App* app = App::GetInstance();
    GuiBase* gui = app ? app->GetGui() : nullptr;
    m_scene = gui ? gui->getScene(QStringLiteral("main"), 0) : nullptr;
    if (!m_scene)
        LOG_E << "main scene is nullptr";
    m_routes = app ? app->GetRoutes() : nullptr;
    if (!m_routes)
        LOG_E << "routes is nullptr";
}

}  // namespace korvel::ecs::gui
