/*
 * Posts this station's requests and answers to the bridge module as events and turns the bridge's
 * events into role, status messages and station rows. Outgoing calls build a BridgeEvent and go
 * through publish; incoming events enter at handleBridgeEvent, which updates the role flags and
 * passes station data to the workstations list. m_started gates most of both directions, so
 * initialize has to run before requests go out or events are taken in. m_masterRequestPending
 * links the two: an incoming request sets it, and the local answer or a time-out clears it.
 */
#include "sensors/MasterSlaveHandler.h"

#include <any>
#include <chrono>

#include "core/Log.h"
#include "core/Lookup.h"
#include "core/MessageSink.h"
#include "korvel/event_dispatch/IEventDispatcher.h"
#include "korvel/sensors/ISensorManager.h"
#include "sensors/DeviceNode.h"
#include "sensors/DeviceNodesSettings.h"
#include "sensors/Sensors.h"
#include "settings/SensorSettings.h"
#include "settings/Settings.h"

namespace korvel::ecs {

namespace {

// A monotonic reading in nanoseconds: good for ordering and intervals on one machine, but it is
// not calendar time and cannot be turned into a date.
int64_t steadyNowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

const QString MasterSlaveHandler::kLostMasterKey = QStringLiteral("LostMaster");

MasterSlaveHandler::MasterSlaveHandler(QObject* parent) : QObject(parent) {}

// Meant to run once, since each call adds another connection to the settings.
void MasterSlaveHandler::initialize()
{
    // From here isMaster() returns m_isMaster, initially false, instead of the fixed true of a
    // handler not yet started.
    m_started = true;
    sendNodeInfoToBridgeModule();
    settings::Settings* s = lookup::settings(lookup::quiet);
    if (settings::SensorSettings* sensorSettings = s ? s->sensorSettings() : nullptr) {
        // Other stations show this one by its name and location.
        connect(sensorSettings, &settings::SensorSettings::settingChanged, this,
                [this](settings::SensorSettings::E_SensorSettings key) {
                    if (key == settings::SensorSettings::DEVICE_NAME || key == settings::SensorSettings::LOCATION)
                        sendNodeInfoToBridgeModule();
                });
    }
    // Announce the role even when unchanged: listeners learn that this station is not master yet.
    emit isMasterChanged(m_isMaster);
}

// The early return keeps the signal to real changes, so setting the same role again notifies
// nobody.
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

// The event is copied into a std::any, so a receiver has to cast back to exactly BridgeEvent.
// Without a dispatcher the event is dropped and the caller is not told.
void MasterSlaveHandler::publish(const BridgeEvent& event) const
{
    auto dispatcher = lookup::eventDispatcher(lookup::quiet);
    if (!dispatcher)
        return;
    auto identity = korvel::event_dispatch::EventIdentity::empty();
    identity.sender = kSenderName;
    dispatcher->postEvent(kBridgeEventId, std::any(event), identity);
}

// For messages that carry nothing but a type and a yes or no; the node fields keep their defaults.
void MasterSlaveHandler::publish(BridgeEventType type, bool result) const
{
    BridgeEvent event;
    event.type = static_cast<int32_t>(type);
    event.result = result;
    publish(event);
}

// Does not look at m_started, unlike the role requests. Nothing is sent unless the sensor manager,
// the settings and the dispatcher are all there, so a half-filled description never goes out.
void MasterSlaveHandler::sendNodeInfoToBridgeModule()
{
    auto sensorManager = lookup::sensorManager(lookup::quiet);
    settings::Settings* s = lookup::settings(lookup::quiet);
    settings::SensorSettings* sensorSettings = s ? s->sensorSettings() : nullptr;
    if (!sensorManager || !sensorSettings || !lookup::eventDispatcher(lookup::quiet))
        return;
    using settings::SensorSettings;
    BridgeEvent event;
    event.type = static_cast<int32_t>(BridgeEventType::NodeInfoUpdate);
    event.node.time = steadyNowNs();
    event.node.sfi = sensorManager->getSfi();
    event.node.name = sensorSettings->getSetting(SensorSettings::DEVICE_NAME).toString().toStdWString();
    event.node.location = sensorSettings->getSetting(SensorSettings::LOCATION).toString().toStdWString();
    event.node.master = true;
    event.result = true;
    publish(event);
}

void MasterSlaveHandler::requestForMaster()
{
    if (!m_started)
        return;
    LOG_D << "Sent request for master";
    publish(BridgeEventType::MasterRequest, true);
}

void MasterSlaveHandler::takeMaster()
{
    if (m_started)
        publish(BridgeEventType::TakeMaster, true);
}

// The id names the station that is to receive the role, not this one. This station's own flag
// stays as it is until a RoleAssigned event arrives.
void MasterSlaveHandler::giveMaster(const std::string& id)
{
    if (!m_started)
        return;
    BridgeEvent event;
    event.type = static_cast<int32_t>(BridgeEventType::GiveMaster);
    event.node.time = steadyNowNs();
    event.node.id = id;
    event.node.master = true;
    event.result = true;
    publish(event);
}

// The pending flag is cleared even before start, so that the next MasterRequest can be shown
// again.
void MasterSlaveHandler::replyMasterRequest(bool isAccepted)
{
    m_masterRequestPending = false;
    if (m_started)
        publish(BridgeEventType::MasterReply, isAccepted);
}

bool MasterSlaveHandler::getOnlineNodes(std::map<std::string, NodeInfo>& nodes) const
{
    const auto bridge = lookup::bridgeModule("bridge is nullptr");
    // Without a bridge the && stops before the call, and the caller's map is left untouched.
    return bridge && bridge->onlineNodes(nodes);
}

// Replaces the whole list, so a station absent from the given nodes loses its row. An empty vector
// is passed on as well and leaves no reported stations.
bool MasterSlaveHandler::setNodes(const std::vector<NodeInfo>& nodes)
{
    auto* list = m_started ? lookup::deviceNodes(lookup::quiet) : nullptr;
    if (!list)
        return false;
    std::vector<deviceNodes::Node> rows;
    rows.reserve(nodes.size());
    for (const NodeInfo& node : nodes) {
        rows.push_back(deviceNodes::toNode(node));
        for (const std::string& ip : node.ips)
            LOG_T << ip;
    }
    list->setNodes(rows);
    return true;
}

// Can run repeatedly while there is no master: the waiting signal fires only on the first change,
// while the message, the sensors and the list are set again each time. m_isMaster is not touched
// here.
void MasterSlaveHandler::onMasterLost()
{
    setIsWaitingForMaster(true);
    if (IMessageSink* messages = lookup::messages())
        messages->addPermanentMessage(kLostMasterKey, tr("There is no master in the network."));
    if (auto* sensors = lookup::sensors(lookup::quiet))
        sensors->setNoDataFromMaster();
    if (auto* list = lookup::deviceNodes(lookup::quiet))
        list->setNewMaster({});
}

// Events are ignored before start, and also when there is no message sink, because several
// branches use it without a further check.
void MasterSlaveHandler::handleBridgeEvent(const BridgeEvent& event)
{
    IMessageSink* g = lookup::messages();
    if (!m_started || !g)
        return;
    switch (event.type) {
    case static_cast<int32_t>(BridgeEventType::WaitForMaster):
        LOG_D << "wait_for_master event"
              << "  address: " << event.node.id;
        onMasterLost();
        break;
    case static_cast<int32_t>(BridgeEventType::MasterLost): onMasterLost(); break;
    case static_cast<int32_t>(BridgeEventType::Heartbeat):
        LOG_D << "node:" << event.node.sfi << " sent heartbeat";
        for (const NodeInfo& node : event.nodes)
            LOG_D << "node online:" << node.sfi;
        setNodes(event.nodes);
        break;
    // The rows are rebuilt from event.nodes; event.node, the station that left, is only logged.
    case static_cast<int32_t>(BridgeEventType::NodeOffline):
        LOG_D << "node:" << event.node.sfi << " offline";
        setNodes(event.nodes);
        break;
    // Ends the waiting state and its status line whichever station got the role. The result says
    // whether it is this station, and node.id tells the list which row to mark.
    case static_cast<int32_t>(BridgeEventType::RoleAssigned):
        setIsWaitingForMaster(false);
        g->removePermanentMessage(kLostMasterKey);
        setIsMaster(event.result);
        if (event.result)
            g->addMessage(tr("«Master» role assigned to this workstation"), 15);
        if (auto* list = lookup::deviceNodes(lookup::quiet))
            list->setNewMaster(event.node.id);
        break;
    case static_cast<int32_t>(BridgeEventType::MasterRequest):
        // One request is announced at a time: if two arrive before replyMasterRequest, the first
        // emits the signal and the second is ignored.
        if (m_isMaster && !m_masterRequestPending) {
            m_masterRequestPending = true;
            emit masterRequestReceived(QString::fromStdWString(event.node.name),
                                       QString::fromStdString(event.node.sfi));
        }
        break;
    // An accepted reply changes nothing here; the role flag moves with RoleAssigned.
    case static_cast<int32_t>(BridgeEventType::MasterReply):
        if (!event.result)
            g->addMessage(tr("Transfer of the Master rights denied"), 15);
        break;
    case static_cast<int32_t>(BridgeEventType::RequestTimeout):
        // On the master the time-out ends the open request, so a new one can be announced; the
        // empty name and SFI tell listeners that no request is left. On a slave it means its own
        // request went unanswered.
        if (m_isMaster) {
            m_masterRequestPending = false;
            emit masterRequestReceived(QString(), QString());
        } else {
            g->addMessage(tr("No response from master regarding rights transfer."), 15);
        }
        break;
    case static_cast<int32_t>(BridgeEventType::NodeInfoUpdate):
        if (auto* list = lookup::deviceNodes(lookup::quiet))
            list->setNodeInfo(deviceNodes::toNode(event.node));
        break;
    default:  // 8, 10 and 11 are sent only; anything else is unknown
        break;
    }
}

}  // namespace korvel::ecs
