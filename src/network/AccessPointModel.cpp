/*
 * Lists the Wi-Fi devices known to NetworkManager and lets the user scan, connect and disconnect.
 * The model itself stores only device paths; the details are looked up in the shared network state
 * each time a role is read. initialize() attaches to that state, whose signals then add and remove
 * rows or mark roles as changed. Commands go out as asynchronous calls, and their visible effect
 * returns through the same signals. The mutex guards the path list alone and is never held while
 * views are notified.
 */
#include "network/AccessPointModel.h"

#include <QDBusObjectPath>

#include "core/Log.h"
#include "network/ActivationWatch.h"
#include "network/LockedRows.h"
#include "network/NetworkConnectionsModel.h"
#include "network/NetworkDevicesModel.h"
#include "network/NetworkReplies.h"

namespace korvel::ecs::gui {

namespace {

// The SSID's bytes up to the first zero byte.
QByteArray ssidBytes(QByteArray raw)
{
    if (const int zero = raw.indexOf('\0'); zero >= 0)
        raw.truncate(zero);
    return raw;
}

// WPA1-only and WEP networks ask for a key too.
bool isProtected(const NetworkManagerState::AccessPoint& ap)
{
    // WEP networks announce neither WPA nor RSN flags; the privacy bit is the only sign that they
    // need a key.
    constexpr uint kPrivacy = 0x1;
    return ap.rsnFlags != 0 || ap.wpaFlags != 0 || (ap.flags & kPrivacy);
}

// Stored Wi-Fi profiles of that SSID.
QList<NetworkManagerState::Connection> profilesOf(const NetworkManagerState& state, const QByteArray& ssid)
{
    // Several profiles may carry the same SSID, so all matches are collected and not just the
    // first.
    QList<NetworkManagerState::Connection> found;
    for (const auto& connection : state.connections()) {
        if (profile::type(connection.settings) == QLatin1String(profile::kWireless) &&
            profile::ssid(connection.settings) == ssid)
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
    return m_paths.size();
}

QVariant AccessPointModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // A copy of the device as the state knows it now. A path the state no longer has yields an
    // empty value, not an error.
    const auto device = getDevice(index.row());
    if (!device)
        return {};
    switch (role) {
    case NameRole: return device->interfaceName;
    case StateRole:
        // The same texts as the devices page, in this page's context.
        {
            const char* source = NetworkDevicesModel::stateSource(int(device->state));
            return source ? tr(source) : QString();
        }
    case ConnectedRole: return !device->activeAccessPoint.isEmpty();
    case ActiveApRole: {
        // The access point may be unknown to the state even though its path is set; the text is
        // then empty while ConnectedRole is still true.
        const auto active = m_state->accessPoint(device->activeAccessPoint);
        return active ? tr(" to ") + QString::fromUtf8(ssidBytes(active->ssid)) : QString();
    }
    case ApPointsRole: {
        // Each entry is one string of name, strength and protection joined by "$$", for example
        // "Deck$$70$$protected". Readers of the role depend on this order and on the exact words.
        QStringList entries;
        for (const QString& path : device->accessPoints) {
            const auto ap = m_state->accessPoint(path);
            if (!ap)
                continue;
            const QString ssid = QString::fromUtf8(ssidBytes(ap->ssid));
            // A hidden network sends no name and could not be chosen from the list, so it gets no
            // entry.
            if (ssid.isEmpty())
                continue;
            entries << ssid + "$$" + QString::number(ap->strength) + "$$" +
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
    // A second call must not connect the signals again, or each change would be handled twice.
    if (m_state)
        return;
    m_state = NetworkManagerState::shared();
    connect(m_state.get(), &NetworkManagerState::availableChanged, this, &AccessPointModel::availableChanged);
    connect(m_state.get(), &NetworkManagerState::deviceAdded, this, &AccessPointModel::onDeviceAdded);
    connect(m_state.get(), &NetworkManagerState::deviceRemoved, this, &AccessPointModel::onDeviceRemoved);
    connect(m_state.get(), &NetworkManagerState::deviceChanged, this, [this](const QString& path) {
        // Devices that are not Wi-Fi have no row here, and their changes end at this test.
        if (const int row = rowOf(path); row >= 0)
            emit dataChanged(index(row), index(row), {NameRole, StateRole});
    });
    connect(m_state.get(), &NetworkManagerState::accessPointsChanged, this, [this](const QString& devicePath) {
        LOG_T << "access points of " << devicePath;
        announce(rowOf(devicePath), {ApPointsRole}, {ApPointsRole});
    });
    connect(m_state.get(), &NetworkManagerState::activeAccessPointChanged, this, [this](const QString& devicePath) {
        LOG_T << "active access point of " << devicePath;
        announce(rowOf(devicePath), {ActiveApRole, ConnectedRole}, {ActiveApRole, ConnectedRole});
    });
    connect(m_state.get(), &NetworkManagerState::accessPointChanged, this,
            [this](const QString& path, const QString& devicePath) {
                LOG_T << path;
                // With the device known, only its row and its active network are refreshed;
                // otherwise the access point could belong to any row, so the lists of all rows
                // are.
                announce(rowOf(devicePath), {ActiveApRole}, {ApPointsRole});
            });
    // A state already read by another of its users.
    for (const Device& device : m_state->devices())
        onDeviceAdded(device.path);
    // The state may have become available before the connection above was made, so the signal is
    // repeated for this model's listeners.
    if (m_state->available())
        emit availableChanged();
}

// Negative when the path has no row; callers test for that before using the result.
int AccessPointModel::rowOf(const QString& path) const
{
    return lockedrows::find<QString>(m_mutex, m_paths, [&](const QString& p) { return p == path; });
}

// Empty when the row gives no path, before initialize(), or when the state has no such device.
std::optional<AccessPointModel::Device> AccessPointModel::getDevice(int row) const
{
    const QString path = lockedrows::at<QString>(m_mutex, m_paths, row);
    if (path.isEmpty() || !m_state)
        return std::nullopt;
    return m_state->device(path);
}

// Looks the rows up one by one, each under its own short lock, and returns the first device with
// that interface name.
std::optional<AccessPointModel::Device> AccessPointModel::getDevice(const QString& interfaceName) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (const auto device = getDevice(row); device && device->interfaceName == interfaceName)
            return device;
    }
    return std::nullopt;
}

void AccessPointModel::onDeviceAdded(const QString& path)
{
    const auto device = m_state->device(path);
    // Keeps out other kinds of device, and also a path already listed, which can arrive both from
    // the signal and from the loop in initialize().
    if (!device || device->type != NetworkManagerState::Wifi || rowOf(path) >= 0)
        return;
    LOG_T << path;
    // Read before the lock is taken, because rowCount() locks the same mutex, which is not
    // recursive. The begin and end calls stay outside the lock for the same reason: views answer
    // them by calling rowCount() and data().
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paths << path;
    }
    endInsertRows();
    // What the scan finds comes as access points appearing.
    requestScan(path);
}

void AccessPointModel::onDeviceRemoved(const QString& path)
{
    // The row is looked up before the removal is announced, since views must be told the exact row
    // while it still exists. As with adding, only the list change itself is locked.
    const int row = rowOf(path);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paths.removeAt(row);
    }
    endRemoveRows();
}

// Marks one row as changed, or every row when the device is not found. The two role lists differ
// because a change that cannot be placed may concern other roles than one tied to a known row.
void AccessPointModel::announce(int row, const QVector<int>& rowRoles, const QVector<int>& allRoles)
{
    if (row >= 0) {
        emit dataChanged(index(row), index(row), rowRoles);
        return;
    }
    // An empty list has no first or last index to report, so nothing is sent.
    if (const int count = rowCount(); count > 0)
        emit dataChanged(index(0), index(count - 1), allRoles);
}

void AccessPointModel::requestScan(const QString& path) const
{
    // RequestScan expects a map of options; an empty one asks for an ordinary scan. The reply is
    // ignored, so a refused scan goes unnoticed here.
    m_state->call(path, NetworkManagerState::kWirelessInterface, QStringLiteral("RequestScan"),
                  {QVariant::fromValue(QVariantMap())}, [](const QDBusMessage&) {});
}

void AccessPointModel::scanNetwork()
{
    LOG_T;
    // What the scans find comes as access points appearing; nothing waits for them.
    QStringList paths;
    {
        // The list is copied so that the calls below run without the lock.
        std::lock_guard<std::mutex> lock(m_mutex);
        paths = m_paths;
    }
    for (const QString& path : paths)
        requestScan(path);
}

void AccessPointModel::disconnectDevice(int index)
{
    LOG_T << index;
    // A row that no longer exists is ignored. The device's new state reaches the table through the
    // state's signals, not through this reply.
    const auto device = getDevice(index);
    if (!device)
        return;
    m_state->call(device->path, NetworkManagerState::kDeviceInterface, QStringLiteral("Disconnect"), {},
                  [](const QDBusMessage& reply) { LOG_T << "disconnect device result: " << outcomeText(reply); });
}

// Creates a profile for the network and activates it in one call, then tidies up once the outcome
// is known: success removes the older profiles of that SSID, failure removes the new one. An
// unknown interface does nothing.
void AccessPointModel::connectAp(const QString& interface, const QString& ssid, QString password, bool security,
                                 bool hidden)
{
    LOG_T << interface << " " << ssid;
    const auto device = getDevice(interface);
    if (!device)
        return;
    const QByteArray wanted = ssid.toUtf8();
    // D-Bus has no empty object path, and "/" stands for none. A hidden network keeps it, as there
    // is no visible access point to name.
    QString apPath = QStringLiteral("/");
    if (!hidden) {
        bool seen = false;
        for (const QString& path : device->accessPoints) {
            const auto ap = m_state->accessPoint(path);
            // Compared as bytes cut at the first zero, the same way the list shows them. Where
            // several access points share the SSID, the first in the device's order is taken.
            if (ap && ssidBytes(ap->ssid) == wanted) {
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
    const auto stored = profilesOf(*m_state, wanted);
    const auto settings = NetworkConnectionsModel::makeWifiConnectionSettings(ssid, password, security, hidden);
    m_state->call(NetworkManagerState::kPath, NetworkManagerState::kInterface,
                  QStringLiteral("AddAndActivateConnection"),
                  {QVariant::fromValue(settings), objectPathValue(device->path), objectPathValue(apPath)},
                  [this, stored](const QDBusMessage& reply) {
                      LOG_T << "connect to Wifi result: " << outcomeText(reply);
                      // A successful reply carries the path of the new profile and then that of
                      // its activation. With an error there is nothing to watch, and the stored
                      // profiles are left alone.
                      if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
                          return;
                      const QString added = reply.arguments().at(0).value<QDBusObjectPath>().path();
                      const QString activation = reply.arguments().at(1).value<QDBusObjectPath>().path();
                      // The stored profiles go only once the new one works: a mistyped password must not
                      // cost the profile that connects. A new one that fails goes instead.
                      auto* watch = new ActivationWatch(activation, this);
                      connect(watch, &ActivationWatch::finished, this, [this, stored, added](bool activated) {
                          for (const auto& connection : stored) {
                              // The path check keeps the new profile even if it should be among
                              // the stored ones.
                              if (activated && connection.path != added)
                                  removeProfile(connection.path, connection.id());
                          }
                          if (!activated) {
                              LOG_W << "Wi-Fi connection not activated: the stored profiles stay";
                              // Looked up before the removal, while the state may still know the
                              // profile. The name serves the log only, so the path will do in its
                              // place.
                              const auto failed = m_state->connection(added);
                              removeProfile(added, failed ? failed->id() : added);
                          }
                      });
                  });
}

// The path decides what is deleted; the name is for the log. Nothing waits for the reply, and a
// failed removal is only logged.
void AccessPointModel::removeProfile(const QString& path, const QString& name)
{
    m_state->call(path, NetworkManagerState::kConnectionInterface, QStringLiteral("Delete"), {},
                  [name](const QDBusMessage& removal) {
                      LOG_T << "result remove connection '" << name << "': " << outcomeText(removal);
                  });
}

}  // namespace korvel::ecs::gui
