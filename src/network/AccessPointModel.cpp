#include "network/AccessPointModel.h"

#include <NetworkManagerQt/Connection>
#include <NetworkManagerQt/Manager>
#include <NetworkManagerQt/Settings>
#include <NetworkManagerQt/WirelessSetting>

#include "core/Log.h"
#include "network/ActivationWatch.h"
#include "network/NetworkReplies.h"
#include "network/LockedRows.h"
#include "network/NetworkConnectionsModel.h"
#include "network/NetworkDevicesModel.h"

namespace korvel::ecs::gui {

namespace {

// The SSID's bytes up to the first zero byte.
QByteArray ssidBytes(QByteArray raw)
{
    if (const int zero = raw.indexOf('\0'); zero >= 0)
        raw.truncate(zero);
    return raw;
}

bool isProtected(const NetworkManager::AccessPoint& ap)
{
    return ap.rsnFlags() != 0 || ap.wpaFlags() != 0 || (ap.capabilities() & NetworkManager::AccessPoint::Privacy);
}

// Stored Wi-Fi profiles of that SSID.
QList<NetworkManager::Connection::Ptr> profilesOf(const QByteArray& ssid)
{
    QList<NetworkManager::Connection::Ptr> found;
    for (const auto& connection : NetworkManager::listConnections()) {
        const auto settings = connection->settings();
        if (!settings || settings->connectionType() != NetworkManager::ConnectionSettings::Wireless)
            continue;
        const auto wifi =
            settings->setting(NetworkManager::Setting::Wireless).staticCast<NetworkManager::WirelessSetting>();
        if (wifi && ssidBytes(wifi->ssid()) == ssid)
            found << connection;
    }
    return found;
}

}  // namespace

AccessPointModel::AccessPointModel(QObject* parent) : QAbstractListModel(parent) {}

int AccessPointModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows have no children.
    if (parent.isValid())
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.size();
}

QVariant AccessPointModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const auto device = getDevice(index.row());
    if (!device)
        return {};
    switch (role) {
    case NameRole: return device->interfaceName();
    case StateRole:
        // The same texts as the devices page, in this page's context.
        {
            const char* source = NetworkDevicesModel::stateSource(device->state());
            return source ? tr(source) : QString();
        }
    case ConnectedRole: return !device->activeAccessPoint().isNull();
    case ActiveApRole: {
        const auto active = device->activeAccessPoint();
        return active ? tr(" to ") + active->ssid() : QString();
    }
    case ApPointsRole: {
        QStringList entries;
        for (const QString& path : device->accessPoints()) {
            const auto ap = device->findAccessPoint(path);
            if (!ap || ap->ssid().isEmpty())
                continue;
            entries << ap->ssid() + "$$" + QString::number(ap->signalStrength()) + "$$" +
                           (isProtected(*ap) ? "protected" : "not protected");
        }
        return entries;
    }
    default: return {};
    }
}

QHash<int, QByteArray> AccessPointModel::roleNames() const
{
    return {{NameRole, "NameRole"},
            {StateRole, "StateRole"},
            {ConnectedRole, "ConnectedRole"},
            {ActiveApRole, "ActiveApRole"},
            {ApPointsRole, "ApPointsRole"}};
}

void AccessPointModel::initialize()
{
    QList<NetworkManager::WirelessDevice::Ptr> devices;
    for (const auto& device : NetworkManager::networkInterfaces()) {
        if (device->type() != NetworkManager::Device::Wifi)
            continue;
        if (const auto wireless = device.objectCast<NetworkManager::WirelessDevice>())
            devices << wireless;
    }
    beginResetModel();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices = devices;
    }
    endResetModel();
    for (const auto& device : devices)
        onNewDevice(device);
    if (auto* notifier = NetworkManager::notifier()) {
        connect(notifier, &NetworkManager::Notifier::deviceAdded, this, &AccessPointModel::onDeviceAdded);
        connect(notifier, &NetworkManager::Notifier::deviceRemoved, this, &AccessPointModel::onDeviceRemoved);
    }
}

