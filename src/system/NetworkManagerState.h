#pragma once
// NetworkManager as the module knows it: its devices (with their IPv4 configuration and, for Wi-Fi
// devices, the access points they see), its connection profiles, its active connections and its
// wireless switches. Everything is read without waiting (NetworkManagerQt's objects read the
// daemon with calls that block, for 25 s each when it hangs) and followed from the daemon's
// signals; the daemon's methods are called the same way. Until NetworkManager answers, the state
// is empty and not available; a read it leaves unanswered is tried again, and a daemon that
// comes onto the bus (again) is read afresh. One state per process, shared by its users. Main
// thread.
#include <QByteArray>
#include <QDBusMessage>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

#include "system/NetworkProfile.h"

namespace korvel::ecs {

class SystemBusInterface;
class SystemBusSignal;

class NetworkManagerState : public QObject
{
    Q_OBJECT
public:
    static constexpr char kService[] = "org.freedesktop.NetworkManager";
    static constexpr char kPath[] = "/org/freedesktop/NetworkManager";
    static constexpr char kInterface[] = "org.freedesktop.NetworkManager";
    static constexpr char kSettingsPath[] = "/org/freedesktop/NetworkManager/Settings";
    static constexpr char kSettingsInterface[] = "org.freedesktop.NetworkManager.Settings";
    static constexpr char kConnectionInterface[] = "org.freedesktop.NetworkManager.Settings.Connection";
    static constexpr char kDeviceInterface[] = "org.freedesktop.NetworkManager.Device";
    static constexpr char kWirelessInterface[] = "org.freedesktop.NetworkManager.Device.Wireless";
    // After a read NetworkManager left unanswered, the next one.
    static constexpr int kRetryMs = 3000;

    // NetworkManager's device types the module tells apart.
    enum DeviceType : uint { Ethernet = 1, Wifi = 2 };
    // NetworkManager's device state of an activated device.
    static constexpr uint kActivated = 100;

    struct Ip4Config
    {
        QList<QHostAddress> addresses;
        QString gateway;
        QList<QHostAddress> nameservers;
        // As NetworkManagerQt counts it: a configuration with addresses.
        bool isValid() const { return !addresses.isEmpty(); }
    };

    struct Device
    {
        QString path;
        uint type = 0;
        QString interfaceName;
        uint state = 0;
        bool managed = false;
        QHostAddress ip4Address;
        Ip4Config ip4;
        // Of a wired or Wi-Fi device; empty for the others or until read.
        QString hardwareAddress;
        QStringList availableConnections;
        // Wi-Fi devices: the access points seen (paths), the active one ("" for none).
        QStringList accessPoints;
        QString activeAccessPoint;
    };

    struct AccessPoint
    {
        QString path;
        QByteArray ssid;
        int strength = 0;
        uint flags = 0;
        uint wpaFlags = 0;
        uint rsnFlags = 0;
    };

    struct Connection
    {
        QString path;
        ProfileMap settings;
        QString id() const { return profile::id(settings); }
        QString uuid() const { return profile::uuid(settings); }
    };

    struct ActiveConnection
    {
        QString path;
        QString uuid;
        // NetworkManager's type text ("802-11-wireless").
        QString type;
        QString connection;
        uint state = 0;
    };

    using Answered = std::function<void(const QDBusMessage& reply)>;

    // The state of the process, made at the first ask, gone with its last holder.
    static std::shared_ptr<NetworkManagerState> shared();

    explicit NetworkManagerState(QObject* parent = nullptr);
    ~NetworkManagerState() override;

    // NetworkManager answered its last read of the manager.
    bool available() const { return m_available; }
    bool wirelessEnabled() const { return m_wirelessEnabled; }
    bool wirelessHardwareEnabled() const { return m_wirelessHardwareEnabled; }

    // The devices read, in NetworkManager's order.
    QList<Device> devices() const;
    // Every device NetworkManager listed has been read.
    bool devicesRead() const;
    std::optional<Device> device(const QString& path) const;
    std::optional<AccessPoint> accessPoint(const QString& path) const;
    // The profiles read, in NetworkManager's order.
    QList<Connection> connections() const;
    std::optional<Connection> connection(const QString& path) const;
    QList<ActiveConnection> activeConnections() const;

