/*
 * Shows the devices of the shared NetworkManager state as list rows and reports the active wired
 * and Wi-Fi addresses to the sensor manager. The rows hold device paths alone: data() and the
 * commands look the device up in the state each time, so a change there needs a repaint and no
 * copying. initialize() connects the state's signals, which add, remove or repaint rows, then
 * update `available`, then send the report. Until it has run there is no state and the list is
 * empty. The mutex guards the paths and must be free whenever views are told of a change.
 */
#include "network/NetworkDevicesModel.h"

#include <algorithm>
#include <map>

#include <QDBusObjectPath>
#include <QMetaEnum>

#include <NetworkManagerQt/Device>

#include "core/Log.h"
#include "core/Lookup.h"
#include "korvel/sensors/ISensorManager.h"
#include "network/LockedRows.h"
#include "network/NetworkReplies.h"

namespace korvel::ecs::gui {

namespace {

// toIPv4Address() gives 0 both for the all-zero address and for one that has no IPv4 form, so this
// one test refuses both.
bool isUsableIpv4(const QHostAddress& address)
{
    return !address.isNull() && address.toIPv4Address() != 0;
}

}  // namespace

// The lookup runs at each report, not here, so the model can be built before there is a sensor
// manager.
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
    // The mutex is not recursive: code that holds it must not call rowCount().
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paths.size();
}

const char* NetworkDevicesModel::stateSource(int state)
{
    // QT_TR_NOOP only marks the texts for translation; stateText() translates them when asked. 90
    // and 100 share one text, while a number between the steps, such as 45, gives null and so an
    // empty string there.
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
    // An own copy of the device, which the references taken in the cases below point into. A row
    // whose device the state does not know gives an invalid value.
    const auto device = getDevice(index.row());
    if (!device)
        return {};
    switch (role) {
    case TypeRole:
        // The enumerator's own name, untranslated; a number without an enumerator gives an empty
        // string.
        return QString::fromLatin1(QMetaEnum::fromType<NetworkManager::Device::Type>().valueToKey(int(device->type)));
    case InterfaceRole: return device->interfaceName;
    case Ip4Role: {
        const auto& config = device->ip4;
        if (!config.isValid())
            return QString();
        QStringList addresses;
        for (const auto& address : config.addresses)
            addresses << address.toString();
        return addresses.join(' ');
    }
    case GateRole: return device->ip4.isValid() ? device->ip4.gateway : QString();
    case DnsRole: {
        const auto& config = device->ip4;
        if (!config.isValid())
            return QString();
        QStringList servers;
        for (const auto& server : config.nameservers)
            servers << server.toString();
        return servers.join(';');
    }
    case StateRole: return stateText(int(device->state));
    default: return {};
    }
}

QHash<int, QByteArray> NetworkDevicesModel::roleNames() const
{
    // QML delegates read the roles by these names, so renaming one breaks the delegates that use
    // it.
    return {{TypeRole, "TypeRole"}, {InterfaceRole, "InterfaceRole"}, {Ip4Role, "Ip4Role"}, {GateRole, "GateRole"},
            {DnsRole, "DnsRole"},   {StateRole, "StateRole"}};
}

void NetworkDevicesModel::initialize()
{
    // A second call must not connect again, or each change would be handled twice.
    if (m_state)
        return;
    m_state = NetworkManagerState::shared();
    // Connected before the known devices are read below; a device that comes both ways still gets
    // one row, as onDeviceAdded() drops a path it already has.
    connect(m_state.get(), &NetworkManagerState::deviceAdded, this, &NetworkDevicesModel::onDeviceAdded);
    connect(m_state.get(), &NetworkManagerState::deviceRemoved, this, &NetworkDevicesModel::onDeviceRemoved);
    // Every row is repainted, whichever device changed, and the rows keep their places.
    connect(m_state.get(), &NetworkManagerState::deviceChanged, this, [this] {
        refreshAll();
        followAvailable();
        interfaceChangesNotify();
    });
    connect(m_state.get(), &NetworkManagerState::statusChanged, this, [this](uint status) {
        LOG_T << "statusChanged " << status;
        refreshAll();
        followAvailable();
        interfaceChangesNotify();
    });
    connect(m_state.get(), &NetworkManagerState::availableChanged, this, [this](bool available) {
        followAvailable();
        // NetworkManager's first answer: its list, also when empty.
        if (available)
            interfaceChangesNotify();
    });
    // A state already read by another of its users.
    for (const Device& device : m_state->devices())
        onDeviceAdded(device.path);
    // Needed even after the loop: onDeviceAdded() gets this far only when it inserts a row, so a
    // state that is available with no devices would go untold.
    followAvailable();
    if (m_state->available())
        interfaceChangesNotify();
}

bool NetworkDevicesModel::available() const
{
    // NetworkManager answers its list before each device's own read: an empty page in between
    // would say neither what is there nor that nothing is known.
    return m_state && m_state->available() && (rowCount() > 0 || m_state->devicesRead());
}

void NetworkDevicesModel::followAvailable()
{
    // m_available is the value last told, not the source of available(). When three devices arrive
    // at an available state, the first row may turn it true and the other two emit nothing.
    const bool now = available();
    if (now == m_available)
        return;
    m_available = now;
    emit availableChanged();
}

QString NetworkDevicesModel::pathAt(int row) const
{
    return lockedrows::at<QString>(m_mutex, m_paths, row);
}

