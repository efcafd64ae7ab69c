#include "network/NetworkConnectionsModel.h"

#include <algorithm>
#include <memory>

#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QRegularExpression>

#include <NetworkManagerQt/ActiveConnection>
#include <NetworkManagerQt/BondSetting>
#include <NetworkManagerQt/Device>
#include <NetworkManagerQt/IpAddress>
#include <NetworkManagerQt/Ipv6Setting>
#include <NetworkManagerQt/Manager>
#include <NetworkManagerQt/Settings>
#include <NetworkManagerQt/WiredSetting>
#include <NetworkManagerQt/WirelessSecuritySetting>
#include <NetworkManagerQt/WirelessSetting>

#include "core/Log.h"
#include "network/LockedRows.h"
#include "network/NetworkReplies.h"

namespace korvel::ecs::gui {

const QVector<QString> bond_modes = {"balance-rr", "active-backup", "broadcast",
                                     "802.3ad",    "balance-tlb",   "balance-alb"};

namespace {

using NetworkManager::ConnectionSettings;
using NetworkManager::Setting;

const char kWifiSecurity[] = "802-11-wireless-security";

const char* outcomeText(bool ok)
{
    return ok ? "ok" : "error";
}

bool connectionLess(const NetworkManager::Connection::Ptr& a, const NetworkManager::Connection::Ptr& b)
{
    const auto sa = a->settings();
    const auto sb = b->settings();
    if (sa && sb) {
        if (sa->connectionType() == sb->connectionType())
            return a->name() < b->name();
        return int(sa->connectionType()) < int(sb->connectionType());
    }
    return a->uuid() < b->uuid();
}

template<class T>
QSharedPointer<T> settingOf(const NetworkConnectionsModel::Settings& settings, Setting::SettingType type)
{
    return settings->setting(type).template staticCast<T>();
}

// Dotted IPv4 text only: four parts, each a number up to 255.
bool isIpv4(const QString& text)
{
    static const QRegularExpression dotted(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    QHostAddress address;
    return dotted.match(text).hasMatch() && address.setAddress(text) &&
           address.protocol() == QAbstractSocket::IPv4Protocol;
}

bool isNetmask(const QString& text)
{
    if (!isIpv4(text))
        return false;
    const quint32 mask = QHostAddress(text).toIPv4Address();
    const quint32 hosts = ~mask;
    // Contiguous: the host part is a run of low bits.
    return mask != 0 && (hosts & (hosts + 1)) == 0;
}

QStringList dnsParts(const QString& text)
{
    QStringList parts;
    for (const QString& part : text.split(',')) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    return parts;
}

// The member connections of a bond, in the manager's order.
QList<NetworkManager::Connection::Ptr> membersOf(const QString& masterUuid)
{
    QList<NetworkManager::Connection::Ptr> members;
    for (const auto& connection : NetworkManager::listConnections()) {
        const auto settings = connection->settings();
        if (settings && settings->isSlave() && settings->master() == masterUuid)
            members << connection;
    }
    return members;
}

}  // namespace

NetworkConnectionsModel::NetworkConnectionsModel(QObject* parent) : QAbstractListModel(parent) {}

int NetworkConnectionsModel::rowCount(const QModelIndex& parent) const
{
    // A list: rows have no children.
    if (parent.isValid())
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections.size();
}

QVariant NetworkConnectionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0)
        return {};
    const auto connection = getConnection(index.row());
    if (!connection)
        return {};
    const auto settings = connection->settings();
    switch (role) {
    case TypeRole:
        return settings ? QVariant(ConnectionSettings::typeAsString(settings->connectionType())) : QVariant();
    case NameRole: return connection->name();
    case ActiveStateRole: {
        const QString uuid = connection->uuid();
        const auto active = NetworkManager::activeConnections();
        return std::any_of(active.begin(), active.end(), [&](const auto& a) { return a->uuid() == uuid; });
    }
    case NeedForActivationRole:
        return settings && (settings->connectionType() == ConnectionSettings::Bond ||
                            settings->connectionType() == ConnectionSettings::Vpn);
    default: return {};
    }
}

QHash<int, QByteArray> NetworkConnectionsModel::roleNames() const
{
    return {{TypeRole, "TypeRole"},
            {NameRole, "NameRole"},
            {ActiveStateRole, "ActiveStateRole"},
            {NeedForActivationRole, "NeedForActivationRole"}};
}