NetworkManager::WirelessDevice::Ptr AccessPointModel::getDevice(int row) const
{
    return lockedrows::at(m_mutex, m_devices, row);
}

NetworkManager::WirelessDevice::Ptr AccessPointModel::getDevice(const QString& interfaceName) const
{
    const int row =
        lockedrows::find(m_mutex, m_devices, [&](const auto& d) { return d->interfaceName() == interfaceName; });
    return getDevice(row);
}

int AccessPointModel::getDeviceIndex(const NetworkManager::WirelessDevice* device) const
{
    return lockedrows::find(m_mutex, m_devices, [&](const auto& d) { return d.data() == device; });
}

int AccessPointModel::getDeviceIndex(const NetworkManager::AccessPoint* accessPoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int row = 0; row < m_devices.size(); ++row) {
        const auto& device = m_devices.at(row);
        for (const QString& path : device->accessPoints()) {
            if (device->findAccessPoint(path).data() == accessPoint)
                return row;
        }
    }
    return -1;
}

void AccessPointModel::onNewDevice(const NetworkManager::WirelessDevice::Ptr& device)
{
    LOG_T << device->uni();
    for (const QString& path : device->accessPoints()) {
        if (const auto ap = device->findAccessPoint(path))
            onNewAP(ap);
    }
    auto* d = device.data();
    connect(d, &NetworkManager::WirelessDevice::accessPointAppeared, this, &AccessPointModel::onAccessPointAppeared,
            Qt::UniqueConnection);
    connect(d, &NetworkManager::WirelessDevice::accessPointDisappeared, this,
            &AccessPointModel::onAccessPointDisappeared, Qt::UniqueConnection);
    connect(d, &NetworkManager::WirelessDevice::activeAccessPointChanged, this,
            &AccessPointModel::onActiveAccessPointChanged, Qt::UniqueConnection);
    // What the scan finds comes as access points appearing.
    device->requestScan();
}

void AccessPointModel::onNewAP(const NetworkManager::AccessPoint::Ptr& accessPoint)
{
    LOG_T << accessPoint->uni();
    connect(accessPoint.data(), &NetworkManager::AccessPoint::signalStrengthChanged, this,
            &AccessPointModel::onSignalStrengthChanged, Qt::UniqueConnection);
    connect(accessPoint.data(), &NetworkManager::AccessPoint::ssidChanged, this, &AccessPointModel::onSsidChanged,
            Qt::UniqueConnection);
}

void AccessPointModel::onDeviceAdded(const QString& uni)
{
    LOG_T << "deviceAdded " << uni;
    const auto device = NetworkManager::findNetworkInterface(uni);
    if (!device || device->type() != NetworkManager::Device::Wifi)
        return;
    const auto wireless = device.objectCast<NetworkManager::WirelessDevice>();
    if (!wireless || getDeviceIndex(wireless.data()) >= 0)
        return;
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices << wireless;
    }
    endInsertRows();
    onNewDevice(wireless);
}

void AccessPointModel::onDeviceRemoved(const QString& uni)
{
    LOG_T << "deviceRemoved " << uni;
    const int row = lockedrows::find(m_mutex, m_devices, [&](const auto& d) { return d->uni() == uni; });
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices.removeAt(row);
    }
    endRemoveRows();
}

void AccessPointModel::announce(int row, const QVector<int>& rowRoles, const QVector<int>& allRoles)
{
    if (row >= 0) {
        emit dataChanged(index(row), index(row), rowRoles);
        return;
    }
    if (const int count = rowCount(); count > 0)
        emit dataChanged(index(0), index(count - 1), allRoles);
}

void AccessPointModel::onAccessPointAppeared(const QString& uni)
{
    LOG_T << uni;
    const auto* device = qobject_cast<NetworkManager::WirelessDevice*>(sender());
    if (device) {
        if (const auto ap = const_cast<NetworkManager::WirelessDevice*>(device)->findAccessPoint(uni))
            onNewAP(ap);
    }
    announce(device ? getDeviceIndex(device) : -1, {ApPointsRole}, {ApPointsRole});
}