    // A method of a NetworkManager object; the answer comes later on the main thread (an error
    // reply when the daemon does not answer in time). Without `done` a failure is logged.
    void call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments,
              Answered done = {});
    // The bound of each read and call; reads under way keep theirs.
    void setTimeout(int ms) { m_timeoutMs = ms; }

signals:
    void availableChanged(bool available);
    void wirelessChanged();
    // NetworkManager's overall state changed.
    void statusChanged(uint status);
    // Told once a device's own properties were read, then at each change of it.
    void deviceAdded(const QString& path);
    void deviceRemoved(const QString& path);
    void deviceChanged(const QString& path);
    // A Wi-Fi device's list of access points (an access point read or gone), its active access
    // point, or the values of one of its access points.
    void accessPointsChanged(const QString& devicePath);
    void activeAccessPointChanged(const QString& devicePath);
    void accessPointChanged(const QString& path, const QString& devicePath);
    void connectionAdded(const QString& path);
    void connectionRemoved(const QString& path);
    void connectionUpdated(const QString& path);
    void activeConnectionsChanged();

private:
    struct Object;
    struct DeviceEntry;
    struct ConnectionEntry;
    struct ActiveEntry;
    struct AccessPointEntry;

    // Everything read afresh (the daemon came onto the bus, or the bus came back).
    void refresh();
    void clear();
    void readManager();
    void readSettings();
    void setAvailable(bool available);
    // A read left unanswered: all is read again later.
    void onNoAnswer();
    // Every object known read again.
    void readKnown();

    void applyManager(const QVariantMap& values);
    void reconcileDevices(const QStringList& paths);
    void addDevice(const QString& path);
    void removeDevice(const QString& path);
    void readDevice(DeviceEntry& entry);
    // The properties of the device's own kind (wired, Wi-Fi).
    void readSpecific(DeviceEntry& entry);
    void applyDevice(const QString& path, const QString& interface, const QVariantMap& values);
    void followIp4Config(DeviceEntry& entry, const QString& config);
    void readIp4Config(DeviceEntry& entry);
    void reconcileAccessPoints(DeviceEntry& entry);
    void readAccessPoint(const QString& path);
    void applyAccessPoint(const QString& path, const QVariantMap& values);

    void reconcileConnections(const QStringList& paths);
    void addConnection(const QString& path);
    void removeConnection(const QString& path);
    void readConnection(const QString& path);

    void reconcileActive(const QStringList& paths);
    void readActive(const QString& path);
    void applyActive(const QString& path, const QVariantMap& values);

    // Reads `names` of an entry's object. The answer counts only for the entry that asked
    // (`current()`, the entry standing for the object now, else none) and only when none of its
    // signals came since; otherwise the entry is read `again`.
    template<class Entry, class Current, class Again, class Apply>
    void readEntry(SystemBusInterface* properties, const QStringList& names, const Entry& entry, Current current,
                   Again again, Apply apply);

    // A new entry of `entries` for the object at `path`, with its properties' interface; each of
    // the object's PropertiesChanged of `interface` counts as a change of it and is told to
    // `changed`.
    template<class Entry, class Changed>
    std::shared_ptr<Entry> addFollowed(QHash<QString, std::shared_ptr<Entry>>& entries, const QString& path,
                                       const QString& interface, Changed changed);

    SystemBusSignal* follow(const QString& path, const QString& interface, const QString& name,
                            std::function<void(const QDBusMessage&)> received, QObject* owner);
    // PropertiesChanged of one object: (interface, changed values).
    SystemBusSignal* followProperties(const QString& path,
                                      std::function<void(const QString&, const QVariantMap&)> changed, QObject* owner);

    int m_timeoutMs;
    // Count the manager's and the settings' signals (see Object::changes).
    int m_managerChanges = 0;
    int m_settingsChanges = 0;
    bool m_available = false;
    bool m_wirelessEnabled = false;
    bool m_wirelessHardwareEnabled = false;
    QStringList m_deviceOrder;
    QHash<QString, std::shared_ptr<DeviceEntry>> m_devices;
    QHash<QString, std::shared_ptr<AccessPointEntry>> m_accessPoints;
    QStringList m_connectionOrder;
    QHash<QString, std::shared_ptr<ConnectionEntry>> m_connections;
    QStringList m_activeOrder;
    QHash<QString, std::shared_ptr<ActiveEntry>> m_active;
    SystemBusInterface* m_manager = nullptr;
    SystemBusInterface* m_settings = nullptr;
    // The daemon's followers live as long as the state; each object's go with it.
    QObject* m_followers = nullptr;
    QTimer m_retry;
};

}  // namespace korvel::ecs