bool NetworkConnectionsModel::initialize()
{
    QList<NetworkManager::Connection::Ptr> list;
    for (const auto& connection : NetworkManager::listConnections()) {
        connect(connection.data(), &NetworkManager::Connection::updated, this,
                &NetworkConnectionsModel::onConnectionUpdated);
        const auto settings = connection->settings();
        if (!settings || !settings->isSlave())
            list << connection;
    }
    std::sort(list.begin(), list.end(), connectionLess);
    beginResetModel();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections = list;
    }
    endResetModel();
    if (auto* notifier = NetworkManager::settingsNotifier()) {
        connect(notifier, &NetworkManager::SettingsNotifier::connectionAdded, this,
                &NetworkConnectionsModel::onConnectionAdded);
        connect(notifier, &NetworkManager::SettingsNotifier::connectionRemoved, this,
                &NetworkConnectionsModel::onConnectionRemoved);
    }
    // Activation does not update a profile: the active state follows the manager's list.
    if (auto* notifier = NetworkManager::notifier()) {
        connect(notifier, &NetworkManager::Notifier::activeConnectionsChanged, this, [this] {
            if (const int count = rowCount(); count > 0)
                emit dataChanged(index(0), index(count - 1), {ActiveStateRole});
        });
    }
    return true;
}

NetworkManager::Connection::Ptr NetworkConnectionsModel::getConnection(int index) const
{
    return lockedrows::at(m_mutex, m_connections, index);
}

int NetworkConnectionsModel::sortedPosition(const NetworkManager::Connection::Ptr& connection) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(std::upper_bound(m_connections.begin(), m_connections.end(), connection, connectionLess) -
               m_connections.begin());
}

void NetworkConnectionsModel::onConnectionAdded(const QString& path)
{
    LOG_T << "connectionAdded " << path;
    if (path == QLatin1String("/")) {
        LOG_I << "Attempt add empty connection, skip it";
        return;
    }
    const auto connection = NetworkManager::findConnection(path);
    if (!connection)
        return;
    if (const auto settings = connection->settings(); settings && settings->isSlave()) {
        LOG_T << "is slave";
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_connections.contains(connection))
            return;
    }
    connect(connection.data(), &NetworkManager::Connection::updated, this,
            &NetworkConnectionsModel::onConnectionUpdated, Qt::UniqueConnection);
    // At its sorted place, so that no row moves behind the views' back.
    const int row = sortedPosition(connection);
    beginInsertRows(QModelIndex(), row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.insert(row, connection);
    }
    endInsertRows();
}

void NetworkConnectionsModel::onConnectionRemoved(const QString& path)
{
    LOG_T << "connectionRemoved " << path;
    const int row = lockedrows::find(m_mutex, m_connections, [&](const auto& c) { return c->path() == path; });
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.removeAt(row);
    }
    endRemoveRows();
}

void NetworkConnectionsModel::sort()
{
    const QModelIndexList before = persistentIndexList();
    QList<NetworkManager::Connection::Ptr> held;
    for (const QModelIndex& index : before)
        held << getConnection(index.row());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::sort(m_connections.begin(), m_connections.end(), connectionLess);
    }
    QModelIndexList after;
    for (const auto& connection : held) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int row = m_connections.indexOf(connection);
        after << (row < 0 ? QModelIndex() : createIndex(row, 0));
    }
    changePersistentIndexList(before, after);
}

void NetworkConnectionsModel::onConnectionUpdated()
{
    LOG_T;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sort();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (const int count = rowCount(); count > 0)
        emit dataChanged(index(0), index(count - 1), {NameRole, ActiveStateRole});
}

void NetworkConnectionsModel::toggleConnection(int index)
{
    LOG_T << index;
    const auto connection = getConnection(index);
    if (!connection)
        return;
    for (const auto& active : NetworkManager::activeConnections()) {
        if (active->uuid() == connection->uuid()) {
            whenAnswered(this, NetworkManager::deactivateConnection(active->path()), [](const QDBusPendingReply<>& r) {
                LOG_T << "deactivate result: " << outcomeText(r.isValid());
            });
            return;
        }
    }
    whenAnswered(
        this, NetworkManager::activateConnection(connection->path(), "/", "/"),
        [](const QDBusPendingReply<QDBusObjectPath>& r) { LOG_T << "activate result: " << outcomeText(r.isValid()); });
}

