/*
 * Mirrors NetworkManager's devices, access points, connection profiles and active connections from
 * the system bus. Path lists from the manager and the settings are reconciled with tables of
 * entries. A new entry follows its object's signals first and is then read; getters and signals
 * leave it out until that read is applied. An answer looks its entry up again by path and is
 * dropped if the holder differs; where changes are counted, it is asked for again if a signal came
 * in between. A missing answer makes the state unavailable and starts a retry, and a daemon
 * leaving the bus empties the tables.
 */
#include "system/NetworkManagerState.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QtEndian>

#include <algorithm>

#include "core/Log.h"
#include "core/Lookup.h"
#include "system/SystemBus.h"
#include "system/SystemBusInterface.h"
#include "system/SystemBusSignal.h"

namespace korvel::ecs {

namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kWired = QStringLiteral("org.freedesktop.NetworkManager.Device.Wired");
const QString kIp4Config = QStringLiteral("org.freedesktop.NetworkManager.IP4Config");
const QString kAccessPoint = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
// NetworkManager's "no object".
const QString kNone = QStringLiteral("/");

// Accepts a D-Bus object path as well as a plain string. An invalid value gives an empty string,
// which the add methods refuse just as they refuse "/".
QString pathOf(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// A list inside a variant can arrive still packed as a QDBusArgument or already converted, so both
// forms are handled. Any other type gives an empty list, which a reconcile takes as "no objects".
QStringList pathsOf(const QVariant& value)
{
    QList<QDBusObjectPath> paths;
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        paths = qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
    else if (value.userType() == qMetaTypeId<QList<QDBusObjectPath>>())
        paths = value.value<QList<QDBusObjectPath>>();
    QStringList result;
    for (const QDBusObjectPath& path : paths)
        result << path.path();
    return result;
}

QList<QVariantMap> mapList(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QList<QVariantMap>>(value.value<QDBusArgument>());
    return value.value<QList<QVariantMap>>();
}

// The same two forms as in pathsOf(), for lists of plain values. The element type has to match the
// packed data, as with the nested list of numbers used for the old address form.
template<class T> QList<T> listOf(const QVariant& value)
{
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QList<T>>(value.value<QDBusArgument>());
    return value.value<QList<T>>();
}

// NetworkManager's IPv4 numbers are in network byte order.
QHostAddress ip4FromNetworkOrder(uint value)
{
    // QHostAddress expects the number in host order. On a little-endian machine the bytes 0A 00 00
    // 01 are read as 0x0100000A; the conversion gives 0x0A000001, so 0A is the first part of the
    // address again. On a big-endian machine it changes nothing.
    return QHostAddress(qFromBigEndian<quint32>(value));
}

NetworkManagerState::Ip4Config ip4ConfigOf(const QVariantMap& values)
{
    NetworkManagerState::Ip4Config config;
    // The newer forms first; NetworkManager before 1.0 has only the numbers.
    const QList<QVariantMap> addressData = mapList(values.value(QStringLiteral("AddressData")));
    for (const QVariantMap& entry : addressData)
        config.addresses << QHostAddress(entry.value(QStringLiteral("address")).toString());
    // The old form is used when the new list is empty, not in addition to it, or each address
    // would be listed twice on a daemon that sends both.
    if (addressData.isEmpty()) {
        for (const QList<uint>& entry : listOf<QList<uint>>(values.value(QStringLiteral("Addresses")))) {
            // An old entry holds address, prefix and gateway in that order, and only the address
            // is taken. The check is needed because first() must not be called on an empty list.
            if (!entry.isEmpty())
                config.addresses << ip4FromNetworkOrder(entry.first());
        }
    }
    config.gateway = values.value(QStringLiteral("Gateway")).toString();
    const QList<QVariantMap> nameserverData = mapList(values.value(QStringLiteral("NameserverData")));
    for (const QVariantMap& entry : nameserverData)
        config.nameservers << QHostAddress(entry.value(QStringLiteral("address")).toString());
    // Decided separately from the addresses, so a configuration may take its addresses from the
    // new form and its name servers from the old one.
    if (nameserverData.isEmpty()) {
        for (uint server : listOf<uint>(values.value(QStringLiteral("Nameservers"))))
            config.nameservers << ip4FromNetworkOrder(server);
    }
    return config;
}

ProfileMap settingsOf(const QVariant& value)
{
    // Both forms pass through plainProfile(), so the profiles kept here have the same shape
    // however the reply was delivered.
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        return profile::plainProfile(qdbus_cast<ProfileMap>(value.value<QDBusArgument>()));
    return profile::plainProfile(value.value<ProfileMap>());
}

// The values of the entries read, in the given order.
template<class Entry, class Value>
QList<Value> readInOrder(const QStringList& order, const QHash<QString, std::shared_ptr<Entry>>& entries,
                         bool Entry::*read, Value Entry::*value)
{
    // The members are passed as pointers so that one function serves devices, profiles and active
    // connections. With the order A, B, C and B not yet read, the result holds A and C; a path
    // without an entry is skipped in the same way.
    QList<Value> result;
    for (const QString& path : order) {
        const auto entry = entries.value(path);
        if (entry && (*entry).*read)
            result << (*entry).*value;
    }
    return result;
}

// The value of one entry, once read.
template<class Entry, class Value>
std::optional<Value> readOne(const QHash<QString, std::shared_ptr<Entry>>& entries, const QString& path,
                             bool Entry::*read, Value Entry::*value)
{
    // An unknown path and an entry still waiting for its first read look alike to the caller: both
    // give nullopt. The value is returned as a copy, so later changes do not reach it.
    const auto entry = entries.value(path);
    if (!entry || !((*entry).*read))
        return std::nullopt;
    return (*entry).*value;
}

// The objects known that are gone removed, then all of `paths` added (adding a known one does
// nothing). `known` is a copy: removing changes the list it came from.
void reconcile(QStringList known, const QStringList& paths, const std::function<void(const QString&)>& remove,
               const std::function<void(const QString&)>& add)
{
    // With A and B known and B and C given, A is removed, then B is offered to add() without
    // effect and C is added. Removal comes first, so listeners hear of the objects gone before
    // those that are new.
    for (const QString& path : known) {
        if (!paths.contains(path))
            remove(path);
    }
    for (const QString& path : paths)
        add(path);
}

}  // namespace

// The interfaces and followers of one object go with its entry (and all with the state, their
// holders' parent); answers that come later for an entry that was replaced are told apart by its
// holder.
struct NetworkManagerState::Object
{
    // The holder also identifies the entry: a path that is removed and added again gets a new one.
    // QPointer turns null when the holder is deleted, so an old answer cannot match a new holder
    // that happens to get the same memory.
    QPointer<QObject> holder;
    // Counts the object's signals: a read sent before the last of them answers with older values
    // (Qt may hand over an answer after a signal the daemon sent later).
    int changes = 0;
    // Created without a parent. The code that adds an entry must make the state its parent, or the
    // holder would not be destroyed along with the state.
    Object() : holder(new QObject) {}
    ~Object()
    {
        // Deletion is deferred because an entry can be removed from inside a callback of one of
        // its own followers, for example on a profile's "Removed" signal. Deleting the holder at
        // once would destroy that follower while it is still running.
        if (holder)
            holder->deleteLater();
    }
    // Two copies would share one holder, and the first one destroyed would take the interfaces and
    // followers away from the other.
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
};

struct NetworkManagerState::DeviceEntry : Object
{
    Device device;
    // Its own properties were read and it was announced.
    bool announced = false;
    // The general interface exists from the start. The specific one stays null until the device
    // type has been read, and also afterwards for types other than Ethernet and Wi-Fi.
    SystemBusInterface* main = nullptr;
    SystemBusInterface* specific = nullptr;
    QString specificInterface;
    // The IPv4 configuration's object and its interface; none without one.
    std::unique_ptr<Object> ip4;
    QString ip4Path;
};

struct NetworkManagerState::AccessPointEntry : Object
{
    AccessPoint accessPoint;
    // The access points of all devices share one table, and this path is what ties an entry to its
    // device when the device goes or its list changes.
    QString devicePath;
    bool read = false;
    SystemBusInterface* properties = nullptr;
};

struct NetworkManagerState::ConnectionEntry : Object
{
    Connection connection;
    bool read = false;
    SystemBusInterface* settings = nullptr;
};

struct NetworkManagerState::ActiveEntry : Object
{
    ActiveConnection active;
    bool read = false;
    SystemBusInterface* properties = nullptr;
};

std::shared_ptr<NetworkManagerState> NetworkManagerState::shared()
{
    // A weak pointer, so this function does not keep the state alive by itself. Callers share one
    // state while at least one of them holds it; after that the next call builds a new one and
    // reads everything again.
    static std::weak_ptr<NetworkManagerState> current;
    std::shared_ptr<NetworkManagerState> state = current.lock();
    if (!state) {
        // Gone with its last holder, and its calls under way with it: no answer reaches a holder
        // that is gone.
        state = std::shared_ptr<NetworkManagerState>(new NetworkManagerState);
        current = state;
    }
    return state;
}

NetworkManagerState::NetworkManagerState(QObject* parent)
    : QObject(parent), m_timeoutMs(SystemBusInterface::kDefaultTimeoutMs), m_followers(new QObject(this))
{
    // Must precede the first read, since replies with nested settings can be unpacked only when
    // their types are registered.
    profile::registerTypes();
    m_manager = new SystemBusInterface(kService, kPath, kInterface, m_timeoutMs, this);
    m_settings = new SystemBusInterface(kService, kSettingsPath, kSettingsInterface, m_timeoutMs, this);
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    // The retry asks just for the two path lists. If the manager answers while the state is
    // unavailable, readManager() goes on to read the known entries again, so they need no timers
    // of their own.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        readManager();
        readSettings();
    });

    // Signals that name an object, each a change of the manager or the settings.
    const auto followObjectSignal = [this](const QString& path, const QString& interface, const QString& name,
                                           int& changes, void (NetworkManagerState::*handle)(const QString&)) {
        follow(
            path, interface, name,
            [this, &changes, handle](const QDBusMessage& m) {
                // Counted before the handler runs, so a list read already under way is recognised
                // as outdated. The counter is taken by reference; it is a member of the state, and
                // the followers belong to a child of the state.
                ++changes;
                (this->*handle)(pathOf(m.arguments().value(0)));
            },
            m_followers);
    };
    followObjectSignal(kPath, kInterface, QStringLiteral("DeviceAdded"), m_managerChanges,
                       &NetworkManagerState::addDevice);
    followObjectSignal(kPath, kInterface, QStringLiteral("DeviceRemoved"), m_managerChanges,
                       &NetworkManagerState::removeDevice);
    // Passed on without being stored or counted: the list reads here do not cover this value, so
    // none of them can become outdated by it.
    follow(
        kPath, kInterface, QStringLiteral("StateChanged"),
        [this](const QDBusMessage& m) { emit statusChanged(m.arguments().value(0).toUInt()); }, m_followers);
    followProperties(
        kPath,
        [this](const QString& interface, const QVariantMap& changed) {
            if (interface != QLatin1String(kInterface))
                return;
            // Counts each change of this interface, even one without a property used here. At
            // worst a list is read once more than needed.
            ++m_managerChanges;
            applyManager(changed);
        },
        m_followers);
    follow(
        kSettingsPath, kSettingsInterface, QStringLiteral("NewConnection"),
        [this](const QDBusMessage& m) {
            ++m_settingsChanges;
            const QString path = pathOf(m.arguments().value(0));
            // addConnection() would refuse this path too; checking here adds the log line.
            if (path == kNone) {
                LOG_I << "Attempt add empty connection, skip it";
                return;
            }
            addConnection(path);
        },
        m_followers);
    followObjectSignal(kSettingsPath, kSettingsInterface, QStringLiteral("ConnectionRemoved"), m_settingsChanges,
                       &NetworkManagerState::removeConnection);
    followProperties(
        kSettingsPath,
        [this](const QString& interface, const QVariantMap& changed) {
            // Other settings properties are ignored, and they must not reach the reconcile: a
            // missing "Connections" would read as an empty list and remove all profiles.
            if (interface != QLatin1String(kSettingsInterface) || !changed.contains(QStringLiteral("Connections")))
                return;
            ++m_settingsChanges;
            reconcileConnections(pathsOf(changed.value(QStringLiteral("Connections"))));
        },
        m_followers);

    // A daemon that comes onto the bus is read afresh; one that leaves takes its state along.
    const auto owned = [this](const QString& service, const QString& owner) {
        if (service != QLatin1String(kService))
            return;
        // A new owner is read without clearing first, even when it replaces another directly. The
        // reconcile then removes the paths the new daemon does not list, and the ones it does list
        // keep their entries and are read again.
        if (!owner.isEmpty()) {
            refresh();
            return;
        }
        // Listeners get the removals first and the loss of availability last, so on
        // availableChanged the tables are already empty.
        clear();
        setAvailable(false);
    };
    SystemBus* bus = lookup::systemBus();
    if (!bus)
        return;
    // Both signals use the same handler: one reports a change of owner, the other the answer to
    // the question who the owner is. Without the second, a daemon already running at start could
    // go unread when its owner was not known yet.
    connect(bus, &SystemBus::ownerChanged, this, owned);
    connect(bus, &SystemBus::ownerKnown, this, owned);
    // The bus back: read anew once its daemon's owner is told anew (above), so that a daemon that
    // is not (yet) there is not asked.
    connect(bus, &SystemBus::connected, this, [this] { setAvailable(false); });
    bool known = false;
    const QString owner = bus->owner(QString::fromLatin1(kService), &known);
    // Otherwise read once the bus has told whether the daemon is there, so that a console
    // without NetworkManager logs no failed read.
    if (known && !owner.isEmpty())
        refresh();
}

