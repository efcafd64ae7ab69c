/*
 * Shows the NetworkManager profiles as a sorted list, without member profiles, and holds the
 * fields of one profile being edited. The rows are copies that follow the signals of the shared
 * `NetworkManagerState`; toggling and deleting send requests, and the rows change when the state
 * reports the result. An edit starts with `prepareConnectionParams` for a new profile or
 * `fillEditConnectionParams` for an existing one, which also decides between adding and updating.
 * A save runs from `beginSave` through the section updates and `send` to `finishSave`; a bond gets
 * its member profiles rebuilt in between.
 */
#include "network/NetworkConnectionsModel.h"

#include <algorithm>
#include <memory>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QHostAddress>
#include <QNetworkAddressEntry>
#include <QRegularExpression>

#include "core/Log.h"
#include "network/LockedRows.h"
#include "network/NetworkReplies.h"

namespace korvel::ecs::gui {

// The position in this list is the bond mode the page works with: `getBondModes` hands the list
// out, loading looks a name up and saving reads it back by index, so 1 is "active-backup".
// Reordering the list changes what a chosen index means.
const QVector<QString> bond_modes = {"balance-rr", "active-backup", "broadcast",
                                     "802.3ad",    "balance-tlb",   "balance-alb"};

namespace {

using Profile = NetworkConnectionsModel::Profile;

// NetworkManager's IPv4 methods the page tells apart.
const char kAutomatic[] = "auto";
const char kManual[] = "manual";

// By kind in NetworkManagerQt's order of kinds, then by name.
bool connectionLess(const Profile& a, const Profile& b)
{
    const int kindA = profile::typeOrder(profile::type(a.settings));
    const int kindB = profile::typeOrder(profile::type(b.settings));
    if (kindA == kindB)
        return a.name() < b.name();
    return kindA < kindB;
}

Profile profileOf(const NetworkManagerState::Connection& connection)
{
    return {connection.path, connection.settings};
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

// Empty pieces are dropped, so "a, ,b," gives "a" and "b", and an empty field gives an empty list.
QStringList dnsParts(const QString& text)
{
    QStringList parts;
    for (const QString& part : text.split(',')) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    return parts;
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
    // A copy taken under the lock, which is free again before the rest runs. An empty path marks a
    // row that is not there.
    const Profile connection = getConnection(index.row());
    if (connection.path.isEmpty())
        return {};
    const QString type = profile::type(connection.settings);
    switch (role) {
    case TypeRole: return type.isEmpty() ? QVariant() : QVariant(type);
    case NameRole: return connection.name();
    case ActiveStateRole: {
        const QString uuid = connection.uuid();
        const auto active = m_state->activeConnections();
        // Running connections are matched to profiles by UUID. `m_state` is set at this point,
        // because rows come in only after `initialize` has set it.
        return std::any_of(active.begin(), active.end(), [&](const auto& a) { return a.uuid == uuid; });
    }
    case NeedForActivationRole: return type == QLatin1String(profile::kBond) || type == QLatin1String(profile::kVpn);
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
    // `beginSave` calls this as well; a second pass would connect each signal twice.
    if (m_state)
        return true;
    m_state = NetworkManagerState::shared();
    // The signals are connected before the existing profiles are read below, so that one added in
    // between is not missed. A profile that comes both ways is dropped by the path check in
    // `onConnectionAdded`.
    connect(m_state.get(), &NetworkManagerState::connectionAdded, this, &NetworkConnectionsModel::onConnectionAdded);
    connect(m_state.get(), &NetworkManagerState::connectionRemoved, this,
            &NetworkConnectionsModel::onConnectionRemoved);
    connect(m_state.get(), &NetworkManagerState::connectionUpdated, this,
            &NetworkConnectionsModel::onConnectionChanged);
    connect(m_state.get(), &NetworkManagerState::availableChanged, this, &NetworkConnectionsModel::availableChanged);
    connect(m_state.get(), &NetworkManagerState::deviceAdded, this, &NetworkConnectionsModel::interfacesChanged);
    connect(m_state.get(), &NetworkManagerState::deviceRemoved, this, &NetworkConnectionsModel::interfacesChanged);
    // Activation does not update a profile: the active state follows the manager's list.
    connect(m_state.get(), &NetworkManagerState::activeConnectionsChanged, this, [this] {
        if (const int count = rowCount(); count > 0)
            emit dataChanged(index(0), index(count - 1), {ActiveStateRole});
    });
    // A state already read by another of its users.
    for (const auto& connection : m_state->connections())
        onConnectionAdded(connection.path);
    if (m_state->available())
        emit availableChanged();
    return true;
}

NetworkConnectionsModel::Profile NetworkConnectionsModel::getConnection(int index) const
{
    // Outside the list this is a default Profile; the methods that act on a row recognise it by
    // its empty path.
    return lockedrows::at(m_mutex, m_connections, index);
}

QList<Profile> NetworkConnectionsModel::allProfiles() const
{
    QList<Profile> all;
    // Taken from the state and not from the rows, because the rows leave out the members that
    // `membersOf` looks for. Before `initialize` the result is empty.
    if (m_state) {
        for (const auto& connection : m_state->connections())
            all << profileOf(connection);
    }
    return all;
}

QList<Profile> NetworkConnectionsModel::membersOf(const QString& masterUuid) const
{
    QList<Profile> members;
    for (const Profile& candidate : allProfiles()) {
        // The master is compared as a UUID, which is what `rebuildBondMembers` writes into the
        // members it creates.
        if (profile::isMember(candidate.settings) && profile::master(candidate.settings) == masterUuid)
            members << candidate;
    }
    return members;
}

int NetworkConnectionsModel::sortedPosition(const Profile& profile) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The search needs a list already ordered by `connectionLess`; inserting at this position and
    // calling `sort` after a change keep it so. A profile equal to existing ones goes behind them.
    return int(std::upper_bound(m_connections.begin(), m_connections.end(), profile, connectionLess) -
               m_connections.begin());
}

void NetworkConnectionsModel::onConnectionAdded(const QString& path)
{
    const auto connection = m_state->connection(path);
    if (!connection)
        return;
    const Profile added = profileOf(*connection);
    // Members are reached through their bond: its edit fields list them, and deleting it deletes
    // them.
    if (profile::isMember(added.settings)) {
        LOG_T << "is slave";
        return;
    }
    const int known = lockedrows::find(m_mutex, m_connections, [&](const Profile& p) { return p.path == path; });
    if (known >= 0)
        return;
    // At its sorted place, so that no row moves behind the views' back.
    const int row = sortedPosition(added);
    // The lock is held for the insertion alone. The signals around it make views call `rowCount`
    // and `data`, which take the same mutex, and a std::mutex may not be locked twice by one
    // thread.
    beginInsertRows(QModelIndex(), row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.insert(row, added);
    }
    endInsertRows();
}

void NetworkConnectionsModel::onConnectionRemoved(const QString& path)
{
    const int row = lockedrows::find(m_mutex, m_connections, [&](const Profile& p) { return p.path == path; });
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.removeAt(row);
    }
    endRemoveRows();
}

void NetworkConnectionsModel::onConnectionChanged(const QString& path)
{
    const auto connection = m_state->connection(path);
    if (!connection)
        return;
    const Profile changed = profileOf(*connection);
    const int row = lockedrows::find(m_mutex, m_connections, [&](const Profile& p) { return p.path == path; });
    // A profile that became a member leaves the list, one that stopped being one joins it.
    if (profile::isMember(changed.settings)) {
        onConnectionRemoved(path);
        return;
    }
    // Reached by a profile that has stopped being a member, and by an update for a profile that
    // has no row yet.
    if (row < 0) {
        onConnectionAdded(path);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections[row] = changed;
    }
    // A new name or kind can move the row, so the list is sorted again instead of reporting a
    // single changed row.
    onConnectionUpdated();
}

void NetworkConnectionsModel::sort()
{
    // Views keep their selection and current row as persistent indexes, which Qt does not move by
    // itself when a model reorders its data. The path behind each is noted before sorting and
    // looked up afterwards: an index on row 0 goes to row 2 if its profile now sorts third.
    const QModelIndexList before = persistentIndexList();
    QStringList held;
    for (const QModelIndex& index : before)
        held << getConnection(index.row()).path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::sort(m_connections.begin(), m_connections.end(), connectionLess);
    }
    QModelIndexList after;
    for (const QString& path : held) {
        const int row = lockedrows::find(m_mutex, m_connections,
                                         [&](const Profile& p) { return !path.isEmpty() && p.path == path; });
        // `after` has to match `before` entry by entry, so a path that is not found still adds an
        // entry, an invalid index.
        after << (row < 0 ? QModelIndex() : createIndex(row, 0));
    }
    changePersistentIndexList(before, after);
}

void NetworkConnectionsModel::onConnectionUpdated()
{
    LOG_T;
    // `sort` has to run between the two layout signals: views prepare their persistent indexes on
    // the first and take up the changed ones on the second.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    sort();
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (const int count = rowCount(); count > 0)
        emit dataChanged(index(0), index(count - 1), {NameRole, ActiveStateRole});
}

void NetworkConnectionsModel::toggleConnection(int index)
{
    LOG_T << index;
    const Profile connection = getConnection(index);
    if (connection.path.isEmpty())
        return;
    // DeactivateConnection takes the path of the active connection, not that of the profile, so
    // the running entry is looked up by UUID first. When there is none, the profile is activated
    // instead.
    for (const auto& active : m_state->activeConnections()) {
        if (active.uuid == connection.uuid()) {
            m_state->call(NetworkManagerState::kPath, NetworkManagerState::kInterface,
                          QStringLiteral("DeactivateConnection"), {objectPathValue(active.path)},
                          [](const QDBusMessage& r) { LOG_T << "deactivate result: " << outcomeText(answered(r)); });
            return;
        }
    }
    // The two "/" paths leave the choice of the device and of the specific object, such as an
    // access point, to NetworkManager. The answer is just logged; the row's active state follows
    // `activeConnectionsChanged`.
    m_state->call(
        NetworkManagerState::kPath, NetworkManagerState::kInterface, QStringLiteral("ActivateConnection"),
        {objectPathValue(connection.path), objectPathValue(QStringLiteral("/")), objectPathValue(QStringLiteral("/"))},
        [](const QDBusMessage& r) { LOG_T << "activate result: " << outcomeText(answered(r)); });
}

void NetworkConnectionsModel::removeProfile(const Profile& profile, const QString& logged) const
{
    // The row stays until the state reports the removal, so a refused request leaves the list as
    // it is. `logged` is captured by value because the answer comes after this call has returned.
    m_state->call(profile.path, NetworkManagerState::kConnectionInterface, QStringLiteral("Delete"), {},
                  [logged](const QDBusMessage& r) { LOG_T << logged << outcomeText(answered(r)); });
}

void NetworkConnectionsModel::deleteConnection(int index)
{
    LOG_T << index;
    const Profile connection = getConnection(index);
    if (connection.path.isEmpty())
        return;
    // Members are found by the bond's UUID. Left behind, they would be profiles that the list does
    // not show. For a profile that is nobody's master nothing is found and only the profile itself
    // goes.
    deleteSlaveConnections(connection.uuid());
    removeProfile(connection, QStringLiteral(" result: "));
}

void NetworkConnectionsModel::deleteSlaveConnections(const QString& masterUuid) const
{
    LOG_T;
    for (const Profile& member : membersOf(masterUuid))
        removeProfile(member, "result remove slave connection '" + member.name() + "': ");
}

QString NetworkConnectionsModel::getConnectionUUID(int index)
{
    LOG_T << index;
    return getConnection(index).uuid();
}

QString NetworkConnectionsModel::getConnectionName(int index)
{
    LOG_T << index;
    return getConnection(index).name();
}

QStringList NetworkConnectionsModel::getCreatedConnectionTypes()
{
    // Once fixed, the list stays as it is for the life of the model, also when Wi-Fi is switched
    // on or off later.
    if (m_createdTypes.isEmpty()) {
        QStringList kinds;
        if (m_state && m_state->wirelessEnabled())
            kinds << QStringLiteral("Wi-Fi");
        kinds << QStringLiteral("Ethernet") << QStringLiteral("Bond");
        // Fixed only once NetworkManager has said whether Wi-Fi is on.
        if (m_state && m_state->available())
            m_createdTypes = kinds;
        // Kept because the page sends back a mere index. While the list is Ethernet and Bond,
        // index 0 means Ethernet; with Wi-Fi in front the same 0 would mean Wi-Fi, so an index
        // must be read against the list that was shown.
        m_offeredTypes = kinds;
        return kinds;
    }
    m_offeredTypes = m_createdTypes;
    return m_createdTypes;
}

QStringList NetworkConnectionsModel::getInterfaces(bool wired) const
{
    // The empty first entry stands for no fixed interface: `setInterfaceName` turns it into a
    // profile without an interface name.
    QStringList names{QString()};
    if (!m_state)
        return names;
    const uint wanted = wired ? NetworkManagerState::Ethernet : NetworkManagerState::Wifi;
    for (const auto& device : m_state->devices()) {
        if (device.type == wanted)
            names << device.interfaceName;
    }
    return names;
}

QStringList NetworkConnectionsModel::getAllInterfaces() const
{
    QStringList names{QString()};
    if (!m_state)
        return names;
    for (const auto& device : m_state->devices())
        names << device.interfaceName;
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
    // 0 is automatic. 1 stands for manual, but also for a loaded method that the page cannot show,
    // as `keepsLoadedIp4Method` tells.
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
    // Marks the start of another edit: a GetSecrets answer that belongs to the profile opened
    // before finds a different number and is dropped.
    ++m_editCount;
    m_newConnection = true;
    m_loadedIp4Method.reset();
    setEditConnectionPath({});
    setEditConnectionIp4MethodIndex(0);
    setEditConnectionIp4List({});
    setEditConnectionDns({});
    setEditConnectionGate({});
    setEditConnectionPassword({});
    // The index is into the list the page was given last.
    const QStringList kinds = m_offeredTypes.isEmpty() ? getCreatedConnectionTypes() : m_offeredTypes;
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
        return QString::fromLatin1(profile::kWireless);
    }
    if (kind == QLatin1String("Ethernet")) {
        setEditConnectionName(tr("New wired connection"));
        setEditConnectionAutoConnect(true);
        setEditConnectionInterface({});
        return QString::fromLatin1(profile::kWired);
    }
    if (kind == QLatin1String("Bond")) {
        setEditConnectionName(tr("New bond connection"));
        setEditConnectionInterface(QStringLiteral("bond0"));
        setEditConnectionAutoConnect(false);
        setEditConnectionBondMode(0);
        // The link check interval in milliseconds; `fillEditConnectionParams` assumes the same
        // value for a bond without the option.
        setEditConnectionBondMonitor(100);
        setEditConnectionBondSlaveDevList({});
        return QString::fromLatin1(profile::kBond);
    }
    return {};
}