void NetworkConnectionsModel::deleteConnection(int index)
{
    LOG_T << index;
    const auto connection = getConnection(index);
    if (!connection)
        return;
    deleteSlaveConnections(connection->uuid());
    whenAnswered(const_cast<NetworkConnectionsModel*>(this), connection->remove(),
                 [](const QDBusPendingReply<>& r) { LOG_T << " result: " << outcomeText(r.isValid()); });
}

void NetworkConnectionsModel::deleteSlaveConnections(const QString& masterUuid) const
{
    LOG_T;
    for (const auto& connection : membersOf(masterUuid)) {
        const QString name = connection->name();
        whenAnswered(const_cast<NetworkConnectionsModel*>(this), connection->remove(),
                     [name](const QDBusPendingReply<>& r) {
                         LOG_T << "result remove slave connection '" << name << "': " << outcomeText(r.isValid());
                     });
    }
}

QString NetworkConnectionsModel::getConnectionUUID(int index)
{
    LOG_T << index;
    const auto connection = getConnection(index);
    return connection ? connection->uuid() : QString();
}

QString NetworkConnectionsModel::getConnectionName(int index)
{
    LOG_T << index;
    const auto connection = getConnection(index);
    return connection ? connection->name() : QString();
}

QStringList NetworkConnectionsModel::getCreatedConnectionTypes()
{
    if (m_createdTypes.isEmpty()) {
        if (NetworkManager::isWirelessEnabled())
            m_createdTypes << QStringLiteral("Wi-Fi");
        m_createdTypes << QStringLiteral("Ethernet") << QStringLiteral("Bond");
    }
    return m_createdTypes;
}

QStringList NetworkConnectionsModel::getInterfaces(bool wired) const
{
    QStringList names{QString()};
    const auto wanted = wired ? NetworkManager::Device::Ethernet : NetworkManager::Device::Wifi;
    for (const auto& device : NetworkManager::networkInterfaces()) {
        if (device->type() == wanted)
            names << device->interfaceName();
    }
    return names;
}

QStringList NetworkConnectionsModel::getAllInterfaces() const
{
    QStringList names{QString()};
    for (const auto& device : NetworkManager::networkInterfaces())
        names << device->interfaceName();
    return names;
}

// ---- Editing fields

void NetworkConnectionsModel::setEditConnectionPath(const QString& value)
{
    assign(m_path, value, &NetworkConnectionsModel::editConnectionPathChanged);
}
void NetworkConnectionsModel::setEditConnectionName(const QString& value)
{
    assign(m_name, value, &NetworkConnectionsModel::editConnectionNameChanged);
}
void NetworkConnectionsModel::setEditConnectionAutoConnect(bool value)
{
    assign(m_autoConnect, value, &NetworkConnectionsModel::editConnectionAutoConnectChanged);
}
void NetworkConnectionsModel::setEditConnectionAutoConnectPriority(int value)
{
    assign(m_priority, value, &NetworkConnectionsModel::editConnectionAutoConnectPriorityChanged);
}
void NetworkConnectionsModel::setEditConnectionInterface(const QString& value)
{
    assign(m_interface, value, &NetworkConnectionsModel::editConnectionInterfaceChanged);
}
void NetworkConnectionsModel::setEditConnectionHidden(bool value)
{
    assign(m_hidden, value, &NetworkConnectionsModel::editConnectionHiddenChanged);
}
void NetworkConnectionsModel::setEditConnectionSsid(const QString& value)
{
    assign(m_ssid, value, &NetworkConnectionsModel::editConnectionSsidChanged);
}
void NetworkConnectionsModel::setEditConnectionSecurityIndex(int value)
{
    assign(m_securityIndex, value, &NetworkConnectionsModel::editConnectionSecurityIndexChanged);
}
void NetworkConnectionsModel::setEditConnectionPassword(const QString& value)
{
    assign(m_password, value, &NetworkConnectionsModel::editConnectionPasswordChanged);
}
void NetworkConnectionsModel::setEditConnectionIp4MethodIndex(int value)
{
    assign(m_ip4MethodIndex, value, &NetworkConnectionsModel::editConnectionIp4MethodIndexChanged);
}
void NetworkConnectionsModel::setEditConnectionIp4List(const QStringList& value)
{
    assign(m_ip4List, value, &NetworkConnectionsModel::editConnectionIp4ListChanged);
}
void NetworkConnectionsModel::setEditConnectionDns(const QString& value)
{
    assign(m_dns, value, &NetworkConnectionsModel::editConnectionDnsChanged);
}
void NetworkConnectionsModel::setEditConnectionGate(const QString& value)
{
    assign(m_gate, value, &NetworkConnectionsModel::editConnectionGateChanged);
}
void NetworkConnectionsModel::setEditConnectionBondMode(int value)
{
    assign(m_bondMode, value, &NetworkConnectionsModel::editConnectionBondModeChanged);
}
void NetworkConnectionsModel::setEditConnectionBondMonitor(int value)
{
    assign(m_bondMonitor, value, &NetworkConnectionsModel::editConnectionBondMonitorChanged);
}
void NetworkConnectionsModel::setEditConnectionBondSlaveDevList(const QStringList& value)
{
    assign(m_bondSlaves, value, &NetworkConnectionsModel::editConnectionBondSlaveDevListChanged);
}

