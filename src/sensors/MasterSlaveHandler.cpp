#include "sensors/MasterSlaveHandler.h"

#include <any>
#include <chrono>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "korvel/sensors/ISensorManager.h"
#include "settings/SensorSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs {

namespace {

int64_t steadyNowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MasterSlaveHandler::MasterSlaveHandler(QObject* parent) : QObject(parent) {}

void MasterSlaveHandler::initialize()
{
    m_started = true;
    sendNodeInfoToBridgeModule();
    settings::Settings* s = lookup::settings(lookup::quiet);
    if (settings::SensorSettings* sensorSettings = s ? s->sensorSettings() : nullptr) {
        // Other stations show this one by its name and location.
        connect(sensorSettings, &settings::SensorSettings::settingChanged, this,
                [this](settings::SensorSettings::E_SensorSettings key) {
                    if (key == settings::SensorSettings::DEVICE_NAME ||
                        key == settings::SensorSettings::LOCATION)
                        sendNodeInfoToBridgeModule();
                });
    }
    // Announce the role even when unchanged: listeners learn that this station is not master yet.
    emit isMasterChanged(m_isMaster);
}

void MasterSlaveHandler::setIsMaster(bool master)
{
    if (m_isMaster == master)
        return;
    m_isMaster = master;
    emit isMasterChanged(m_isMaster);
}

void MasterSlaveHandler::setIsWaitingForMaster(bool waiting)
{
    if (m_isWaitingForMaster == waiting)
        return;
    m_isWaitingForMaster = waiting;
    emit isWaitingForMasterChanged(m_isWaitingForMaster);
}

void MasterSlaveHandler::publish(const BridgeEvent& event) const
{
    auto dispatcher = lookup::eventDispatcher(lookup::quiet);
    if (!dispatcher)
        return;
    auto identity = korvel::event_dispatch::EventIdentity::empty();
    identity.sender = kSenderName;
    dispatcher->postEvent(kBridgeEventId, std::any(event), identity);
}

void MasterSlaveHandler::sendNodeInfoToBridgeModule()
{
    auto sensorManager = lookup::sensorManager(lookup::quiet);
    if (!sensorManager || !lookup::eventDispatcher(lookup::quiet))
        return;
    BridgeEvent event;
    event.type = static_cast<int32_t>(BridgeEventType::NodeInfoUpdate);
    event.node.time = steadyNowNs();
    event.node.sfi = sensorManager->getSfi();
    settings::Settings* s = lookup::settings(lookup::quiet);
    if (settings::SensorSettings* sensorSettings = s ? s->sensorSettings() : nullptr) {
        using settings::SensorSettings;
        event.node.name = sensorSettings->getSetting(SensorSettings::DEVICE_NAME).toString().toStdWString();
        event.node.location = sensorSettings->getSetting(SensorSettings::LOCATION).toString().toStdWString();
    }
    event.node.master = true;
    event.result = true;
    publish(event);
}

void MasterSlaveHandler::replyMasterRequest(bool isAccepted)
{
    m_masterRequestPending = false;
    if (!m_started)
        return;
    BridgeEvent event;
    event.type = static_cast<int32_t>(BridgeEventType::MasterReply);
    event.result = isAccepted;
    publish(event);
}

void MasterSlaveHandler::handleBridgeEvent(const BridgeEvent& event)
{
    IMessageSink* g = lookup::messages();
    if (!m_started || !g)
        return;
    switch (static_cast<BridgeEventType>(event.type)) {
    case BridgeEventType::WaitForMaster:
        LOG_D << "wait_for_master event" << "  address: " << event.node.id;
        [[fallthrough]];
    case BridgeEventType::MasterLost:
        setIsWaitingForMaster(true);
        break;
    case BridgeEventType::RoleAssigned:
        setIsWaitingForMaster(false);
        setIsMaster(event.result);
        if (event.result)
            g->addMessage(tr("«Master» role assigned to this workstation"), 15);
        break;
    case BridgeEventType::MasterRequest:
        if (m_isMaster && !m_masterRequestPending) {
            m_masterRequestPending = true;
            emit masterRequestReceived(QString::fromStdWString(event.node.name),
                                       QString::fromStdString(event.node.sfi));
        }
        break;
    case BridgeEventType::MasterReply:
        if (!event.result)
            g->addMessage(tr("Transfer of the Master rights denied"), 15);
        break;
    case BridgeEventType::RequestTimeout:
        if (m_isMaster) {
            m_masterRequestPending = false;
            emit masterRequestReceived(QString(), QString());
        } else {
            g->addMessage(tr("No response from master regarding rights transfer."), 15);
        }
        break;
    default:
        break;
    }
}

}  // namespace korvel::ecs