QString NetworkConnectionsModel::fillEditConnectionParams(int index)
{
    ++m_editCount;
    m_newConnection = false;
    m_loadedIp4Method.reset();
    const Profile connection = getConnection(index);
    if (connection.path.isEmpty())
        return {};
    setEditConnectionPath(connection.path);
    setEditConnectionName(connection.name());
    const ProfileMap& settings = connection.settings;
    setEditConnectionInterface(profile::interfaceName(settings));
    // In NetworkManager a missing "autoconnect" means true. So an absent key gives true here, and
    // a stored false gives false, where `toBool` alone would give false for both.
    setEditConnectionAutoConnect(profile::connectionValue(settings, "autoconnect").toBool() ||
                                 !settings.value(profile::kConnection).contains(QStringLiteral("autoconnect")));
    setEditConnectionAutoConnectPriority(profile::connectionValue(settings, "autoconnect-priority").toInt());

    if (settings.contains(profile::kIpv4)) {
        const profile::Ip4 ip4 = profile::ip4(settings);
        // No method is NetworkManager's automatic one.
        const QString method = ip4.method.isEmpty() ? QString::fromLatin1(kAutomatic) : ip4.method;
        // The page's index has two values while NetworkManager knows more methods: "shared" and
        // "disabled" give 1, as "manual" does. The method itself is kept in `m_loadedIp4Method`,
        // so that saving does not turn it into manual.
        const int methodIndex = method == QLatin1String(kAutomatic) ? 0 : 1;
        m_loadedIp4Method = method;
        m_loadedIp4MethodIndex = methodIndex;
        setEditConnectionIp4MethodIndex(methodIndex);
        QStringList dns;
        for (const QHostAddress& server : ip4.dns)
            dns << server.toString();
        setEditConnectionDns(dns.join(','));
        setEditConnectionGate(ip4.gateway);
        setEditConnectionIp4List(ip4.addresses);
    } else {
        setEditConnectionIp4MethodIndex(0);
    }

    const QString type = profile::type(settings);
    if (type == QLatin1String(profile::kWireless)) {
        const QVariantMap wifi = settings.value(profile::kWireless);
        setEditConnectionHidden(wifi.value(QStringLiteral("hidden")).toBool());
        setEditConnectionSsid(QString::fromUtf8(profile::ssid(settings)));
        setEditConnectionSecurityIndex(wifi.value(QStringLiteral("security")).toString() ==
                                                   QLatin1String(profile::kWirelessSecurity) ||
                                               settings.contains(profile::kWirelessSecurity)
                                           ? 1
                                           : 0);
        if (m_securityIndex == 1) {
            // Filled in when it comes, unless another profile was opened or the password
            // typed meanwhile.
            const int edit = m_editCount;
            const QString before = m_password;
            // NetworkManager leaves secrets out of the settings it gives out, so the password
            // takes a request of its own.
            m_state->call(
                connection.path, NetworkManagerState::kConnectionInterface, QStringLiteral("GetSecrets"),
                {QString::fromLatin1(profile::kWirelessSecurity)}, [this, edit, before](const QDBusMessage& reply) {
                    const bool ok = answered(reply) && !reply.arguments().isEmpty();
                    LOG_T << "get secrets result: " << outcomeText(ok);
                    if (!ok || edit != m_editCount || m_password != before)
                        return;
                    const auto secrets = qdbus_cast<ProfileMap>(reply.arguments().first().value<QDBusArgument>());
                    const QVariantMap security = secrets.value(profile::kWirelessSecurity);
                    if (security.contains(QStringLiteral("psk")))
                        setEditConnectionPassword(security.value(QStringLiteral("psk")).toString());
                });
        }
    }

    if (type == QLatin1String(profile::kBond)) {
        const auto options =
            settings.value(profile::kBond).value(QStringLiteral("options")).value<QMap<QString, QString>>();
        setEditConnectionBondMode(
            bond_modes.indexOf(options.value(QStringLiteral("mode"), QStringLiteral("balance-rr"))));
        setEditConnectionBondMonitor(options.value(QStringLiteral("miimon"), QStringLiteral("100")).toInt());
        QStringList members;
        // The fields hold interface names, not UUIDs: saving creates a new member profile for each
        // name and removes the old ones.
        for (const Profile& member : membersOf(profile::uuid(settings)))
            members << profile::interfaceName(member.settings);
        setEditConnectionBondSlaveDevList(members);
    }
    return type;
}

