#include "safety/GroundCheckWidgetModel.h"

#include "core/Lookup.h"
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
    lookup::groundingCheck("grounding check is nullptr");
    m_initialized = followVoyage();
}

}  // namespace korvel::ecs::gui
