#pragma once
// The NetworkManager connection profiles of the console: the list (no member profiles of a bond),
// activation, deletion with the members, the editing fields of one profile and its saving. The
// profiles come from the shared NetworkManager state, read without waiting (until NetworkManager
// answers the list is empty and `available` false); every request is sent without waiting for
// it, its answer comes later on the main thread. Profiles are NetworkManager's maps, edited in
// place, so what the page does not edit is sent back as it came. A save tells the page its
// outcome through connectionSaveFinished.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <QAbstractListModel>
#include <QDBusMessage>
#include <QStringList>
#include <QVector>

#include "system/NetworkManagerState.h"

namespace korvel::ecs::gui {

// The bond modes offered, by index (balance-xor is not among them).
extern const QVector<QString> bond_modes;

class NetworkConnectionsModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    // Every device's interface name, as devices come and go (pages bind their device lists to it).
    Q_PROPERTY(QStringList allInterfaces READ getAllInterfaces NOTIFY interfacesChanged)
    Q_PROPERTY(
        QString editConnectionPath READ editConnectionPath WRITE setEditConnectionPath NOTIFY editConnectionPathChanged)
    Q_PROPERTY(
        QString editConnectionName READ editConnectionName WRITE setEditConnectionName NOTIFY editConnectionNameChanged)
    Q_PROPERTY(bool editConnectionAutoConnect READ editConnectionAutoConnect WRITE setEditConnectionAutoConnect NOTIFY
                   editConnectionAutoConnectChanged)
    Q_PROPERTY(int editConnectionAutoConnectPriority READ editConnectionAutoConnectPriority WRITE
                   setEditConnectionAutoConnectPriority NOTIFY editConnectionAutoConnectPriorityChanged)
    Q_PROPERTY(QString editConnectionInterface READ editConnectionInterface WRITE setEditConnectionInterface NOTIFY
                   editConnectionInterfaceChanged)
    Q_PROPERTY(bool editConnectionHidden READ editConnectionHidden WRITE setEditConnectionHidden NOTIFY
                   editConnectionHiddenChanged)
    Q_PROPERTY(
        QString editConnectionSsid READ editConnectionSsid WRITE setEditConnectionSsid NOTIFY editConnectionSsidChanged)
    Q_PROPERTY(int editConnectionSecurityIndex READ editConnectionSecurityIndex WRITE setEditConnectionSecurityIndex
                   NOTIFY editConnectionSecurityIndexChanged)
    Q_PROPERTY(QString editConnectionPassword READ editConnectionPassword WRITE setEditConnectionPassword NOTIFY
                   editConnectionPasswordChanged)
    Q_PROPERTY(int editConnectionIp4MethodIndex READ editConnectionIp4MethodIndex WRITE setEditConnectionIp4MethodIndex
                   NOTIFY editConnectionIp4MethodIndexChanged)
    Q_PROPERTY(QStringList editConnectionIp4List READ editConnectionIp4List WRITE setEditConnectionIp4List NOTIFY
                   editConnectionIp4ListChanged)
    Q_PROPERTY(
        QString editConnectionDns READ editConnectionDns WRITE setEditConnectionDns NOTIFY editConnectionDnsChanged)
    Q_PROPERTY(
        QString editConnectionGate READ editConnectionGate WRITE setEditConnectionGate NOTIFY editConnectionGateChanged)
    Q_PROPERTY(int editConnectionBondMode READ editConnectionBondMode WRITE setEditConnectionBondMode NOTIFY
                   editConnectionBondModeChanged)
    Q_PROPERTY(int editConnectionBondMonitor READ editConnectionBondMonitor WRITE setEditConnectionBondMonitor NOTIFY
                   editConnectionBondMonitorChanged)
    Q_PROPERTY(QStringList editConnectionBondSlaveDevList READ editConnectionBondSlaveDevList WRITE
                   setEditConnectionBondSlaveDevList NOTIFY editConnectionBondSlaveDevListChanged)

public:
    enum Roles { TypeRole = Qt::UserRole + 1, NameRole, ActiveStateRole, NeedForActivationRole };