QString NetworkConnectionsModel::prepareConnectionParams(int index)
{
    ++m_editCount;
    m_newConnection = true;
    m_loadedIp4Method.reset();
    setEditConnectionPath({});
    setEditConnectionIp4MethodIndex(0);
    setEditConnectionIp4List({});
    setEditConnectionDns({});
    setEditConnectionGate({});
    setEditConnectionPassword({});
    const QStringList kinds = getCreatedConnectionTypes();
    if (index < 0 || index >= kinds.size())
        return {};
    const QString kind = kinds.at(index);
    if (kind == QLatin1String("Wi-Fi")) {
        setEditConnectionName(tr("New Wi-Fi connection"));
        setEditConnectionAutoConnect(true);
        setEditConnectionInterface({});
        setEditConnectionHidden(false);
        setEditConnectionSsid(QStringLiteral("SSID"));
        setEditConnectionSecurityIndex(0);
        return ConnectionSettings::typeAsString(ConnectionSettings::Wireless);
    }
    if (kind == QLatin1String("Ethernet")) {
        setEditConnectionName(tr("New wired connection"));
        setEditConnectionAutoConnect(true);
        setEditConnectionInterface({});
        return ConnectionSettings::typeAsString(ConnectionSettings::Wired);
    }
    if (kind == QLatin1String("Bond")) {
        setEditConnectionName(tr("New bond connection"));
        setEditConnectionInterface(QStringLiteral("bond0"));
        setEditConnectionAutoConnect(false);
        setEditConnectionBondMode(0);
        setEditConnectionBondMonitor(100);
        setEditConnectionBondSlaveDevList({});
        return ConnectionSettings::typeAsString(ConnectionSettings::Bond);
    }
    return {};
}