std::optional<NetworkDevicesModel::Device> NetworkDevicesModel::getDevice(int row) const
{
    const QString path = pathAt(row);
    // An empty path means there is no such row; the check of m_state covers calls made before
    // initialize().
    if (path.isEmpty() || !m_state)
        return std::nullopt;
    return m_state->device(path);
}

void NetworkDevicesModel::refreshAll()
{
    // Without rows there is no valid index to name. With 3 rows the range runs from 0 to 2.
    if (const int count = rowCount(); count > 0)
        emit dataChanged(index(0), index(count - 1));
}

void NetworkDevicesModel::onDeviceAdded(const QString& path)
{
    // The state must know the device before its row is made, since the type decides the place.
    const auto device = m_state->device(path);
    if (!device)
        return;
    int row = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_paths.contains(path))
            return;
        // After every device of its type or a lower one: no row moves behind the views' back.
        while (row < m_paths.size()) {
            // With rows of types 1, 2, 2, 5 a new device of type 2 stops at the 5 and gets row 3.
            // A row whose device is no longer known is passed over.
            const auto other = m_state->device(m_paths.at(row));
            if (other && other->type > device->type)
                break;
            ++row;
        }
    }
    // The lock is released first: views may call rowCount() from here, and it would wait for ever
    // on the same mutex. The row found above holds only as long as rows change on one thread.
    beginInsertRows(QModelIndex(), row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paths.insert(row, path);
    }
    endInsertRows();
    // After the insertion, because available() counts the rows and the first one can turn it true.
    followAvailable();
    interfaceChangesNotify();
}

void NetworkDevicesModel::onDeviceRemoved(const QString& path)
{
    const int row = lockedrows::find<QString>(m_mutex, m_paths, [&](const QString& p) { return p == path; });
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paths.removeAt(row);
    }
    endRemoveRows();
    // Removing the last row can turn `available` false, unless the state has read all its devices.
    followAvailable();
    interfaceChangesNotify();
}

NetworkDevicesModel::Interfaces NetworkDevicesModel::getActiveInterfaces() const
{
    if (!m_state)
        return {};
    // The map's key gives both the order and the single entry per hardware address that callers
    // are promised.
    std::map<std::string, std::string> byHardware;
    // In NetworkManager's order, not the rows' (within a type they follow the order the devices'
    // first answers came in): of two devices with one hardware address the one listed later is
    // reported, however the answers came.
    for (const Device& device : m_state->devices()) {
        if (!device.managed || device.state != NetworkManagerState::kActivated)
            continue;
        if (device.type != NetworkManagerState::Ethernet && device.type != NetworkManagerState::Wifi)
            continue;
        // The device's own address comes first; if it is unusable, the first usable one of its
        // configuration is taken.
        QHostAddress address = device.ip4Address;
        if (!isUsableIpv4(address)) {
            for (const auto& entry : device.ip4.addresses) {
                if (isUsableIpv4(entry)) {
                    address = entry;
                    break;
                }
            }
        }
        // Devices without a hardware address would all share the empty key and overwrite each
        // other.
        if (!isUsableIpv4(address) || device.hardwareAddress.isEmpty())
            continue;
        byHardware[device.hardwareAddress.toStdString()] = address.toString().toStdString();
    }
    return {byHardware.begin(), byHardware.end()};
}

void NetworkDevicesModel::interfaceChangesNotify() const
{
    // Nothing is told before NetworkManager has: an empty list would say no interface is up.
    if (!m_state || !m_state->available())
        return;
    // An empty function must not be called, as that throws. The shared pointer keeps the manager
    // alive during the call.
    const auto manager = m_sensorManager ? m_sensorManager() : nullptr;
    if (!manager)
        return;
    // The whole list is sent each time; an empty one tells that no interface is up.
    manager->setNetworkInterfaces(getActiveInterfaces());
}

QStringList NetworkDevicesModel::getConnections(int index)
{
    LOG_T << index;
    QStringList names;
    if (!m_state)
        return names;
    // A row with a device gives the profiles that device can use; an index without one gives the
    // names of all known profiles. A path the state has no profile for is skipped.
    const auto device = getDevice(index);
    if (device) {
        for (const QString& path : device->availableConnections) {
            if (const auto connection = m_state->connection(path))
                names << connection->id();
        }
        return names;
    }
    for (const auto& connection : m_state->connections())
        names << connection.id();
    return names;
}

void NetworkDevicesModel::offDevice(int index)
{
    LOG_T << index;
    // A device found here means m_state is set, since getDevice() checks it first.
    if (const auto device = getDevice(index))
        m_state->call(device->path, NetworkManagerState::kDeviceInterface, QStringLiteral("Disconnect"), {});
}

void NetworkDevicesModel::onEthernetDevice(int index, const QString& connName)
{
    LOG_T << index << " " << connName;
    const auto device = getDevice(index);
    if (!device)
        return;
    // Matches the names getConnections() returns. If several profiles share the name, the first in
    // the device's list is activated; if none matches, nothing is sent.
    for (const QString& path : device->availableConnections) {
        const auto connection = m_state->connection(path);
        if (!connection || connection->id() != connName)
            continue;
        // The last argument is "/", D-Bus's usual way to name no object, because an object path
        // cannot be empty.
        m_state->call(NetworkManagerState::kPath, NetworkManagerState::kInterface, QStringLiteral("ActivateConnection"),
                      {objectPathValue(path), objectPathValue(device->path), objectPathValue(QStringLiteral("/"))},
                      [](const QDBusMessage& reply) { LOG_T << "result: " << outcomeText(reply); });
        return;
    }
}

}  // namespace korvel::ecs::gui
