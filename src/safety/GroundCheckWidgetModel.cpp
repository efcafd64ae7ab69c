#include "safety/GroundCheckWidgetModel.h"

#include "core/App.h"
#include "core/Log.h"
#include "routes/VoyageProcessor.h"
#include "safety/GroundingCheck.h"

namespace korvel::ecs::gui {

GroundCheckWidgetModel::GroundCheckWidgetModel(QObject* parent)
    : RowListModel({"name", "distance", "bearing"}, parent)
{
}

void GroundCheckWidgetModel::initialize()
{
    if (m_initialized)
        return;
    App* app = App::GetInstance();
    if (!app || !app->groundingCheck())
        LOG_E << "grounding check is nullptr";
    auto* voyage = app ? app->GetVoyageProcessor() : nullptr;
    if (!voyage) {
        LOG_E << "voyageProcessor is nullptr";
        return;
    }
    m_initialized = true;
    connect(voyage, &voyage::VoyageProcessor::isVoyageActivatedChanged, this,
            &GroundCheckWidgetModel::setVoyageActive);
    setVoyageActive(voyage->isVoyageActivated());
}

void GroundCheckWidgetModel::setVoyageActive(bool active)
{
    if (active == m_voyageActive)
        return;
    m_voyageActive = active;
    if (!active)
        setRows({});
    emit isVoyageActiveChanged();
}

}  // namespace korvel::ecs::gui