QStringList NetworkConnectionsModel::getBondModes() const
{
    return QStringList(bond_modes.begin(), bond_modes.end());
}

void NetworkConnectionsModel::addIp4Address()
{
    // An entry with both parts empty, for the page to fill in. `validateIp4` refuses a manual
    // setup as long as such an entry is blank.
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
    // On "/" column 0 with value A gives "A/", and column 1 with value B then gives "A/B"; a
    // column other than 0 is the mask. The padding below covers an entry without a slash, which
    // splits into one part.
    QStringList parts = m_ip4List.at(row).split('/');
    while (parts.size() < 2)
        parts << QString();
    parts[column == 0 ? 0 : 1] = value;
    m_ip4List[row] = parts.at(0) + '/' + parts.at(1);
    emit editConnectionIp4ListChanged(m_ip4List);
}

// ---- Saving

std::optional<ProfileMap> NetworkConnectionsModel::getEditConnectionSettings() const
{
    LOG_T;
    const auto connection = m_state ? m_state->connection(m_path) : std::nullopt;
    if (!connection)
        return std::nullopt;
    // A copy of the profile as NetworkManager last told it: what the page does not edit stays.
    return connection->settings;
}

bool NetworkConnectionsModel::keepsLoadedIp4Method() const
{
    // A profile loaded as "shared" has index 1. Left at 1, or moved to 0 and back, it keeps
    // "shared"; at 0 it becomes automatic. "manual" and "auto" are excluded because the page's
    // index can express them.
    return m_loadedIp4Method && m_ip4MethodIndex == m_loadedIp4MethodIndex &&
           *m_loadedIp4Method != QLatin1String(kManual) && *m_loadedIp4Method != QLatin1String(kAutomatic);
}