    // One row: the profile's object path and its settings as last read.
    struct Profile
    {
        QString path;
        ProfileMap settings;
        QString name() const { return profile::id(settings); }
        QString uuid() const { return profile::uuid(settings); }
    };

    explicit NetworkConnectionsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Follows NetworkManager's profiles from now on; they come as it answers.
    bool initialize();
    // NetworkManager has answered (and not left a read unanswered since).
    bool available() const { return m_state && m_state->available(); }
    // The profile at that row; an empty one (no path) outside the list.
    Profile getConnection(int index) const;
    // Removes every member profile of that master; each answer is logged when it comes.
    void deleteSlaveConnections(const QString& masterUuid) const;

    // A complete Wi-Fi profile (nothing is sent).
    static ProfileMap makeWifiConnectionSettings(const QString& ssid, QString password, bool secured, bool hidden);

    QString editConnectionPath() const { return m_path; }
    QString editConnectionName() const { return m_name; }
    bool editConnectionAutoConnect() const { return m_autoConnect; }
    int editConnectionAutoConnectPriority() const { return m_priority; }
    QString editConnectionInterface() const { return m_interface; }
    bool editConnectionHidden() const { return m_hidden; }
    QString editConnectionSsid() const { return m_ssid; }
    int editConnectionSecurityIndex() const { return m_securityIndex; }
    QString editConnectionPassword() const { return m_password; }
    int editConnectionIp4MethodIndex() const { return m_ip4MethodIndex; }
    QStringList editConnectionIp4List() const { return m_ip4List; }
    QString editConnectionDns() const { return m_dns; }
    QString editConnectionGate() const { return m_gate; }
    int editConnectionBondMode() const { return m_bondMode; }
    int editConnectionBondMonitor() const { return m_bondMonitor; }
    QStringList editConnectionBondSlaveDevList() const { return m_bondSlaves; }
    bool isNewConnection() const { return m_newConnection; }

public slots:
    void toggleConnection(int index);
    void deleteConnection(int index);
    QString getConnectionUUID(int index);
    QString getConnectionName(int index);
    QStringList getCreatedConnectionTypes();
    QStringList getInterfaces(bool wired) const;
    QStringList getAllInterfaces() const;
    void onConnectionUpdated();

    QString prepareConnectionParams(int index);
    QString fillEditConnectionParams(int index);
    QStringList getBondModes() const;
    void addIp4Address();
    void removeIp4Address(int index);
    void editIp4Address(int row, int column, const QString& value);

    void editWiredConnection();
    void editWirelessConnection();
    void editBondConnection();

    void setEditConnectionPath(const QString& value);
    void setEditConnectionName(const QString& value);
    void setEditConnectionAutoConnect(bool value);
    void setEditConnectionAutoConnectPriority(int value);
    void setEditConnectionInterface(const QString& value);
    void setEditConnectionHidden(bool value);
    void setEditConnectionSsid(const QString& value);
    void setEditConnectionSecurityIndex(int value);
    void setEditConnectionPassword(const QString& value);
    void setEditConnectionIp4MethodIndex(int value);
    void setEditConnectionIp4List(const QStringList& value);
    void setEditConnectionDns(const QString& value);
    void setEditConnectionGate(const QString& value);
    void setEditConnectionBondMode(int value);
    void setEditConnectionBondMonitor(int value);
    void setEditConnectionBondSlaveDevList(const QStringList& value);

signals:
    void availableChanged();
    void interfacesChanged();
    void editConnectionPathChanged(QString value);
    void editConnectionNameChanged(QString value);
    void editConnectionAutoConnectChanged(bool value);
    void editConnectionAutoConnectPriorityChanged(int value);
    void editConnectionInterfaceChanged(QString value);
    void editConnectionHiddenChanged(bool value);
    void editConnectionSsidChanged(QString value);
    void editConnectionSecurityIndexChanged(int value);
    void editConnectionPasswordChanged(QString value);
    void editConnectionIp4MethodIndexChanged(int value);
    void editConnectionIp4ListChanged(QStringList value);
    void editConnectionDnsChanged(QString value);
    void editConnectionGateChanged(QString value);
    void editConnectionBondModeChanged(int value);
    void editConnectionBondMonitorChanged(int value);
    void editConnectionBondSlaveDevListChanged(QStringList value);
    // The outcome of a save: NetworkManager's error text, or the field that was refused.
    void connectionSaveFinished(bool success, QString error);

private:
    struct Outcome
    {
        bool ok = true;
        QString error;
        void fail(const QString& text)
        {
            if (ok)
                error = text;
            ok = false;
        }
    };
    // NetworkManager's answer to a save, later on the main thread.
    using Done = std::function<void(const Outcome&)>;

