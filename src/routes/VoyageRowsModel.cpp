/*
 * Mirrors the voyage processor's active flag into a row list: a derived model calls
 * followVoyage(), and later changes arrive through the signal.
 */
#include "routes/VoyageRowsModel.h"

#include "core/Lookup.h"
#include "core/Log.h"
#include "routes/VoyageProcessor.h"

namespace korvel::ecs::gui {

bool VoyageRowsModel::followVoyage()
{
    auto* voyage = lookup::voyageProcessor("voyageProcessor is nullptr");
    if (!voyage)
        return false;
    connect(voyage, &voyage::VoyageProcessor::isVoyageActivatedChanged, this, &VoyageRowsModel::setVoyageActive);
    setVoyageActive(voyage->isVoyageActivated());
    return true;
}

void VoyageRowsModel::setVoyageActive(bool active)
{
    if (active == m_voyageActive)
        return;
    m_voyageActive = active;
    // The rows go before the signal, so whoever hears it finds the list already empty.
    if (!active)
        setRows({});
    emit isVoyageActiveChanged();
}

}  // namespace korvel::ecs::gui