NetworkManagerState::~NetworkManagerState()
{
    // Its last holder may be going right now: nothing is told any more.
    blockSignals(true);
}

SystemBusSignal* NetworkManagerState::follow(const QString& path, const QString& interface, const QString& name,
                                             std::function<void(const QDBusMessage&)> received, QObject* owner)
{
    // The follower belongs to the given owner and ends with it, which is why the callers here can
    // ignore the returned pointer.
    return new SystemBusSignal(kService, path, interface, name, std::move(received), owner);
}

SystemBusSignal* NetworkManagerState::followProperties(const QString& path,
                                                       std::function<void(const QString&, const QVariantMap&)> changed,
                                                       QObject* owner)
{
    return follow(
        path, kPropertiesInterface, QStringLiteral("PropertiesChanged"),
        [changed](const QDBusMessage& m) {
            const QVariantList arguments = m.arguments();
            // The signal carries the interface name, the changed values and a list of invalidated
            // names. The third is not used, so two arguments are enough; with fewer there is
            // nothing to apply.
            if (arguments.size() < 2)
                return;
            changed(arguments.at(0).toString(), qdbus_cast<QVariantMap>(arguments.at(1)));
        },
        owner);
}

template<class Entry, class Current, class Again, class Apply>
void NetworkManagerState::readEntry(SystemBusInterface* properties, const QStringList& names, const Entry& entry,
                                    Current current, Again again, Apply apply)
{
    // The holder and the change count are noted when the read is sent and compared when it is
    // answered. If the count was 3 and a signal raised it to 4, the values may be older than the
    // signal's, so they are discarded and again() sends a new read that notes 4.
    const QPointer<QObject> holder = entry.holder;
    const int changes = entry.changes;
    properties->setTimeout(m_timeoutMs);
    properties->readLatest(
        names, [this, holder, changes, current, again, apply](const QVariantMap& values, const QString& error) {
            const std::shared_ptr<Entry> found = current();
            // The entry may have been removed, or removed and added again, while the read was
            // under way. In both cases the answer belongs to an object that is no longer kept.
            if (!found || found->holder != holder)
                return;
            if (!error.isEmpty()) {
                // Other errors, such as the object having vanished, leave the entry as it is and
                // start no retry. An entry that was never read then remains hidden from the
                // getters.
                if (SystemBusInterface::isNoAnswer(error))
                    onNoAnswer();
                return;
            }
            if (changes != found->changes) {
                again(*found);
                return;
            }
            apply(*found, values);
        });
}

