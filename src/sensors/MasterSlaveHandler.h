#pragma once
#include <QObject>
#include <QString>

#include <map>
#include <string>
#include <vector>

#include "korvel/bridge/IBridgeModule.h"

namespace korvel::ecs {

// This workstation's role (master or slave) on the bridge. The host's bridge module decides
// the role; the handler publishes requests and answers on event 61 and follows the replies.
// It keeps no timers: heartbeats and time-outs are the bridge module's.
class MasterSlaveHandler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isMaster READ isMaster WRITE setIsMaster NOTIFY isMasterChanged)
    Q_PROPERTY(
        bool isWaitingForMaster READ isWaitingForMaster WRITE setIsWaitingForMaster NOTIFY isWaitingForMasterChanged)
public:
    // Sender name of the bridge messages this module posts.
    static constexpr const char* kSenderName = "master_slave_handler";
    static constexpr int kBridgeEventId = 61;
    // Key of the status line shown while the bridge has no master.
    static const QString kLostMasterKey;

    explicit MasterSlaveHandler(QObject* parent = nullptr);

    void initialize();
    void handleBridgeEvent(const BridgeEvent& event);
    void sendNodeInfoToBridgeModule();

    // True until the handler has started: a lone station acts as master.
    bool isMaster() const { return m_started ? m_isMaster : true; }
    bool isWaitingForMaster() const { return m_isWaitingForMaster; }

    // The stations the bridge module reports online; false when it is gone or has no list.
    bool getOnlineNodes(std::map<std::string, NodeInfo>& nodes) const;
    // The master hands the role to the station of that id.
    void giveMaster(const std::string& id);
    // The stations online, to the workstations list; false before start or without the list.
    bool setNodes(const std::vector<NodeInfo>& nodes);

public slots:
    void setIsMaster(bool master);
    void setIsWaitingForMaster(bool waiting);
    void requestForMaster();
    void takeMaster();
    void replyMasterRequest(bool isAccepted);

signals:
    void isMasterChanged(bool isMaster);
    void isWaitingForMasterChanged(bool isWaitingForMaster);
    void masterRequestReceived(const QString& name, const QString& sfi);

private:
    void publish(const BridgeEvent& event) const;
    void publish(BridgeEventType type, bool result) const;
    void onMasterLost();

    bool m_isMaster = false;
    bool m_isWaitingForMaster = false;
    bool m_masterRequestPending = false;
    bool m_started = false;
};

}  // namespace korvel::ecs
