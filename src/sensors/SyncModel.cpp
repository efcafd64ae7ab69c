/*
 * Turns synchronization reports into two notifying properties and posts copy requests to the event
 * dispatcher. A request is first checked against the range of kinds and then against the flags in
 * the master node's record, and nothing is posted when either check fails. Reports come back
 * through onSyncStatusChanged, which updates the result before the progress.
 */
#include "sensors/SyncModel.h"

#include <any>

#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "korvel/sync/ISynchronizationPlugin.h"
#include "sensors/DeviceNodesSettings.h"

namespace korvel::ecs::gui {

using korvel::sync::SyncProcessStatusStruct;
using korvel::sync::SyncType;

void SyncModel::onSyncStatusChanged(const SyncProcessStatusStruct& status)
{
    // Other statuses leave the previous result in place, so during a new run syncSuccess still
    // tells how the last one ended.
    if (status.status == SyncProcessStatusStruct::Success || status.status == SyncProcessStatusStruct::Failure) {
        m_success = status.status == SyncProcessStatusStruct::Success;
        emit syncSuccessChanged(m_success);
    }
    setSyncInProgress(status.status == SyncProcessStatusStruct::InProgress);
}

void SyncModel::setSyncInProgress(bool inProgress)
{
    if (m_inProgress == inProgress)
        return;
    m_inProgress = inProgress;
    emit syncInProgressChanged(m_inProgress);
}

bool SyncModel::masterSyncAvailable(SyncType what) const
{
    auto* list = lookup::deviceNodes(lookup::quiet);
    if (!list) {
        LOG_E << "null ptr error";
        return false;
    }
    deviceNodes::Node master;
    if (!list->getMasterNode(master)) {
        LOG_E << "cannot get the master node's information";
        return false;
    }
    // Flags of 2 offer settings sets without charts: SettingsSets and Sensors answer true, Chart
    // and All false.
    const bool charts = master.syncFlags & 1;
    const bool settingsSets = master.syncFlags & 2;
    switch (what) {
    case SyncType::Chart: return charts;
    case SyncType::SettingsSets: return settingsSets;
    case SyncType::Sensors: return charts || settingsSets;
    case SyncType::All: return charts && settingsSets;
    }
    return false;
}

bool SyncModel::masterSyncAvailable(int what) const
{
    if (what < static_cast<int>(SyncType::Chart) || what > static_cast<int>(SyncType::All))
        return false;
    return masterSyncAvailable(static_cast<SyncType>(what));
}

bool SyncModel::synchronize(int syncType)
{
    if (!lookup::app(lookup::quiet))
        return false;
    auto dispatcher = lookup::eventDispatcher();
    if (!dispatcher || !masterSyncAvailable(syncType))
        return false;
    // The payload is a plain int, not a SyncType, so std::any_cast on the receiving side must ask
    // for int.
    dispatcher->postEvent(kSyncRequestEventId, std::any(syncType), korvel::event_dispatch::EventIdentity::empty());
    return true;
}

}  // namespace korvel::ecs::gui