template<class Entry, class Changed>
std::shared_ptr<Entry> NetworkManagerState::addFollowed(QHash<QString, std::shared_ptr<Entry>>& entries,
                                                        const QString& path, const QString& interface, Changed changed)
{
    auto entry = std::make_shared<Entry>();
    // Followers and the interface are children of the holder, so dropping the entry ends them
    // together. The caller starts the read after this function returns; a change arriving in
    // between is therefore already followed and counted.
    entry->holder->setParent(this);
    entry->properties = new SystemBusInterface(kService, path, interface, m_timeoutMs, entry->holder);
    followProperties(
        path,
        [&entries, path, interface, changed](const QString& changedInterface, const QVariantMap& values) {
            // The entry is looked up by path instead of being captured. A captured shared pointer
            // would form a cycle, with the entry owning the holder, the holder the follower and
            // the follower the entry, and the entry would never be freed. The table is a member of
            // the state, so the reference outlives the followers.
            const auto found = entries.value(path);
            if (changedInterface != interface || !found)
                return;
            ++found->changes;
            changed(*found, values);
        },
        entry->holder);
    entries.insert(path, entry);
    return entry;
}

void NetworkManagerState::setAvailable(bool available)
{
    if (available == m_available)
        return;
    m_available = available;
    emit availableChanged(available);
}