QString NetworkConnectionsModel::fillEditConnectionParams(int index)
{
    ++m_editCount;
    m_newConnection = false;
    m_loadedIp4Method.reset();
    const auto connection = getConnection(index);
    if (!connection)
        return {};
    setEditConnectionPath(connection->path());
    setEditConnectionName(connection->name());
    const auto settings = connection->settings();
    if (!settings)
        return {};
    setEditConnectionInterface(settings->interfaceName());
    setEditConnectionAutoConnect(settings->autoconnect());
    setEditConnectionAutoConnectPriority(settings->autoconnectPriority());

    if (const auto ip4 = settingOf<NetworkManager::Ipv4Setting>(settings, Setting::Ipv4)) {
        const int methodIndex = ip4->method() == NetworkManager::Ipv4Setting::Automatic ? 0 : 1;
        m_loadedIp4Method = ip4->method();
        m_loadedIp4MethodIndex = methodIndex;
        setEditConnectionIp4MethodIndex(methodIndex);
        QStringList dns;
        for (const QHostAddress& server : ip4->dns())
            dns << server.toString();
        setEditConnectionDns(dns.join(','));
        setEditConnectionGate(ip4->gateway());
        QStringList addresses;
        for (const auto& address : ip4->addresses())
            addresses << address.ip().toString() + '/' + address.netmask().toString();
        // A profile that carries only the newer form of its addresses.
        if (addresses.isEmpty()) {
            for (const QVariantMap& entry : ip4->addressData()) {
                QNetworkAddressEntry address;
                address.setIp(QHostAddress(entry.value("address").toString()));
                address.setPrefixLength(entry.value("prefix").toInt());
                addresses << address.ip().toString() + '/' + address.netmask().toString();
            }
        }
        setEditConnectionIp4List(addresses);
    } else {
        setEditConnectionIp4MethodIndex(0);
    }

    if (settings->connectionType() == ConnectionSettings::Wireless) {
        if (const auto wifi = settingOf<NetworkManager::WirelessSetting>(settings, Setting::Wireless)) {
            setEditConnectionHidden(wifi->hidden());
            QByteArray ssid = wifi->ssid();
            if (const int zero = ssid.indexOf('\0'); zero >= 0)
                ssid.truncate(zero);
            setEditConnectionSsid(QString::fromUtf8(ssid));
            setEditConnectionSecurityIndex(wifi->security() == QLatin1String(kWifiSecurity) ? 1 : 0);
            if (m_securityIndex == 1) {
                // Filled in when it comes, unless another profile was opened or the password
                // typed meanwhile.
                const int edit = m_editCount;
                const QString before = m_password;
                whenAnswered(this, connection->secrets(kWifiSecurity),
                             [this, edit, before](const QDBusPendingReply<NMVariantMapMap>& reply) {
                                 LOG_T << "get secrets result: " << outcomeText(reply.isValid());
                                 if (!reply.isValid() || edit != m_editCount || m_password != before)
                                     return;
                                 const NMVariantMapMap secrets = reply.value();
                                 if (secrets.contains(kWifiSecurity) && secrets.value(kWifiSecurity).contains("psk"))
                                     setEditConnectionPassword(secrets.value(kWifiSecurity).value("psk").toString());
                             });
            }
        } else {
            setEditConnectionSecurityIndex(0);
        }
    }

    if (settings->connectionType() == ConnectionSettings::Bond) {
        if (const auto bond = settingOf<NetworkManager::BondSetting>(settings, Setting::Bond)) {
            const NMStringMap options = bond->options();
            setEditConnectionBondMode(bond_modes.indexOf(options.value("mode", "balance-rr")));
            setEditConnectionBondMonitor(options.value("miimon", "100").toInt());
        }
        QStringList members;
        for (const auto& member : membersOf(settings->uuid()))
            members << member->settings()->interfaceName();
        setEditConnectionBondSlaveDevList(members);
    }
    return ConnectionSettings::typeAsString(settings->connectionType());
}

QStringList NetworkConnectionsModel::getBondModes() const
{
    return QStringList(bond_modes.begin(), bond_modes.end());
}

void NetworkConnectionsModel::addIp4Address()
{
    m_ip4List << QStringLiteral("/");
    emit editConnectionIp4ListChanged(m_ip4List);
}

void NetworkConnectionsModel::removeIp4Address(int index)
{
    if (index >= 0 && index < m_ip4List.size())
        m_ip4List.removeAt(index);
    emit editConnectionIp4ListChanged(m_ip4List);
}

void NetworkConnectionsModel::editIp4Address(int row, int column, const QString& value)
{
    // The page passes rows of its table; anything else is no entry.
    if (row < 0 || row >= m_ip4List.size())
        return;
    QStringList parts = m_ip4List.at(row).split('/');
    while (parts.size() < 2)
        parts << QString();
    parts[column == 0 ? 0 : 1] = value;
    m_ip4List[row] = parts.at(0) + '/' + parts.at(1);
    emit editConnectionIp4ListChanged(m_ip4List);
}

// ---- Saving

NetworkConnectionsModel::Settings NetworkConnectionsModel::getEditConnectionSettings() const
{
    LOG_T;
    const auto connection = NetworkManager::findConnection(m_path);
    if (!connection || !connection->settings())
        return {};
    // A copy: the library's own object stays as NetworkManager has it until the save is answered.
    return Settings(new ConnectionSettings(connection->settings()->toMap()));
}

QString NetworkConnectionsModel::validateIp4() const
{
    if (m_ip4MethodIndex != 1 || (m_loadedIp4Method && m_ip4MethodIndex == m_loadedIp4MethodIndex &&
                                  *m_loadedIp4Method != NetworkManager::Ipv4Setting::Manual &&
                                  *m_loadedIp4Method != NetworkManager::Ipv4Setting::Automatic))
        return {};
    for (const QString& entry : m_ip4List) {
        const QStringList parts = entry.split('/');
        if (parts.size() < 2)
            continue;
        if (!isIpv4(parts.at(0).trimmed()))
            return tr("Invalid IP address: %1").arg(parts.at(0));
        if (!isNetmask(parts.at(1).trimmed()))
            return tr("Invalid netmask: %1").arg(parts.at(1));
    }
    if (!m_gate.trimmed().isEmpty() && !isIpv4(m_gate.trimmed()))
        return tr("Invalid gateway: %1").arg(m_gate);
    for (const QString& server : dnsParts(m_dns)) {
        if (!isIpv4(server))
            return tr("Invalid DNS server: %1").arg(server);
    }
    return {};
}