QString NetworkConnectionsModel::validateIp4() const
{
    // For an automatic or kept method the address fields are not written into the profile, so what
    // is left in them must not stop a save.
    if (m_ip4MethodIndex != 1 || keepsLoadedIp4Method())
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
    // Gateway and DNS may be empty, the two parts of an address entry may not. The first wrong
    // value ends the check, and its message goes to the page.
    if (!m_gate.trimmed().isEmpty() && !isIpv4(m_gate.trimmed()))
        return tr("Invalid gateway: %1").arg(m_gate);
    for (const QString& server : dnsParts(m_dns)) {
        if (!isIpv4(server))
            return tr("Invalid DNS server: %1").arg(server);
    }
    return {};
}

bool NetworkConnectionsModel::beginSave(const char* kind, const QString& type, ProfileMap* settings)
{
    LOG_T << kind;
    initialize();
    // One save at a time: the flag is cleared by NetworkManager's answer, and with two under way
    // the first answer would end both.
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
        *settings = ProfileMap{};
        QVariantMap& connection = (*settings)[profile::kConnection];
        connection[QStringLiteral("type")] = type;
        // Made here and not left to NetworkManager, because the members of a new bond need it as
        // their master.
        connection[QStringLiteral("uuid")] = profile::createUuid();
    } else if (const auto loaded = getEditConnectionSettings()) {
        *settings = *loaded;
    } else {
        return false;
    }
    // NetworkManager's answer ends it (`finishSave`).
    m_saving = true;
    return true;
}