void NetworkManagerState::onNoAnswer()
{
    setAvailable(false);
    // Several reads may go unanswered at about the same time. Restarting the timer for each would
    // push the retry further away, so the first one sets the time.
    if (!m_retry.isActive())
        m_retry.start();
}

void NetworkManagerState::refresh()
{
    readManager();
    readSettings();
    readKnown();
}

void NetworkManagerState::readKnown()
{
    // Entries that were read before are asked again as well, as they may have changed during a
    // hang. Their answers then go out as changes, not as additions.
    for (const auto& entry : std::as_const(m_devices))
        readDevice(*entry);
    for (const QString& path : m_accessPoints.keys())
        readAccessPoint(path);
    for (const QString& path : m_active.keys())
        readActive(path);
    for (const QString& path : m_connections.keys())
        readConnection(path);
}

void NetworkManagerState::clear()
{
    // Copied, because removeDevice() takes paths out of m_deviceOrder while this loop runs. The
    // access points need no loop of their own, since they go with their devices.
    const QStringList devices = m_deviceOrder;
    for (const QString& path : devices)
        removeDevice(path);
    const QStringList connections = m_connectionOrder;
    for (const QString& path : connections)
        removeConnection(path);
    // Active connections are announced as a whole list, so one signal covers all of them, and none
    // is sent when the table was already empty.
    if (!m_active.isEmpty()) {
        m_active.clear();
        m_activeOrder.clear();
        emit activeConnectionsChanged();
    }
}

void NetworkManagerState::readManager()
{
    const bool wasAvailable = m_available;
    const int changes = m_managerChanges;
    m_manager->setTimeout(m_timeoutMs);
    m_manager->readLatest(
        {QStringLiteral("Devices"), QStringLiteral("ActiveConnections"), QStringLiteral("WirelessEnabled")},
        [this, wasAvailable, changes](const QVariantMap& values, const QString& error) {
            if (!error.isEmpty()) {
                // A daemon that is not on the bus is not asked again by the timer: its arrival is
                // reported by the owner signals. Any other error here counts as a hang and starts
                // the retry, unlike in readEntry().
                if (SystemBusInterface::isAbsent(error))
                    setAvailable(false);
                else
                    onNoAnswer();
                return;
            }
            // A device or property signal came after the read was sent. Applying the older list
            // could remove a device just added, so the list is asked for again.
            if (changes != m_managerChanges) {
                readManager();
                return;
            }
            // Applied before availability is announced, so listeners to availableChanged find the
            // tables reconciled, although new entries may still be waiting for their own reads.
            applyManager(values);
            setAvailable(true);
            // Back from a hang: what went unanswered meanwhile is read again.
            if (!wasAvailable)
                readKnown();
        });
}

void NetworkManagerState::readSettings()
{
    const int changes = m_settingsChanges;
    m_settings->setTimeout(m_timeoutMs);
    m_settings->readLatest({QStringLiteral("Connections")},
                           [this, changes](const QVariantMap& values, const QString& error) {
                               if (!error.isEmpty()) {
                                   // An absent daemon is left to readManager(), which sets the
                                   // availability for both lists.
                                   if (!SystemBusInterface::isAbsent(error))
                                       onNoAnswer();
                                   return;
                               }
                               if (changes != m_settingsChanges) {
                                   readSettings();
                                   return;
                               }
                               reconcileConnections(pathsOf(values.value(QStringLiteral("Connections"))));
                               // addConnection() skips profiles already in the table, so one whose
                               // settings went unanswered earlier would stay hidden. Asking for
                               // the unread ones here gives them another chance on each retry.
                               for (const auto& entry : std::as_const(m_connections)) {
                                   if (!entry->read)
                                       readConnection(entry->connection.path);
                               }
                           });
}

