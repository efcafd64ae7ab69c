/*
 * Plays the other side of a bridge network: it keeps a map of nodes and the id of the one holding
 * the master role. Events from the module arrive in onEvent(), move to the thread of m_context and
 * are acted on in handle(). Role changes go through assign(), which updates the map, hands it to
 * the module and then sends the news and a heartbeat. The module hears nothing from here until its
 * first NodeInfoUpdate has put the console in the map.
 */
#include "BridgePlayer.h"

#include <QJsonObject>

#include "core/utils/HandOver.h"

namespace sim {

namespace {

constexpr const char* kModuleSender = "master_slave_handler";

BridgeEvent message(BridgeEventType type, bool result = true)
{
    BridgeEvent event;
    event.type = static_cast<int32_t>(type);
    event.result = result;
    return event;
}

}  // namespace

BridgePlayer::BridgePlayer(std::weak_ptr<FakeEventDispatcher> dispatcher, std::shared_ptr<FakeBridgeModule> module,
                           const QStringList& peers)
    : m_dispatcher(std::move(dispatcher)), m_module(std::move(module))
{
    // Number 1 is the console's address, so the first peer is "peer-1" with sfi "EI0002" and
    // address 192.168.10.2.
    int number = 1;
    for (const QString& name : peers) {
        ++number;
        NodeInfo peer;
        peer.id = "peer-" + std::to_string(number - 1);
        peer.sfi = QStringLiteral("EI%1").arg(number, 4, 10, QLatin1Char('0')).toStdString();
        peer.name = name.toStdWString();
        // As a console installed with the module's defaults names its place.
        peer.location = L"BRIDGE";
        peer.ips = {"192.168.10." + std::to_string(number)};
        peer.syncFlags = 3;  // offers charts and settings sets
        m_nodes[peer.id] = peer;
        if (m_master.empty())
            m_master = peer.id;
    }
    if (!m_master.empty())
        m_nodes[m_master].master = true;
    publishNodes();
    m_heartbeat.setInterval(3000);
    QObject::connect(&m_heartbeat, &QTimer::timeout, &m_context, [this] { heartbeat(); });
}

void BridgePlayer::addWorkstation(const std::string& sfi, const QString& name)
{
    NodeInfo station;
    station.id = "station-" + sfi;
    station.sfi = sfi;
    station.name = name.toStdWString();
    station.location = L"BRIDGE";
    // The size is taken before this node is inserted: with two peers in the map the station gets
    // 192.168.10.102.
    station.ips = {"192.168.10." + std::to_string(100 + m_nodes.size())};
    m_nodes[station.id] = station;
    publishNodes();
}

void BridgePlayer::start()
{
    // weak_from_this() needs a shared_ptr that already owns the player, so subscribing cannot move
    // into the constructor.
    if (auto dispatcher = m_dispatcher.lock())
        dispatcher->subscribe(weak_from_this(), 0);
}

void BridgePlayer::setHeartbeatInterval(std::chrono::milliseconds interval)
{
    m_heartbeat.setInterval(static_cast<int>(interval.count()));
}

void BridgePlayer::onEvent(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload)
{
    const auto* event = std::any_cast<BridgeEvent>(&payload);
    // The player delivers on this same event id under its own sender name; the sender test keeps
    // it from answering itself.
    if (id != kBridgeEventId || identity.sender != kModuleSender || !event)
        return;
    // The payload is copied because the call may be queued to another thread and run after this
    // method has returned.
    QMetaObject::invokeMethod(&m_context, korvel::ecs::handedOver([this, copy = *event] { handle(copy); }),
                              Qt::AutoConnection);
}

void BridgePlayer::handle(const BridgeEvent& event)
{
    switch (static_cast<BridgeEventType>(event.type)) {
    case BridgeEventType::NodeInfoUpdate: {
        // Must be read before the next line, where operator[] creates the entry.
        const bool first = !m_nodes.count(kConsoleId);
        NodeInfo& console = m_nodes[kConsoleId];
        console.id = kConsoleId;
        console.sfi = event.node.sfi;
        console.name = event.node.name;
        console.location = event.node.location;
        console.ips = {"192.168.10.1"};
        console.master = m_master == kConsoleId;
        publishNodes();
        // Later updates refresh the console's details without assigning the role again or
        // restarting the timer.
        if (!first)
            break;
        // The console has come online: it learns the role, then hears the heartbeats.
        assign(m_master.empty() ? std::string(kConsoleId) : m_master);
        m_heartbeat.start();
        break;
    }
    case BridgeEventType::MasterRequest:
        if (!m_master.empty() && m_master != kConsoleId) {
            // The peer holding the role agrees after a while.
            QTimer::singleShot(m_grantDelay, &m_context, [this] {
                // The reply goes out before the RoleAssigned event that assign() sends.
                send(message(BridgeEventType::MasterReply, true));
                assign(kConsoleId);
            });
        }
        break;
    case BridgeEventType::TakeMaster:
        if (m_master.empty())
            assign(kConsoleId);
        break;
    case BridgeEventType::GiveMaster:
        // The console can hand over only a role it holds, and only to another node that is in the
        // map.
        if (m_master == kConsoleId && event.node.id != kConsoleId && m_nodes.count(event.node.id))
            assign(event.node.id);
        break;
    default: break;
    }
}

void BridgePlayer::assign(const std::string& id)
{
    m_master = id;
    for (auto& [nodeId, node] : m_nodes)
        node.master = nodeId == id;
    // The module's node list is renewed before the event goes out, so a receiver that asks for it
    // on hearing the event finds the new master.
    publishNodes();
    if (m_log)
        m_log(QStringLiteral("bridge: %1 holds the role, %2 nodes online")
                  .arg(QString::fromStdString(id))
                  .arg(m_nodes.size()));
    // The result is true only when the console itself gets the role.
    BridgeEvent event = message(BridgeEventType::RoleAssigned, id == kConsoleId);
    event.node = m_nodes[id];
    send(event);
    heartbeat();
}

void BridgePlayer::heartbeat() const
{
    if (!m_nodes.count(kConsoleId))
        return;
    BridgeEvent event = message(BridgeEventType::Heartbeat);
    // Ids stored in m_master are keys of m_nodes by the time this runs, so at() finds the entry.
    event.node = m_nodes.at(m_master.empty() ? std::string(kConsoleId) : m_master);
    for (const auto& entry : m_nodes)
        event.nodes.push_back(entry.second);
    send(event);
}

void BridgePlayer::send(BridgeEvent event) const
{
    auto dispatcher = m_dispatcher.lock();
    if (!dispatcher)
        return;
    auto identity = korvel::event_dispatch::EventIdentity::empty();
    identity.sender = kSenderName;
    dispatcher->deliver(kBridgeEventId, identity, std::any(std::move(event)));
}

void BridgePlayer::publishNodes()
{
    if (m_module)
        m_module->setOnlineNodes(m_nodes);
}

QJsonValue bridgeSection(const BridgePlayer* player)
{
    return QJsonObject{{"master", player ? QString::fromStdString(player->master()) : QString()},
                       {"nodes", player ? player->nodeCount() : 0}};
}

}  // namespace sim