void NetworkConnectionsModel::editWiredConnection()
{
    ProfileMap settings;
    if (!beginSave("wired", QString::fromLatin1(profile::kWired), &settings))
        return;
    updateMainSettings(settings);
    updateWiredSettings(settings);
    updateIp4Settings(settings);
    updateIp6Settings(settings);
    // `send` comes after the updates because it takes the settings as they stand. `finishSave`
    // runs when the answer comes, or within this call when the profile is gone.
    send(settings, [this](const Outcome& outcome) { finishSave(outcome); });
}

void NetworkConnectionsModel::editWirelessConnection()
{
    ProfileMap settings;
    if (!beginSave("wireless", QString::fromLatin1(profile::kWireless), &settings))
        return;
    updateMainSettings(settings);
    updateWifiSettings(settings);
    updateIp4Settings(settings);
    updateIp6Settings(settings);
    send(settings, [this](const Outcome& outcome) { finishSave(outcome); });
}

void NetworkConnectionsModel::editBondConnection()
{
    ProfileMap settings;
    if (!beginSave("bond", QString::fromLatin1(profile::kBond), &settings))
        return;
    // `updateMainSettings` is not used here: a bond gets "autoconnect-slaves" and no
    // "autoconnect-retries".
    QVariantMap& connection = settings[profile::kConnection];
    connection[QStringLiteral("id")] = m_name;
    setInterfaceName(connection, m_interface);
    connection[QStringLiteral("autoconnect")] = m_autoConnect;
    connection[QStringLiteral("autoconnect-priority")] = m_priority;
    // NetworkManager brings the members up with the bond.
    connection[QStringLiteral("autoconnect-slaves")] = 1;
    updateBondSettings(settings);
    updateIp4Settings(settings);
    updateIp6Settings(settings);
    // Copied into the callback, because the local settings are gone when the answer comes. It is
    // the one from `beginSave` for a new bond and the loaded one for an existing bond, whose old
    // members are found by it.
    const QString uuid = profile::uuid(settings);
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
    // Cleared before the signal, so that a slot that starts the next save at once is not refused.
    m_saving = false;
    emit connectionSaveFinished(outcome.ok, outcome.error);
}