void AccessPointModel::onAccessPointDisappeared(const QString& uni)
{
    LOG_T << uni;
    const auto* device = qobject_cast<NetworkManager::WirelessDevice*>(sender());
    announce(device ? getDeviceIndex(device) : -1, {ApPointsRole}, {ApPointsRole});
}

void AccessPointModel::onActiveAccessPointChanged(const QString& uni)
{
    LOG_T << uni;
    const auto* device = qobject_cast<NetworkManager::WirelessDevice*>(sender());
    announce(device ? getDeviceIndex(device) : -1, {ActiveApRole, ConnectedRole}, {ActiveApRole, ConnectedRole});
}

void AccessPointModel::onSignalStrengthChanged(int strength)
{
    LOG_T << strength;
    const auto* ap = qobject_cast<NetworkManager::AccessPoint*>(sender());
    announce(ap ? getDeviceIndex(ap) : -1, {ActiveApRole}, {ApPointsRole});
}

void AccessPointModel::onSsidChanged(const QString& ssid)
{
    LOG_T << ssid;
    const auto* ap = qobject_cast<NetworkManager::AccessPoint*>(sender());
    announce(ap ? getDeviceIndex(ap) : -1, {ActiveApRole}, {ApPointsRole});
}

void AccessPointModel::scanNetwork()
{
    LOG_T;
    // What the scans find comes as access points appearing; nothing waits for them.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& device : m_devices)
        device->requestScan();
}

void AccessPointModel::disconnectDevice(int index)
{
    LOG_T << index;
    const auto device = getDevice(index);
    if (!device)
        return;
    whenAnswered(this, device->disconnectInterface(), [](const QDBusPendingReply<>& reply) {
        LOG_T << "disconnect device result: " << (reply.isValid() ? "ok" : "error");
    });
}

void AccessPointModel::connectAp(const QString& interface, const QString& ssid, QString password, bool security,
                                 bool hidden)
{
    LOG_T << interface << " " << ssid;
    const auto device = getDevice(interface);
    if (!device)
        return;
    const QByteArray wanted = ssid.toUtf8();
    QString apPath;
    if (!hidden) {
        bool seen = false;
        for (const QString& path : device->accessPoints()) {
            const auto ap = device->findAccessPoint(path);
            if (ap && ssidBytes(ap->rawSsid()) == wanted) {
                apPath = path;
                seen = true;
                break;
            }
        }
        if (!seen) {
            LOG_E << "The specified connection point ap object was not found";
            return;
        }
    }
    // Recorded before: the new profile has the same SSID and must stay.
    const auto stored = profilesOf(wanted);
    const auto settings = NetworkConnectionsModel::makeWifiConnectionSettings(ssid, password, security, hidden);
    whenAnswered(this, NetworkManager::addAndActivateConnection(settings->toMap(), device->uni(), apPath),
                 [this, stored](const QDBusPendingReply<QDBusObjectPath, QDBusObjectPath>& reply) {
                     LOG_T << "connect to Wifi result: " << (reply.isValid() ? "ok" : "error");
                     if (!reply.isValid())
                         return;
                     const QString added = reply.argumentAt<0>().path();
                     // The stored profiles go only once the new one works: a mistyped password
                     // must not cost the profile that connects. A new one that fails goes instead.
                     auto* watch = new ActivationWatch(reply.argumentAt<1>().path(), this);
                     connect(watch, &ActivationWatch::finished, this, [this, stored, added](bool activated) {
                         for (const auto& connection : stored) {
                             if (activated && connection->path() != added)
                                 removeProfile(connection);
                         }
                         if (!activated) {
                             LOG_W << "Wi-Fi connection not activated: the stored profiles stay";
                             if (const auto failed = NetworkManager::findConnection(added))
                                 removeProfile(failed);
                         }
                     });
                 });
}

void AccessPointModel::removeProfile(const NetworkManager::Connection::Ptr& connection)
{
    const QString name = connection->name();
    whenAnswered(this, connection->remove(), [name](const QDBusPendingReply<>& removal) {
        LOG_T << "result remove connection '" << name << "': " << (removal.isValid() ? "ok" : "error");
    });
}

}  // namespace korvel::ecs::gui