bool NetworkConnectionsModel::beginSave(const char* kind, ConnectionSettings::ConnectionType type, Settings* settings)
{
    LOG_T << kind;
    if (m_saving) {
        emit connectionSaveFinished(false, tr("The profile is being saved"));
        return false;
    }
    if (const QString refused = validateIp4(); !refused.isEmpty()) {
        LOG_W << "save refused: " << refused;
        emit connectionSaveFinished(false, refused);
        return false;
    }
    if (m_newConnection) {
        *settings = Settings(new ConnectionSettings(type));
        (*settings)->setUuid(ConnectionSettings::createNewUuid());
    } else {
        *settings = getEditConnectionSettings();
    }
    // NetworkManager's answer ends it (`finishSave`).
    m_saving = !settings->isNull();
    return m_saving;
}

void NetworkConnectionsModel::editWiredConnection()
{
    Settings settings;
    if (!beginSave("wired", ConnectionSettings::Wired, &settings))
        return;
    updateMainSettings(settings);
    updateWiredSettings(settings);
    updateIp4Settings(settings);
    updateIp6Settings(settings);
    send(settings, [this](const Outcome& outcome) { finishSave(outcome); });
}

void NetworkConnectionsModel::editWirelessConnection()
{
    Settings settings;
    if (!beginSave("wireless", ConnectionSettings::Wireless, &settings))
        return;
    updateMainSettings(settings);
    updateWifiSettings(settings);
    updateIp4Settings(settings);
    updateIp6Settings(settings);
    send(settings, [this](const Outcome& outcome) { finishSave(outcome); });
}

void NetworkConnectionsModel::editBondConnection()
{
    Settings settings;
    if (!beginSave("bond", ConnectionSettings::Bond, &settings))
        return;
    settings->setId(m_name);
    settings->setInterfaceName(m_interface);
    settings->setAutoconnect(m_autoConnect);
    settings->setAutoconnectPriority(m_priority);
    settings->setAutoconnectSlaves(ConnectionSettings::ConnectAllSlaves);
    updateBondSettings(settings);
    updateIp4Settings(settings);
    updateIp6Settings(settings);
    const QString uuid = settings->uuid();
    send(settings, [this, uuid](const Outcome& outcome) {
        // Members only for a bond NetworkManager holds.
        if (!outcome.ok)
            finishSave(outcome);
        else
            rebuildBondMembers(uuid, [this](const Outcome& members) { finishSave(members); });
    });
}

void NetworkConnectionsModel::finishSave(const Outcome& outcome)
{
    m_saving = false;
    emit connectionSaveFinished(outcome.ok, outcome.error);
}

void NetworkConnectionsModel::updateMainSettings(const Settings& settings) const
{
    LOG_T;
    settings->setId(m_name);
    settings->setAutoconnect(m_autoConnect);
    settings->setAutoconnectPriority(m_priority);
    settings->setAutoconnectRetries(0);
    settings->setInterfaceName(m_interface);
}

void NetworkConnectionsModel::updateIp4Settings(const Settings& settings) const
{
    LOG_T;
    const auto ip4 = settingOf<NetworkManager::Ipv4Setting>(settings, Setting::Ipv4);
    if (!ip4) {
        LOG_E << "null pointer";
        return;
    }
    if (m_ip4MethodIndex == 0) {
        ip4->setMethod(NetworkManager::Ipv4Setting::Automatic);
        return;
    }
    if (m_loadedIp4Method && m_ip4MethodIndex == m_loadedIp4MethodIndex &&
        *m_loadedIp4Method != NetworkManager::Ipv4Setting::Manual) {
        // The user kept the choice: the profile keeps its own method and addresses.
        ip4->setMethod(*m_loadedIp4Method);
        return;
    }
    ip4->setMethod(NetworkManager::Ipv4Setting::Manual);
    ip4->setInitialized(true);
    if (m_ip4MethodIndex != 1)
        return;
    const QString gate = m_gate.trimmed();
    QList<NetworkManager::IpAddress> addresses;
    for (const QString& entry : m_ip4List) {
        const QStringList parts = entry.split('/');
        if (parts.size() < 2)
            continue;
        NetworkManager::IpAddress address;
        address.setIp(QHostAddress(parts.at(0).trimmed()));
        address.setNetmask(QHostAddress(parts.at(1).trimmed()));
        if (!gate.isEmpty())
            address.setGateway(QHostAddress(gate));
        addresses << address;
    }
    ip4->setAddresses(addresses);
    ip4->setGateway(gate);
    QList<QHostAddress> dns;
    for (const QString& server : dnsParts(m_dns))
        dns << QHostAddress(server);
    ip4->setDns(dns);
}