void NetworkManagerState::applyManager(const QVariantMap& values)
{
    bool wireless = false;
    // The map may come from a change signal that holds just the changed properties. Without the
    // check a missing value would read as false and switch the flag off. The same holds for the
    // other apply methods.
    if (values.contains(QStringLiteral("WirelessEnabled"))) {
        const bool enabled = values.value(QStringLiteral("WirelessEnabled")).toBool();
        wireless = wireless || enabled != m_wirelessEnabled;
        m_wirelessEnabled = enabled;
    }
    if (values.contains(QStringLiteral("WirelessHardwareEnabled"))) {
        const bool enabled = values.value(QStringLiteral("WirelessHardwareEnabled")).toBool();
        wireless = wireless || enabled != m_wirelessHardwareEnabled;
        m_wirelessHardwareEnabled = enabled;
    }
    // Sent once after both flags are stored, so a listener never sees one new and one old value,
    // and not at all when neither differs.
    if (wireless)
        emit wirelessChanged();
    if (values.contains(QStringLiteral("Devices")))
        reconcileDevices(pathsOf(values.value(QStringLiteral("Devices"))));
    if (values.contains(QStringLiteral("ActiveConnections")))
        reconcileActive(pathsOf(values.value(QStringLiteral("ActiveConnections"))));
}

// ---- devices

QList<NetworkManagerState::Device> NetworkManagerState::devices() const
{
    return readInOrder(m_deviceOrder, m_devices, &DeviceEntry::announced, &DeviceEntry::device);
}

bool NetworkManagerState::devicesRead() const
{
    // True for an empty table as well, so it says that no read is outstanding, not that a device
    // exists.
    return std::all_of(m_devices.cbegin(), m_devices.cend(), [](const auto& entry) { return entry->announced; });
}

std::optional<NetworkManagerState::Device> NetworkManagerState::device(const QString& path) const
{
    return readOne(m_devices, path, &DeviceEntry::announced, &DeviceEntry::device);
}

void NetworkManagerState::reconcileDevices(const QStringList& paths)
{
    reconcile(
        m_deviceOrder, paths, [this](const QString& path) { removeDevice(path); },
        [this](const QString& path) { addDevice(path); });
    // NetworkManager's order.
    QStringList order = paths;
    // With A and B known and C and B reported, the reconcile leaves B, C and this gives C, B.
    // Paths not in the report, which a listener might have caused to be added meanwhile, are kept
    // at the end instead of being lost.
    for (const QString& path : m_deviceOrder) {
        if (!order.contains(path))
            order << path;
    }
    m_deviceOrder = order;
}

void NetworkManagerState::addDevice(const QString& path)
{
    // A device can be named by both the DeviceAdded signal and the manager's list. The second
    // mention ends here, which reconcile() relies on.
    if (path.isEmpty() || path == kNone || m_devices.contains(path))
        return;
    LOG_T << "deviceAdded " << path;
    auto entry = std::make_shared<DeviceEntry>();
    entry->holder->setParent(this);
    entry->device.path = path;
    QObject* holder = entry->holder;
    entry->main = new SystemBusInterface(kService, path, kDeviceInterface, m_timeoutMs, holder);
    followProperties(
        path,
        [this, path](const QString& interface, const QVariantMap& changed) {
            // Counted for any interface of the device, since its general and specific reads share
            // one counter. applyDevice() then ignores the interfaces it does not know.
            if (const auto found = m_devices.value(path))
                ++found->changes;
            applyDevice(path, interface, changed);
        },
        holder);
    // The list of access points is read again.
    for (const char* signal : {"AccessPointAdded", "AccessPointRemoved"}) {
        // Followed for each device, because its type is not known yet. While the specific
        // interface is missing, readSpecific() does nothing.
        follow(
            path, kWirelessInterface, QString::fromLatin1(signal),
            [this, path](const QDBusMessage&) {
                if (const auto found = m_devices.value(path)) {
                    ++found->changes;
                    readSpecific(*found);
                }
            },
            holder);
    }
    // Inserted after the followers are in place and before the read is sent: answers find the
    // entry through this table, and a change during the read has to be noticed.
    m_devices.insert(path, entry);
    if (!m_deviceOrder.contains(path))
        m_deviceOrder << path;
    readDevice(*entry);
}

void NetworkManagerState::removeDevice(const QString& path)
{
    LOG_T << "deviceRemoved " << path;
    // Taken out of the table first, so listeners to the signals below no longer find the device,
    // while the shared pointer keeps the entry usable until the end of this method.
    const auto entry = m_devices.take(path);
    m_deviceOrder.removeAll(path);
    if (!entry)
        return;
    bool accessPoints = false;
    for (auto it = m_accessPoints.begin(); it != m_accessPoints.end();) {
        if ((*it)->devicePath == path) {
            it = m_accessPoints.erase(it);
            accessPoints = true;
        } else {
            ++it;
        }
    }
    // A device that was never announced goes without a signal, as no listener has heard of it.
    if (entry->announced) {
        if (accessPoints)
            emit accessPointsChanged(path);
        emit deviceRemoved(path);
    }
}

void NetworkManagerState::readDevice(DeviceEntry& entry)
{
    const QString path = entry.device.path;
    readEntry(
        entry.main,
        {QStringLiteral("DeviceType"), QStringLiteral("Interface"), QStringLiteral("State"), QStringLiteral("Managed")},
        entry, [this, path] { return m_devices.value(path); }, [this](DeviceEntry& found) { readDevice(found); },
        [this, path](DeviceEntry&, const QVariantMap& values) { applyDevice(path, kDeviceInterface, values); });
    // On the first read this and the next call find nothing to ask. applyDevice() starts them
    // itself once the type and the configuration path are known; here they serve later refreshes.
    readSpecific(entry);
    readIp4Config(entry);
}

