#include "safety/SARModel.h"

#include <QCoreApplication>

#include "core/EventSenders.h"
#include "core/Log.h"
#include "korvel/bam/IAlertsManager.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "korvel/payloads/EventPayloads.h"
#include "core/Lookup.h"
#include "settings/AppSettings.h"
#include "settings/EcsSettings.h"

namespace korvel::ecs::gui {

using settings::EcsSettings;

void SARModel::initialize()
{
    auto* ecs = settings::appEcsSettings();
    if (!ecs) {
        LOG_E << "ecs settings is nullptr";
        return;
    }
    if (m_active || !ecs->getSetting(EcsSettings::MOB_ACTIVE).toBool())
        return;
    m_latitude = ecs->getSetting(EcsSettings::MOB_LAT).toDouble();
    m_longitude = ecs->getSetting(EcsSettings::MOB_LON).toDouble();
    raiseAlarm();
    m_active = true;
    emit isMOBActiveChanged();
}

void SARModel::activateMOB(double latitude, double longitude)
{
    m_latitude = latitude;
    m_longitude = longitude;
    store(true, latitude, longitude);
    raiseAlarm();
    m_active = true;
    emit isMOBActiveChanged();
}

void SARModel::deactivateMOB()
{
    if (!m_active)
        return;
    m_active = false;
    m_latitude = 0;
    m_longitude = 0;
    store(false, 0, 0);
    emit isMOBActiveChanged();
    if (auto dispatcher = lookup::eventDispatcher(lookup::quiet)) {
        // Named, so that the host's echo of our own message is not taken for a new one.
        auto identity = korvel::event_dispatch::EventIdentity::empty();
        identity.sender = kManOverboardSenderName;
        dispatcher->postEvent(kMobEventId, std::any(MobEvent{0, 0, false}), identity);
    }
    auto alerts = lookup::alertsManager(lookup::quiet);
    const auto key = alarmKey();
    if (!alerts || !key || !alerts->rectify(key))
        LOG_E << "failed to rectify mob alarm";
}

std::shared_ptr<korvel::bam::IAlertKey> SARModel::alarmKey()
{
    if (!m_alarmKey)
        if (auto alerts = lookup::alertsManager(lookup::quiet))
            m_alarmKey = alerts->createKey("", "POB", kMobAlertId);
    return m_alarmKey;
}

void SARModel::raiseAlarm()
{
    auto alerts = lookup::alertsManager(lookup::quiet);
    const auto key = alarmKey();
    const std::wstring translated = QCoreApplication::translate("SARModel", "Person overboard").toStdWString();
    if (!alerts || !key ||
        !alerts->raise(key, korvel::bam::Alarm, korvel::bam::CategoryB, L"POB", L"Person over board", translated))
        LOG_E << "failed to raise mob alarm";
}

void SARModel::store(bool active, double latitude, double longitude)
{
    auto* ecs = settings::appEcsSettings();
    if (!ecs) {
        LOG_E << "ecs settings is nullptr";
        return;
    }
    ecs->setSetting(EcsSettings::MOB_ACTIVE, active, true);
    ecs->setSetting(EcsSettings::MOB_LAT, latitude, true);
    ecs->setSetting(EcsSettings::MOB_LON, longitude, true);
}

}  // namespace korvel::ecs::gui
