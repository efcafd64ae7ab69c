#include "network/NetworkDevicesModel.h"

#include <algorithm>
#include <map>

#include <QMetaEnum>

#include <NetworkManagerQt/IpConfig>
#include <NetworkManagerQt/Settings>
#include <NetworkManagerQt/WiredDevice>
#include <NetworkManagerQt/WirelessDevice>

#include "core/Log.h"
#include "network/NetworkReplies.h"
#include "core/Lookup.h"
#include "network/LockedRows.h"
#include "korvel/sensors/ISensorManager.h"

namespace korvel::ecs::gui {

namespace {

bool deviceTypeLess(const NetworkManager::Device::Ptr& a, const NetworkManager::Device::Ptr& b)
{
    return int(a->type()) < int(b->type());
}

bool isUsableIpv4(const QHostAddress& address)
{
    return !address.isNull() && address.toIPv4Address() != 0;
}

}  // namespace

NetworkDevicesModel::NetworkDevicesModel(QObject* parent)
    : NetworkDevicesModel([] { return lookup::sensorManager(lookup::quiet); }, parent)
{
}

NetworkDevicesModel::NetworkDevicesModel(SensorManagerSource sensorManager, QObject* parent)
    : QAbstractListModel(parent), m_sensorManager(std::move(sensorManager))
{
}

int NetworkDevicesModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows have no children.
    if (parent.isValid())
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.size();
}

const char* NetworkDevicesModel::stateSource(int state)
{
    switch (state) {
    case 0: return QT_TR_NOOP("Condition unknown");
    case 10: return QT_TR_NOOP("The device is not under control");
    case 20: return QT_TR_NOOP("Unavailable");
    case 30: return QT_TR_NOOP("Disconnected");
    case 40: return QT_TR_NOOP("Prepared for connection");
    case 50: return QT_TR_NOOP("Configure");
    case 60: return QT_TR_NOOP("Need authentication");
    case 70: return QT_TR_NOOP("Set Address");
    case 80: return QT_TR_NOOP("Address verification");
    case 90:
    case 100: return QT_TR_NOOP("Connected");
    case 110: return QT_TR_NOOP("Switch-off");
    case 120: return QT_TR_NOOP("Failed to connect");
    default: return nullptr;
    }
}

QString NetworkDevicesModel::stateText(int state)
{
    const char* source = stateSource(state);
    return source ? tr(source) : QString();
}

QVariant NetworkDevicesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const auto device = getDevice(index.row());
    if (!device)
        return {};
    switch (role) {
    case TypeRole:
        return QString::fromLatin1(QMetaEnum::fromType<NetworkManager::Device::Type>().valueToKey(device->type()));
    case InterfaceRole: return device->interfaceName();
    case Ip4Role: {
        const auto config = device->ipV4Config();
        if (!config.isValid())
            return QString();
        // Unreachable with the library's contract (valid means "has addresses"); kept for others.
        if (config.addresses().isEmpty())
            return tr("ip address: not set");
        QStringList addresses;
        for (const auto& address : config.addresses())
            addresses << address.ip().toString();
        return addresses.join(' ');
    }
    case GateRole: {
        const auto config = device->ipV4Config();
        return config.isValid() ? config.gateway() : QString();
    }
    case DnsRole: {
        const auto config = device->ipV4Config();
        if (!config.isValid())
            return QString();
        QStringList servers;
        for (const auto& server : config.nameservers())
            servers << server.toString();
        return servers.join(';');
    }
    case StateRole: return stateText(device->state());
    default: return {};
    }
}

QHash<int, QByteArray> NetworkDevicesModel::roleNames() const
{
    return {{TypeRole, "TypeRole"}, {InterfaceRole, "InterfaceRole"}, {Ip4Role, "Ip4Role"}, {GateRole, "GateRole"},
            {DnsRole, "DnsRole"},   {StateRole, "StateRole"}};
}

void NetworkDevicesModel::initialize()
{
    auto devices = NetworkManager::networkInterfaces();
    std::stable_sort(devices.begin(), devices.end(), deviceTypeLess);
    beginResetModel();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices = devices;
    }
    endResetModel();
    for (const auto& device : devices)
        connectDeviceSignals(device);
    if (auto* notifier = NetworkManager::notifier()) {
        connect(notifier, &NetworkManager::Notifier::deviceAdded, this, &NetworkDevicesModel::onDeviceAdded);
        connect(notifier, &NetworkManager::Notifier::deviceRemoved, this, &NetworkDevicesModel::onDeviceRemoved);
        connect(notifier, &NetworkManager::Notifier::statusChanged, this, &NetworkDevicesModel::onStatusChanged);
    }
    interfaceChangesNotify();
}

NetworkManager::Device::Ptr NetworkDevicesModel::getDevice(int row) const
{
    return lockedrows::at(m_mutex, m_devices, row);
}

