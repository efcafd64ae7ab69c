#include "sensors/SyncModel.h"

#include "korvel/sync/ISynchronizationPlugin.h"

namespace korvel::ecs::gui {

using korvel::sync::SyncProcessStatusStruct;

void SyncModel::onSyncStatusChanged(const SyncProcessStatusStruct& status)
{
    const bool running = status.status == SyncProcessStatusStruct::InProgress;
    if (running != m_inProgress) {
        m_inProgress = running;
        emit inProgressChanged();
    }
    if (status.status == SyncProcessStatusStruct::Success ||
        status.status == SyncProcessStatusStruct::Failure) {
        m_success = status.status == SyncProcessStatusStruct::Success;
        emit syncSuccessChanged();
    }
}

}  // namespace korvel::ecs::gui