void NetworkConnectionsModel::setInterfaceName(QVariantMap& connection, const QString& name)
{
    // A profile without this key is not tied to one device, so an empty choice removes it, also
    // from a loaded profile that had one.
    if (name.isEmpty())
        connection.remove(QStringLiteral("interface-name"));
    else
        connection[QStringLiteral("interface-name")] = name;
}

void NetworkConnectionsModel::updateMainSettings(ProfileMap& settings) const
{
    LOG_T;
    QVariantMap& connection = settings[profile::kConnection];
    connection[QStringLiteral("id")] = m_name;
    connection[QStringLiteral("autoconnect")] = m_autoConnect;
    connection[QStringLiteral("autoconnect-priority")] = m_priority;
    // For NetworkManager 0 means trying without end, while its default gives up after a few
    // attempts.
    connection[QStringLiteral("autoconnect-retries")] = 0;
    setInterfaceName(connection, m_interface);
}

void NetworkConnectionsModel::updateIp4Settings(ProfileMap& settings) const
{
    LOG_T;
    // Index 0 comes before the remembered method: choosing automatic on a "shared" profile drops
    // "shared".
    if (m_ip4MethodIndex == 0) {
        profile::setIp4(settings, QString::fromLatin1(kAutomatic));
        return;
    }
    if (keepsLoadedIp4Method()) {
        // The user kept the choice: the profile keeps its own method and addresses.
        profile::setIp4(settings, *m_loadedIp4Method);
        return;
    }
    if (m_ip4MethodIndex != 1) {
        profile::setIp4(settings, QString::fromLatin1(kManual));
        return;
    }
    // `beginSave` has put these values through `validateIp4`; gateway and DNS servers are trimmed
    // here in the same way as for that check.
    profile::setIp4(settings, m_ip4List, m_gate.trimmed(), dnsParts(m_dns));
}

