#include "shell/SystemStatusModel.h"

#include "core/Log.h"
#include "korvel/bam/IAlertsManager.h"
#include "core/Lookup.h"

namespace korvel::ecs::gui {

void SystemStatusModel::initialize()
{
    alertsChanged();
}

void SystemStatusModel::alertsChanged()
{
    auto alerts = lookup::alertsManager(lookup::quiet);
    if (!alerts) {
        LOG_E << "alerts manager is nullptr";
        return;
    }
    const auto state = alerts->getSilenceState();
    const bool silenced = state && state->isSilenced();
    if (silenced == m_silenced)
        return;
    m_silenced = silenced;
    emit isAlertsSilencedChanged();
}

}  // namespace korvel::ecs::gui