void NetworkConnectionsModel::updateIp6Settings(const Settings& settings) const
{
    const auto ip6 = settingOf<NetworkManager::Ipv6Setting>(settings, Setting::Ipv6);
    if (!ip6) {
        LOG_E << "null pointer";
        return;
    }
    ip6->setMethod(NetworkManager::Ipv6Setting::Ignored);
    ip6->setInitialized(true);
}

void NetworkConnectionsModel::updateWiredSettings(const Settings& settings) const
{
    const auto wired = settingOf<NetworkManager::WiredSetting>(settings, Setting::Wired);
    if (!wired) {
        LOG_E << "null pointer";
        return;
    }
    wired->setDuplexType(NetworkManager::WiredSetting::Full);
    wired->setInitialized(true);
}

void NetworkConnectionsModel::updateWifiSettings(const Settings& settings) const
{
    LOG_T;
    const auto wifi = settingOf<NetworkManager::WirelessSetting>(settings, Setting::Wireless);
    if (!wifi) {
        LOG_E << "null pointer";
    } else {
        wifi->setHidden(m_hidden);
        wifi->setSsid(m_ssid.toUtf8());
        wifi->setPowerSave(NetworkManager::WirelessSetting::PowerSaveDisable);
        wifi->setMode(NetworkManager::WirelessSetting::Infrastructure);
        wifi->setInitialized(true);
    }
    const auto security = settingOf<NetworkManager::WirelessSecuritySetting>(settings, Setting::WirelessSecurity);
    if (!security) {
        LOG_E << "null pointer";
        return;
    }
    if (m_securityIndex == 0) {
        security->setInitialized(false);
        if (wifi)
            wifi->setSecurity({});
    } else if (m_securityIndex == 1) {
        if (wifi)
            wifi->setSecurity(kWifiSecurity);
        security->setKeyMgmt(NetworkManager::WirelessSecuritySetting::WpaPsk);
        security->setAuthAlg(NetworkManager::WirelessSecuritySetting::Open);
        security->setPsk(m_password);
        security->setInitialized(true);
    }
}

void NetworkConnectionsModel::updateBondSettings(const Settings& settings) const
{
    LOG_T;
    const auto bond = settingOf<NetworkManager::BondSetting>(settings, Setting::Bond);
    if (!bond) {
        LOG_E << "null pointer";
        return;
    }
    const QString mode =
        m_bondMode >= 0 && m_bondMode < bond_modes.size() ? bond_modes.at(m_bondMode) : QStringLiteral("balance-rr");
    bond->setOptions({{"mode", mode}, {"miimon", QString::number(m_bondMonitor)}});
    // A fresh bond's setting starts unmarked and would be sent without mode and interval.
    bond->setInitialized(true);
}

void NetworkConnectionsModel::send(const Settings& settings, Done done)
{
    if (m_newConnection)
        createAndSaveConnectionSettings(settings, std::move(done));
    else
        saveConnectionSettings(settings, std::move(done));
}

void NetworkConnectionsModel::createAndSaveConnectionSettings(const Settings& settings, Done done)
{
    LOG_T;
    if (!settings) {
        LOG_E << "null pointer";
        done({false, tr("No profile to save")});
        return;
    }
    whenAnswered(this, NetworkManager::addConnection(settings->toMap()),
                 [done](const QDBusPendingReply<QDBusObjectPath>& reply) {
                     LOG_T << "result: " << outcomeText(reply.isValid());
                     done(reply.isValid() ? Outcome{} : Outcome{false, replyError(reply)});
                 });
}