void NetworkManagerState::readSpecific(DeviceEntry& entry)
{
    if (!entry.specific)
        return;
    const QString path = entry.device.path;
    readEntry(
        entry.specific, {QStringLiteral("HwAddress")}, entry,
        [this, path] {
            // A null result makes readEntry() drop the answer, so apply() can count on the
            // specific interface being there.
            auto found = m_devices.value(path);
            return found && found->specific ? found : nullptr;
        },
        [this](DeviceEntry& found) { readSpecific(found); },
        [this, path](DeviceEntry& found, const QVariantMap& values) {
            applyDevice(path, found.specificInterface, values);
        });
}

void NetworkManagerState::applyDevice(const QString& path, const QString& interface, const QVariantMap& values)
{
    const auto entry = m_devices.value(path);
    if (!entry)
        return;
    Device& device = entry->device;
    if (interface == QLatin1String(kDeviceInterface)) {
        if (values.contains(QStringLiteral("DeviceType")))
            device.type = values.value(QStringLiteral("DeviceType")).toUInt();
        if (values.contains(QStringLiteral("Interface")))
            device.interfaceName = values.value(QStringLiteral("Interface")).toString();
        if (values.contains(QStringLiteral("State")))
            device.state = values.value(QStringLiteral("State")).toUInt();
        if (values.contains(QStringLiteral("Managed")))
            device.managed = values.value(QStringLiteral("Managed")).toBool();
        if (values.contains(QStringLiteral("Ip4Address")))
            device.ip4Address = ip4FromNetworkOrder(values.value(QStringLiteral("Ip4Address")).toUInt());
        if (values.contains(QStringLiteral("AvailableConnections")))
            device.availableConnections = pathsOf(values.value(QStringLiteral("AvailableConnections")));
        if (values.contains(QStringLiteral("Ip4Config")))
            followIp4Config(*entry, pathOf(values.value(QStringLiteral("Ip4Config"))));
        // The kind's own interface, once the kind is known.
        if (!entry->specific && (device.type == Ethernet || device.type == Wifi)) {
            // The else case means Wi-Fi, since the condition above lets just two types through.
            // Other types get no specific interface and so keep an empty hardware address.
            entry->specificInterface = device.type == Ethernet ? kWired : QString::fromLatin1(kWirelessInterface);
            entry->specific =
                new SystemBusInterface(kService, path, entry->specificInterface, m_timeoutMs, entry->holder);
            readSpecific(*entry);
        }
    } else if (interface == entry->specificInterface) {
        // specificInterface is empty until the type is known, so earlier changes of the wireless
        // interface do not reach this branch; the read sent on creating the interface fetches
        // those values.
        if (values.contains(QStringLiteral("HwAddress")))
            device.hardwareAddress = values.value(QStringLiteral("HwAddress")).toString();
        if (interface == QLatin1String(kWirelessInterface)) {
            if (values.contains(QStringLiteral("ActiveAccessPoint"))) {
                // "/" and an empty path are brought to one form, so that going from one to the
                // other does not count as a change of access point.
                QString active = pathOf(values.value(QStringLiteral("ActiveAccessPoint")));
                if (active == kNone)
                    active.clear();
                if (active != device.activeAccessPoint) {
                    device.activeAccessPoint = active;
                    if (entry->announced)
                        emit activeAccessPointChanged(path);
                }
            }
            if (values.contains(QStringLiteral("AccessPoints"))) {
                // Stored before the reconcile, which takes the new list from the device itself.
                device.accessPoints = pathsOf(values.value(QStringLiteral("AccessPoints")));
                reconcileAccessPoints(*entry);
            }
        }
    } else {
        return;
    }
    if (!entry->announced) {
        // Changes told before its first read wait for it.
        if (interface != QLatin1String(kDeviceInterface) || !values.contains(QStringLiteral("DeviceType")))
            return;
        // Set before the signal, so a listener that calls device() from its slot already gets the
        // new device.
        entry->announced = true;
        emit deviceAdded(path);
        return;
    }
    // Sent for each set of values applied, without comparing them to the old ones, so listeners
    // must cope with a change that changes nothing they use.
    emit deviceChanged(path);
}

void NetworkManagerState::followIp4Config(DeviceEntry& entry, const QString& config)
{
    const QString path = entry.device.path;
    // The same path again keeps the object and its follower; changes inside the configuration
    // arrive through that follower.
    if (config == entry.ip4Path)
        return;
    // Dropping the object ends its follower and retires its holder, so an answer still on its way
    // for the old configuration is ignored by readIp4Config().
    entry.ip4.reset();
    entry.ip4Path.clear();
    if (config.isEmpty() || config == kNone) {
        entry.device.ip4 = {};
        return;
    }
    // The last configuration known stands until its replacement is read: a report made meanwhile
    // would otherwise miss the device.
    entry.ip4 = std::make_unique<Object>();
    entry.ip4->holder->setParent(this);
    entry.ip4Path = config;
    // Not stored in a member: readIp4Config() finds it as the holder's child of this type, so the
    // holder must have just this one.
    new SystemBusInterface(kService, config, kIp4Config, m_timeoutMs, entry.ip4->holder);
    // NetworkManager changes a configuration in place as well as replacing it.
    followProperties(
        config,
        [this, path](const QString& changedInterface, const QVariantMap&) {
            if (changedInterface != kIp4Config)
                return;
            if (const auto found = m_devices.value(path))
                readIp4Config(*found);
        },
        entry.ip4->holder);
    readIp4Config(entry);
}