void NetworkConnectionsModel::updateIp6Settings(ProfileMap& settings) const
{
    // Written for existing profiles too, whatever method they had; the other keys of the section
    // stay.
    settings[profile::kIpv6][QStringLiteral("method")] = QStringLiteral("ignore");
}

void NetworkConnectionsModel::updateWiredSettings(ProfileMap& settings) const
{
    settings[profile::kWired][QStringLiteral("duplex")] = QStringLiteral("full");
}

void NetworkConnectionsModel::updateWifiSettings(ProfileMap& settings) const
{
    LOG_T;
    // NetworkManager holds an SSID as bytes; UTF-8 here matches the `fromUtf8` used on loading. A
    // security index other than 0 and 1 leaves the security settings as loaded.
    setWifi(settings, m_ssid.toUtf8(), m_hidden);
    if (m_securityIndex == 0)
        setWifiSecurity(settings, std::nullopt);
    else if (m_securityIndex == 1)
        setWifiSecurity(settings, m_password);
}

void NetworkConnectionsModel::setWifi(ProfileMap& settings, const QByteArray& ssid, bool hidden)
{
    QVariantMap& wifi = settings[profile::kWireless];
    wifi[QStringLiteral("ssid")] = ssid;
    wifi[QStringLiteral("hidden")] = hidden;
    // NetworkManager's "disable".
    wifi[QStringLiteral("powersave")] = 2u;
    wifi[QStringLiteral("mode")] = QStringLiteral("infrastructure");
}

void NetworkConnectionsModel::setWifiSecurity(ProfileMap& settings, const std::optional<QString>& password)
{
    QVariantMap& wifi = settings[profile::kWireless];
    // No value means an open network; an empty password is still a value and writes a secured
    // profile. The section and the reference to it go together, since either of them alone makes
    // the next loading show the network as secured.
    if (!password) {
        settings.remove(profile::kWirelessSecurity);
        wifi.remove(QStringLiteral("security"));
        return;
    }
    wifi[QStringLiteral("security")] = QString::fromLatin1(profile::kWirelessSecurity);
    QVariantMap& security = settings[profile::kWirelessSecurity];
    security[QStringLiteral("key-mgmt")] = QStringLiteral("wpa-psk");
    security[QStringLiteral("auth-alg")] = QStringLiteral("open");
    security[QStringLiteral("psk")] = *password;
}

void NetworkConnectionsModel::updateBondSettings(ProfileMap& settings) const
{
    LOG_T;
    // An index outside the list, such as the -1 that loading gives for a mode not listed, is saved
    // as "balance-rr".
    const QString mode =
        m_bondMode >= 0 && m_bondMode < bond_modes.size() ? bond_modes.at(m_bondMode) : QStringLiteral("balance-rr");
    const QMap<QString, QString> options{{QStringLiteral("mode"), mode},
                                         {QStringLiteral("miimon"), QString::number(m_bondMonitor)}};
    settings[profile::kBond][QStringLiteral("options")] = QVariant::fromValue(options);
}

void NetworkConnectionsModel::send(const ProfileMap& settings, Done done)
{
    if (m_newConnection)
        createAndSaveConnectionSettings(settings, std::move(done));
    else
        saveConnectionSettings(settings, std::move(done));
}

void NetworkConnectionsModel::createAndSaveConnectionSettings(const ProfileMap& settings, Done done)
{
    LOG_T;
    m_state->call(NetworkManagerState::kSettingsPath, NetworkManagerState::kSettingsInterface,
                  QStringLiteral("AddConnection"), {QVariant::fromValue(settings)}, [done](const QDBusMessage& reply) {
                      LOG_T << "result: " << outcomeText(answered(reply));
                      done(answered(reply) ? Outcome{} : Outcome{false, replyError(reply)});
                  });
}