void NetworkConnectionsModel::saveConnectionSettings(const Settings& settings, Done done)
{
    LOG_T;
    if (!settings) {
        LOG_E << "null pointer";
        done({false, tr("No profile to save")});
        return;
    }
    const auto connection = NetworkManager::findConnection(m_path);
    if (!connection) {
        done({false, tr("The profile no longer exists")});
        return;
    }
    whenAnswered(this, connection->update(settings->toMap()), [done](const QDBusPendingReply<>& reply) {
        LOG_T << "result: " << outcomeText(reply.isValid());
        done(reply.isValid() ? Outcome{} : Outcome{false, replyError(reply)});
    });
}

void NetworkConnectionsModel::rebuildBondMembers(const QString& bondUuid, Done done)
{
    // Recorded before the new members exist; removed only once all of those are in.
    const QList<NetworkManager::Connection::Ptr> old = membersOf(bondUuid);
    struct Members
    {
        int waiting = 0;
        Outcome outcome;
    };
    auto members = std::make_shared<Members>();
    members->waiting = m_bondSlaves.size();
    const auto allIn = [this, members, old, done] {
        if (members->outcome.ok) {
            for (const auto& connection : old) {
                const QString name = connection->name();
                whenAnswered(this, connection->remove(), [name](const QDBusPendingReply<>& r) {
                    LOG_T << "result remove slave connection '" << name << "': " << outcomeText(r.isValid());
                });
            }
        }
        done(members->outcome);
    };
    if (m_bondSlaves.isEmpty()) {
        allIn();
        return;
    }
    for (const QString& device : m_bondSlaves) {
        Settings member(new ConnectionSettings(ConnectionSettings::Wired));
        member->setId("bond-" + m_interface + "-slave-" + device);
        member->setUuid(ConnectionSettings::createNewUuid());
        member->setInterfaceName(device);
        member->setAutoconnect(false);
        member->setMaster(bondUuid);
        member->setSlaveType(QStringLiteral("bond"));
        if (const auto wired = settingOf<NetworkManager::WiredSetting>(member, Setting::Wired)) {
            wired->setDuplexType(NetworkManager::WiredSetting::Full);
            wired->setInitialized(true);
        }
        whenAnswered(this, NetworkManager::addConnection(member->toMap()),
                     [members, device, allIn](const QDBusPendingReply<QDBusObjectPath>& reply) {
                         LOG_T << "add slave bond dev '" << device << "' result: " << outcomeText(reply.isValid());
                         if (!reply.isValid())
                             members->outcome.fail(replyError(reply));
                         if (--members->waiting == 0)
                             allIn();
                     });
    }
}

NetworkConnectionsModel::Settings
NetworkConnectionsModel::makeWifiConnectionSettings(const QString& ssid, QString password, bool secured, bool hidden)
{
    Settings settings(new ConnectionSettings(ConnectionSettings::Wireless));
    settings->setId(ssid.isEmpty() ? tr("New Wi-Fi connection") : ssid);
    settings->setUuid(ConnectionSettings::createNewUuid());
    settings->setAutoconnect(true);
    settings->setAutoconnectRetries(0);
    if (const auto ip4 = settingOf<NetworkManager::Ipv4Setting>(settings, Setting::Ipv4)) {
        ip4->setMethod(NetworkManager::Ipv4Setting::Automatic);
        ip4->setInitialized(true);
    }
    if (const auto ip6 = settingOf<NetworkManager::Ipv6Setting>(settings, Setting::Ipv6)) {
        ip6->setMethod(NetworkManager::Ipv6Setting::Ignored);
        ip6->setInitialized(true);
    }
    const auto wifi = settingOf<NetworkManager::WirelessSetting>(settings, Setting::Wireless);
    if (wifi) {
        wifi->setSsid(ssid.isEmpty() ? QByteArray("SSID") : ssid.toUtf8());
        wifi->setHidden(hidden);
        wifi->setPowerSave(NetworkManager::WirelessSetting::PowerSaveDisable);
        wifi->setMode(NetworkManager::WirelessSetting::Infrastructure);
        wifi->setInitialized(true);
    }
    if (secured) {
        if (wifi)
            wifi->setSecurity(kWifiSecurity);
        if (const auto security =
                settingOf<NetworkManager::WirelessSecuritySetting>(settings, Setting::WirelessSecurity)) {
            security->setKeyMgmt(NetworkManager::WirelessSecuritySetting::WpaPsk);
            security->setAuthAlg(NetworkManager::WirelessSecuritySetting::Open);
            security->setPsk(password);
            security->setInitialized(true);
        }
    }
    return settings;
}

}  // namespace korvel::ecs::gui