void NetworkManagerState::readIp4Config(DeviceEntry& entry)
{
    if (!entry.ip4)
        return;
    const QString path = entry.device.path;
    const QPointer<QObject> holder = entry.ip4->holder;
    auto* properties = entry.ip4->holder->findChild<SystemBusInterface*>();
    if (!properties)
        return;
    properties->setTimeout(m_timeoutMs);
    properties->readLatest({}, [this, path, holder](const QVariantMap& values, const QString& error) {
        const auto found = m_devices.value(path);
        // Compared with the configuration's holder, not the device's: the device may be the same
        // while its configuration was replaced, and then this answer describes the old one.
        if (!found || !found->ip4 || found->ip4->holder != holder)
            return;
        if (!error.isEmpty()) {
            if (SystemBusInterface::isNoAnswer(error))
                onNoAnswer();
            return;
        }
        // Replaced as a whole, so an address that is gone does not linger. Before the device is
        // announced this happens silently, and deviceAdded then covers it.
        found->device.ip4 = ip4ConfigOf(values);
        if (found->announced)
            emit deviceChanged(path);
    });
}

// ---- access points

std::optional<NetworkManagerState::AccessPoint> NetworkManagerState::accessPoint(const QString& path) const
{
    return readOne(m_accessPoints, path, &AccessPointEntry::read, &AccessPointEntry::accessPoint);
}

void NetworkManagerState::reconcileAccessPoints(DeviceEntry& entry)
{
    const QString devicePath = entry.device.path;
    const QStringList& seen = entry.device.accessPoints;
    bool gone = false;
    for (auto it = m_accessPoints.begin(); it != m_accessPoints.end();) {
        if ((*it)->devicePath == devicePath && !seen.contains(it.key())) {
            // Only access points that had been read count, as the others were never visible
            // through accessPoint().
            gone = gone || (*it)->read;
            it = m_accessPoints.erase(it);
        } else {
            ++it;
        }
    }
    // One signal for all that are gone. New ones are reported later, each after its own first
    // read, because they have no name or strength yet.
    if (gone)
        emit accessPointsChanged(devicePath);
    for (const QString& path : seen) {
        if (m_accessPoints.contains(path))
            continue;
        const auto ap = addFollowed(m_accessPoints, path, kAccessPoint,
                                    [this, path](AccessPointEntry& found, const QVariantMap& changed) {
                                        // Values are stored even before the first read, but no
                                        // signal is sent then. The change has raised the counter,
                                        // so the read under way is repeated and makes the access
                                        // point visible.
                                        applyAccessPoint(path, changed);
                                        if (found.read)
                                            emit accessPointChanged(path, found.devicePath);
                                    });
        ap->accessPoint.path = path;
        ap->devicePath = devicePath;
        readAccessPoint(path);
    }
}

void NetworkManagerState::readAccessPoint(const QString& path)
{
    const auto entry = m_accessPoints.value(path);
    if (!entry)
        return;
    readEntry(
        entry->properties, {QStringLiteral("Ssid"), QStringLiteral("Strength")}, *entry,
        [this, path] { return m_accessPoints.value(path); }, [this, path](AccessPointEntry&) { readAccessPoint(path); },
        [this, path](AccessPointEntry& found, const QVariantMap& values) {
            // The first read makes the access point appear, which changes the device's list. A
            // later one, after a refresh, changes a single known access point.
            const bool first = !found.read;
            found.read = true;
            applyAccessPoint(path, values);
            if (first)
                emit accessPointsChanged(found.devicePath);
            else
                emit accessPointChanged(path, found.devicePath);
        });
}

void NetworkManagerState::applyAccessPoint(const QString& path, const QVariantMap& values)
{
    const auto entry = m_accessPoints.value(path);
    if (!entry)
        return;
    AccessPoint& ap = entry->accessPoint;
    // Kept as bytes, because an SSID has no fixed encoding and converting it to text could lose
    // information.
    if (values.contains(QStringLiteral("Ssid")))
        ap.ssid = values.value(QStringLiteral("Ssid")).toByteArray();
    if (values.contains(QStringLiteral("Strength")))
        ap.strength = int(values.value(QStringLiteral("Strength")).toUInt());
    if (values.contains(QStringLiteral("Flags")))
        ap.flags = values.value(QStringLiteral("Flags")).toUInt();
    if (values.contains(QStringLiteral("WpaFlags")))
        ap.wpaFlags = values.value(QStringLiteral("WpaFlags")).toUInt();
    if (values.contains(QStringLiteral("RsnFlags")))
        ap.rsnFlags = values.value(QStringLiteral("RsnFlags")).toUInt();
}

// ---- connection profiles

QList<NetworkManagerState::Connection> NetworkManagerState::connections() const
{
    return readInOrder(m_connectionOrder, m_connections, &ConnectionEntry::read, &ConnectionEntry::connection);
}

std::optional<NetworkManagerState::Connection> NetworkManagerState::connection(const QString& path) const
{
    return readOne(m_connections, path, &ConnectionEntry::read, &ConnectionEntry::connection);
}

void NetworkManagerState::reconcileConnections(const QStringList& paths)
{
    // Unlike the devices, profiles keep the order in which they were added: a path already known
    // stays in place and a new one goes to the end, whatever order the daemon lists them in.
    reconcile(
        m_connectionOrder, paths, [this](const QString& path) { removeConnection(path); },
        [this](const QString& path) { addConnection(path); });
}