void NetworkConnectionsModel::saveConnectionSettings(const ProfileMap& settings, Done done)
{
    LOG_T;
    // The profile can be deleted while it is open on the page. `done` is then called at once and
    // not after an answer.
    if (!m_state->connection(m_path)) {
        done({false, tr("The profile no longer exists")});
        return;
    }
    // Update replaces the whole profile, so a key that is missing from `settings` is lost. That is
    // why a save starts from the full copy made by `getEditConnectionSettings`.
    m_state->call(m_path, NetworkManagerState::kConnectionInterface, QStringLiteral("Update"),
                  {QVariant::fromValue(settings)}, [done](const QDBusMessage& reply) {
                      LOG_T << "result: " << outcomeText(answered(reply));
                      done(answered(reply) ? Outcome{} : Outcome{false, replyError(reply)});
                  });
}

void NetworkConnectionsModel::rebuildBondMembers(const QString& bondUuid, Done done)
{
    // Recorded before the new members exist; removed only once all of those are in.
    const QList<Profile> old = membersOf(bondUuid);
    struct Members
    {
        int waiting = 0;
        Outcome outcome;
    };
    auto members = std::make_shared<Members>();
    // Set in full before the first request, so that the count reaches 0 once: with two devices it
    // goes 2, 1, 0, and `allIn` runs on the second answer.
    members->waiting = m_bondSlaves.size();
    const auto allIn = [this, members, old, done] {
        // If one of the new members was refused, the old ones stay, so the bond keeps those it
        // had.
        if (members->outcome.ok) {
            for (const Profile& connection : old)
                removeProfile(connection, "result remove slave connection '" + connection.name() + "': ");
        }
        done(members->outcome);
    };
    // Without requests no answer would bring the count to 0. Taking the last device off a bond
    // still has to remove its old members.
    if (m_bondSlaves.isEmpty()) {
        allIn();
        return;
    }
    for (const QString& device : m_bondSlaves) {
        ProfileMap member;
        QVariantMap& connection = member[profile::kConnection];
        connection[QStringLiteral("id")] = "bond-" + m_interface + "-slave-" + device;
        connection[QStringLiteral("uuid")] = profile::createUuid();
        connection[QStringLiteral("type")] = QString::fromLatin1(profile::kWired);
        setInterfaceName(connection, device);
        // The member is not to come up by itself; the bond's "autoconnect-slaves" brings it up.
        connection[QStringLiteral("autoconnect")] = false;
        connection[QStringLiteral("master")] = bondUuid;
        connection[QStringLiteral("slave-type")] = QStringLiteral("bond");
        member[profile::kWired][QStringLiteral("duplex")] = QStringLiteral("full");
        m_state->call(NetworkManagerState::kSettingsPath, NetworkManagerState::kSettingsInterface,
                      QStringLiteral("AddConnection"), {QVariant::fromValue(member)},
                      [members, device, allIn](const QDBusMessage& reply) {
                          LOG_T << "add slave bond dev '" << device << "' result: " << outcomeText(answered(reply));
                          // A refusal does not stop the other requests, and it is counted like a
                          // success; otherwise `allIn` would not run and the save would stay open.
                          if (!answered(reply))
                              members->outcome.fail(replyError(reply));
                          if (--members->waiting == 0)
                              allIn();
                      });
    }
}

ProfileMap NetworkConnectionsModel::makeWifiConnectionSettings(const QString& ssid, QString password, bool secured,
                                                               bool hidden)
{
    // Built without the editing fields, so an edit that is open on the page is not touched.
    // `password` is ignored when the network is not secured, and an empty `ssid` gets the same
    // placeholders as in `prepareConnectionParams`.
    ProfileMap settings;
    QVariantMap& connection = settings[profile::kConnection];
    connection[QStringLiteral("id")] = ssid.isEmpty() ? tr("New Wi-Fi connection") : ssid;
    connection[QStringLiteral("uuid")] = profile::createUuid();
    connection[QStringLiteral("type")] = QString::fromLatin1(profile::kWireless);
    connection[QStringLiteral("autoconnect")] = true;
    connection[QStringLiteral("autoconnect-retries")] = 0;
    profile::setIp4(settings, QString::fromLatin1(kAutomatic));
    settings[profile::kIpv6][QStringLiteral("method")] = QStringLiteral("ignore");
    setWifi(settings, ssid.isEmpty() ? QByteArray("SSID") : ssid.toUtf8(), hidden);
    if (secured)
        setWifiSecurity(settings, password);
    return settings;
}

}  // namespace korvel::ecs::gui