void NetworkDevicesModel::connectDeviceSignals(const NetworkManager::Device::Ptr& device)
{
    auto* d = device.data();
    connect(d, &NetworkManager::Device::ipInterfaceChanged, this, &NetworkDevicesModel::onDeviceChanged);
    connect(d, &NetworkManager::Device::ipV4ConfigChanged, this, &NetworkDevicesModel::onDeviceChanged);
    connect(d, &NetworkManager::Device::ipV4AddressChanged, this, &NetworkDevicesModel::onDeviceChanged);
    connect(d, &NetworkManager::Device::stateChanged, this, &NetworkDevicesModel::onDeviceChanged);
}

void NetworkDevicesModel::refreshAll()
{
    if (const int count = rowCount(); count > 0)
        emit dataChanged(index(0), index(count - 1));
}

void NetworkDevicesModel::onDeviceChanged()
{
    refreshAll();
    interfaceChangesNotify();
}

void NetworkDevicesModel::onDeviceAdded(const QString& uni)
{
    LOG_T << "deviceAdded " << uni;
    const auto device = NetworkManager::findNetworkInterface(uni);
    if (!device)
        return;
    int row = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_devices.contains(device))
            return;
        row = int(std::upper_bound(m_devices.begin(), m_devices.end(), device, deviceTypeLess) - m_devices.begin());
    }
    // At its place by type, so that no row moves behind the views' back.
    beginInsertRows(QModelIndex(), row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices.insert(row, device);
    }
    endInsertRows();
    connectDeviceSignals(device);
    interfaceChangesNotify();
}

void NetworkDevicesModel::onDeviceRemoved(const QString& uni)
{
    LOG_T << "deviceRemoved " << uni;
    const int row = lockedrows::find(m_mutex, m_devices, [&](const auto& d) { return d->uni() == uni; });
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    NetworkManager::Device::Ptr removed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        removed = m_devices.takeAt(row);
    }
    endRemoveRows();
    disconnect(removed.data(), nullptr, this, nullptr);
    interfaceChangesNotify();
}

void NetworkDevicesModel::onStatusChanged(NetworkManager::Status status)
{
    LOG_T << "statusChanged " << int(status);
    refreshAll();
    interfaceChangesNotify();
}

NetworkDevicesModel::Interfaces NetworkDevicesModel::getActiveInterfaces() const
{
    std::map<std::string, std::string> byHardware;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& device : m_devices) {
        if (!device->managed() || !device->isActive() || device->state() != NetworkManager::Device::Activated)
            continue;
        QHostAddress address = device->ipV4Address();
        if (!isUsableIpv4(address)) {
            for (const auto& entry : device->ipV4Config().addresses()) {
                if (isUsableIpv4(entry.ip())) {
                    address = entry.ip();
                    break;
                }
            }
        }
        if (!isUsableIpv4(address))
            continue;
        QString hardware;
        if (device->type() == NetworkManager::Device::Ethernet) {
            const auto wired = device.objectCast<NetworkManager::WiredDevice>();
            if (!wired)
                continue;
            hardware = wired->hardwareAddress();
        } else if (device->type() == NetworkManager::Device::Wifi) {
            const auto wireless = device.objectCast<NetworkManager::WirelessDevice>();
            if (!wireless)
                continue;
            hardware = wireless->hardwareAddress();
        } else {
            continue;
        }
        byHardware[hardware.toStdString()] = address.toString().toStdString();
    }
    return {byHardware.begin(), byHardware.end()};
}

void NetworkDevicesModel::interfaceChangesNotify() const
{
    const auto manager = m_sensorManager ? m_sensorManager() : nullptr;
    if (!manager)
        return;
    manager->setNetworkInterfaces(getActiveInterfaces());
}

QStringList NetworkDevicesModel::getConnections(int index)
{
    LOG_T << index;
    QStringList names;
    const auto device = getDevice(index);
    const auto connections = device ? device->availableConnections() : NetworkManager::listConnections();
    for (const auto& connection : connections)
        names << connection->name();
    return names;
}

void NetworkDevicesModel::offDevice(int index)
{
    LOG_T << index;
    if (const auto device = getDevice(index))
        device->disconnectInterface();
}

void NetworkDevicesModel::onEthernetDevice(int index, const QString& connName)
{
    LOG_T << index << " " << connName;
    const auto device = getDevice(index);
    if (!device)
        return;
    for (const auto& connection : device->availableConnections()) {
        if (connection->name() != connName)
            continue;
        whenAnswered(this, NetworkManager::activateConnection(connection->path(), device->uni(), QString()),
                     [](const QDBusPendingReply<QDBusObjectPath>& reply) {
                         LOG_T << "result: " << (reply.isValid() ? "ok" : "error");
                     });
        return;
    }
}

}  // namespace korvel::ecs::gui