void NetworkManagerState::addConnection(const QString& path)
{
    if (path.isEmpty() || path == kNone || m_connections.contains(path))
        return;
    LOG_T << "connectionAdded " << path;
    auto entry = std::make_shared<ConnectionEntry>();
    entry->holder->setParent(this);
    entry->connection.path = path;
    entry->settings = new SystemBusInterface(kService, path, kConnectionInterface, m_timeoutMs, entry->holder);
    follow(
        path, kConnectionInterface, QStringLiteral("Updated"),
        [this, path](const QDBusMessage&) { readConnection(path); }, entry->holder);
    // A removal can be reported here and by the settings' ConnectionRemoved. Whichever comes
    // second finds no entry, so connectionRemoved is sent once.
    follow(
        path, kConnectionInterface, QStringLiteral("Removed"),
        [this, path](const QDBusMessage&) { removeConnection(path); }, entry->holder);
    m_connections.insert(path, entry);
    m_connectionOrder << path;
    readConnection(path);
}

void NetworkManagerState::removeConnection(const QString& path)
{
    LOG_T << "connectionRemoved " << path;
    const auto entry = m_connections.take(path);
    m_connectionOrder.removeAll(path);
    if (!entry)
        return;
    if (entry->read)
        emit connectionRemoved(path);
}

void NetworkManagerState::readConnection(const QString& path)
{
    const auto entry = m_connections.value(path);
    if (!entry)
        return;
    const QPointer<QObject> holder = entry->holder;
    entry->settings->setTimeout(m_timeoutMs);
    // Settings come from a method call, not from properties, so readEntry() does not fit and the
    // holder is checked here. Changes are not counted either: "Updated" sends a further call
    // instead.
    entry->settings->call(QStringLiteral("GetSettings"), {}, [this, path, holder](const QDBusMessage& reply) {
        const auto found = m_connections.value(path);
        if (!found || found->holder != holder)
            return;
        // On failure the settings from the last good reply stay in place, and a profile that was
        // never read stays hidden. Only a missing answer leads to a retry.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            if (SystemBusInterface::isNoAnswer(reply.errorName()))
                onNoAnswer();
            return;
        }
        found->connection.settings = settingsOf(reply.arguments().first());
        const bool first = !found->read;
        found->read = true;
        if (first)
            emit connectionAdded(path);
        else
            emit connectionUpdated(path);
    });
}

// ---- active connections

QList<NetworkManagerState::ActiveConnection> NetworkManagerState::activeConnections() const
{
    return readInOrder(m_activeOrder, m_active, &ActiveEntry::read, &ActiveEntry::active);
}

void NetworkManagerState::reconcileActive(const QStringList& paths)
{
    bool changed = false;
    // Entries leave the table here but not the order list, which is replaced as a whole after the
    // loop; changing it inside would disturb the iteration.
    for (const QString& path : m_activeOrder) {
        if (paths.contains(path))
            continue;
        const auto entry = m_active.take(path);
        changed = changed || (entry && entry->read);
    }
    m_activeOrder = paths;
    for (const QString& path : paths) {
        if (m_active.contains(path))
            continue;
        // The path is set on the returned entry before the read is sent, so it is in place when
        // the entry becomes visible.
        addFollowed(m_active, path, kActive, [this, path](ActiveEntry&, const QVariantMap& values) {
            applyActive(path, values);
        })->active.path = path;
        readActive(path);
    }
    // Covers just the connections that went. A new one is reported by applyActive() after its
    // first read, and a mere change of order sends no signal.
    if (changed)
        emit activeConnectionsChanged();
}

void NetworkManagerState::readActive(const QString& path)
{
    const auto entry = m_active.value(path);
    if (!entry)
        return;
    readEntry(
        entry->properties, {QStringLiteral("Uuid"), QStringLiteral("Type")}, *entry,
        [this, path] { return m_active.value(path); }, [this, path](ActiveEntry&) { readActive(path); },
        [this, path](ActiveEntry& found, const QVariantMap& values) {
            // Has to be set before applyActive(), which sends its signal only for entries that
            // were read; the other way round the first read would go unannounced.
            found.read = true;
            applyActive(path, values);
        });
}

void NetworkManagerState::applyActive(const QString& path, const QVariantMap& values)
{
    const auto entry = m_active.value(path);
    if (!entry)
        return;
    ActiveConnection& active = entry->active;
    if (values.contains(QStringLiteral("Uuid")))
        active.uuid = values.value(QStringLiteral("Uuid")).toString();
    if (values.contains(QStringLiteral("Type")))
        active.type = values.value(QStringLiteral("Type")).toString();
    if (values.contains(QStringLiteral("Connection")))
        active.connection = pathOf(values.value(QStringLiteral("Connection")));
    if (values.contains(QStringLiteral("State")))
        active.state = values.value(QStringLiteral("State")).toUInt();
    if (entry->read)
        emit activeConnectionsChanged();
}

// ---- calls

void NetworkManagerState::call(const QString& path, const QString& interface, const QString& method,
                               const QVariantList& arguments, Answered done)
{
    // An interface made for this one call. As a child of the state it ends with it, so a call
    // still under way is not answered after that.
    auto* target = new SystemBusInterface(kService, path, interface, m_timeoutMs, this);
    target->call(method, arguments, [target, done](const QDBusMessage& reply) {
        // Deferred because this runs inside the interface's own callback, and the log line below
        // still asks it for its name.
        target->deleteLater();
        if (done)
            done(reply);
        else if (reply.type() == QDBusMessage::ErrorMessage)
            LOG_W << "call of " << target->interface() << " failed: " << reply.errorName() << " "
                  << reply.errorMessage();
    });
}

}  // namespace korvel::ecs
