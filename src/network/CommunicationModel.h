#pragma once
// The connection-permission rules of the communication page: each names a remote IPv4 address,
// a port and a protocol, and is allowed or denied in the console's firewall through the platform's
// maintenance tool, one switch at a time. Every allowed rule is an alert (a connection to an
// uncontrolled network), and "Connection rule" is reported open to the external devices service
// while any rule is allowed. The rules, without their state, are kept in
// "<config root>/application-ecs/connection_permissions.json"; every rule starts denied.
// Main thread.
#include <QAbstractListModel>

#include <deque>
#include <optional>
#include <vector>

#include "core/utils/AtomicWriter.h"
#include "system/MaintenanceTool.h"

namespace korvel::ecs::gui {

class CommunicationModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool ruleSwitching READ ruleSwitching WRITE setRuleSwitching NOTIFY ruleSwitchingChanged)
public:
    enum Roles { NameRole = Qt::UserRole + 1, IpRole, PortRole, ProtoRole, AllowRole };

    struct Rule
    {
        QString name;
        QString ip;
        quint32 port = 0;
        // 0 TCP, 1 UDP.
        int proto = 0;
        bool allow = false;
    };

    static constexpr char kConnectionName[] = "Connection rule";
    static constexpr int kAlertId = 3026;

    explicit CommunicationModel(QObject* parent = nullptr);

    // Loads the rules and denies each of them, one after another. False without settings.
    bool initialize();

    // A denied rule, saved at once. False (and logged) while a switch runs, or for an empty,
    // repeated or unprintable name, an address that is not a plain dotted IPv4, a port outside
    // 1–65535 or a protocol other than 0 (TCP) and 1 (UDP); nothing changes then.
    Q_INVOKABLE bool addRule(const QString& name, const QString& ip, uint port, int proto_index);
    // False for a row that is not there, while a switch runs, and for an allowed rule (its port
    // would stay open with nothing left to close it): deny it first.
    Q_INVOKABLE bool removeRule(uint index);
    // Starts the firewall change of one rule; false while another runs or for a row that is
    // not there.
    Q_INVOKABLE bool switchRule(uint index, bool allow);
    Q_INVOKABLE bool loadRules();
    bool saveRules();
    // Raises or clears each rule's alert and reports "Connection rule".
    void processAlert();

    bool ruleSwitching() const { return m_switching; }
    void setRuleSwitching(bool switching);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<Rule>& rules() const { return m_rules; }
    QString rulesFilePath() const { return m_rulesFilePath; }

    // The firewall text of a rule: "allow|deny from <ip> proto tcp|udp to any port <port>".
    static QString firewallCommand(const Rule& rule, bool allow);
    // Why a rule may not be kept (empty when it may); `others` are the rules it joins.
    static QString whyRefused(const Rule& rule, const std::vector<Rule>& others);

    // Test seams: the runner of the maintenance tool and the file writer.
    MaintenanceTool& maintenanceTool() { return m_maintenance; }
    AtomicWriter& writer() { return m_writer; }

signals:
    void ruleSwitchingChanged(bool ruleSwitching);

private:
    void onRuleSwitchFinished(uint index, const MaintenanceTool::Result& result);
    void denyNext();

    std::vector<Rule> m_rules;
    std::optional<Rule> m_pendingRule;
    bool m_switching = false;
    QString m_rulesFilePath;
    // Rows still to deny at start-up.
    std::deque<uint> m_startupDenials;
    MaintenanceTool m_maintenance;
    AtomicWriter m_writer;
};

}  // namespace korvel::ecs::gui