    void onConnectionAdded(const QString& path);
    void onConnectionRemoved(const QString& path);
    void onConnectionChanged(const QString& path);
    void sort();
    int sortedPosition(const Profile& profile) const;
    // Every profile NetworkManager holds, members too, in its order.
    QList<Profile> allProfiles() const;
    QList<Profile> membersOf(const QString& masterUuid) const;
    void removeProfile(const Profile& profile, const QString& logged) const;

    std::optional<ProfileMap> getEditConnectionSettings() const;
    // The loaded profile's own method (link-local, shared, disabled) stays: its choice is unchanged.
    bool keepsLoadedIp4Method() const;
    // The fields that would be written, checked before anything is sent; the refusal's text.
    QString validateIp4() const;
    // A new profile of that type, or a copy of the one edited.
    bool beginSave(const char* kind, const QString& type, ProfileMap* settings);
    void updateMainSettings(ProfileMap& settings) const;
    void updateIp4Settings(ProfileMap& settings) const;
    void updateIp6Settings(ProfileMap& settings) const;
    void updateWiredSettings(ProfileMap& settings) const;
    void updateWifiSettings(ProfileMap& settings) const;
    void updateBondSettings(ProfileMap& settings) const;
    static void setInterfaceName(QVariantMap& connection, const QString& name);
    static void setWifi(ProfileMap& settings, const QByteArray& ssid, bool hidden);
    // WPA-PSK with that password, or no security without one.
    static void setWifiSecurity(ProfileMap& settings, const std::optional<QString>& password);
    void send(const ProfileMap& settings, Done done);
    void createAndSaveConnectionSettings(const ProfileMap& settings, Done done);
    void saveConnectionSettings(const ProfileMap& settings, Done done);
    void rebuildBondMembers(const QString& bondUuid, Done done);
    void finishSave(const Outcome& outcome);

    template<class T, class Signal> void assign(T& field, const T& value, Signal changed)
    {
        if (field == value)
            return;
        field = value;
        emit(this->*changed)(value);
    }

    std::shared_ptr<NetworkManagerState> m_state;
    mutable std::mutex m_mutex;
    QList<Profile> m_connections;
    QStringList m_createdTypes;
    // The kinds the page was given last, which its choice counts in.
    QStringList m_offeredTypes;

    QString m_path;
    // Counts the profiles opened for editing: a late answer for an earlier one is dropped.
    int m_editCount = 0;
    // A save is with NetworkManager: another waits for its answer.
    bool m_saving = false;
    QString m_name;
    bool m_autoConnect = false;
    int m_priority = 0;
    QString m_interface;
    bool m_hidden = false;
    QString m_ssid;
    int m_securityIndex = 0;
    QString m_password;
    int m_ip4MethodIndex = 0;
    QStringList m_ip4List;
    QString m_dns;
    QString m_gate;
    int m_bondMode = 0;
    int m_bondMonitor = 0;
    QStringList m_bondSlaves;
    bool m_newConnection = false;
    // The method the loaded profile had and the choice it was shown as: written back while the
    // choice stays, so link-local, shared or disabled profiles keep their method.
    std::optional<QString> m_loadedIp4Method;
    int m_loadedIp4MethodIndex = 0;
};

}  // namespace korvel::ecs::gui
