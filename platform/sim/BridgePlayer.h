#pragma once
// The bridge module of a demo bridge: this console and any simulated workstations. It follows
// what the module publishes on event 61, decides the master role as a bridge module would and
// tells the module on the same event, with a heartbeat listing the stations online. It keeps
// the bridge stand-in's answer to onlineNodes in step.
#include <QJsonValue>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "FakeEventDispatcher.h"
#include "FakeServices.h"

namespace sim {

class BridgePlayer : public korvel::event_dispatch::IEventHandler, public std::enable_shared_from_this<BridgePlayer>
{
public:
    static constexpr int kBridgeEventId = 61;
    // The console's id in the bridge network, and the sender name of what the player delivers.
    static constexpr const char* kConsoleId = "console";
    static constexpr const char* kSenderName = "bridge_module";

    // Each peer name is one simulated workstation; the first of them holds the role.
    BridgePlayer(std::weak_ptr<FakeEventDispatcher> dispatcher, std::shared_ptr<FakeBridgeModule> module,
                 const QStringList& peers = {});

    // A workstation that does not hold the role (before start): the demo's station-bus peer.
    void addWorkstation(const std::string& sfi, const QString& name);
    // Subscribes to the dispatcher (which must loop published events back).
    void start();
    void setHeartbeatInterval(std::chrono::milliseconds interval);
    // How long the peer holding the role takes to grant the console's request.
    void setGrantDelay(std::chrono::milliseconds delay) { m_grantDelay = delay; }
    // Told a line each time the role is assigned, with the nodes online then.
    void setEventLog(std::function<void(const QString&)> log) { m_log = std::move(log); }

    // The id of the node holding the role (empty when none) and the number of nodes online.
    std::string master() const { return m_master; }
    int nodeCount() const { return static_cast<int>(m_nodes.size()); }

    void onEvent(int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload) override;
    std::shared_ptr<korvel::event_dispatch::ISynchronizationContext> getSynchronizationContext() const override
    {
        return {};
    }
    bool isEventAcceptable(int id) const override { return id == kBridgeEventId; }

private:
    void handle(const BridgeEvent& event);
    void send(BridgeEvent event) const;
    void assign(const std::string& id);
    void heartbeat() const;
    void publishNodes();

    std::weak_ptr<FakeEventDispatcher> m_dispatcher;
    std::shared_ptr<FakeBridgeModule> m_module;
    std::map<std::string, NodeInfo> m_nodes;
    std::string m_master;
    std::chrono::milliseconds m_grantDelay{2000};
    QObject m_context;  // the player's thread: events are handled there
    QTimer m_heartbeat;
    std::function<void(const QString&)> m_log;
};

// {"master": the id of the node holding the role or "", "nodes": nodes online}.
QJsonValue bridgeSection(const BridgePlayer* player);

}  // namespace sim
