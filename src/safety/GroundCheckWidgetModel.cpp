#include "safety/GroundCheckWidgetModel.h"

#include "core/App.h"
#include "core/Log.h"

namespace korvel::ecs::gui {

GroundCheckWidgetModel::GroundCheckWidgetModel(QObject* parent)
    : VoyageRowsModel({"name", "distance", "bearing"}, parent)
{
}

void GroundCheckWidgetModel::initialize()
{
    if (m_initialized)
        return;
    App* app = App::GetInstance();
    if (!app || !app->groundingCheck())
        LOG_E << "grounding check is nullptr";
    m_initialized = followVoyage();
}

}  // namespace korvel::ecs::gui
