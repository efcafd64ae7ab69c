#include "routes/VoyageRowsModel.h"

#include "core/App.h"
#include "core/Log.h"
#include "routes/VoyageProcessor.h"

namespace korvel::ecs::gui {

bool VoyageRowsModel::followVoyage()
{
    App* app = App::GetInstance();
    auto* voyage = app ? app->GetVoyageProcessor() : nullptr;
    if (!voyage) {
        LOG_E << "voyageProcessor is nullptr";
        return false;
    }
    connect(voyage, &voyage::VoyageProcessor::isVoyageActivatedChanged, this, &VoyageRowsModel::setVoyageActive);
    setVoyageActive(voyage->isVoyageActivated());
    return true;
}

void VoyageRowsModel::setVoyageActive(bool active)
{
    if (active == m_voyageActive)
        return;
    m_voyageActive = active;
    if (!active)
        setRows({});
    emit isVoyageActiveChanged();
}

}  // namespace korvel::ecs::gui
