/*
 * Tracks a power service on the system bus and keeps the devices it reports. Start-up is a chain
 * of asynchronous steps: the service is seen on the bus, its first properties are read, its
 * devices are enumerated, and the object becomes available once the queued devices have been
 * announced. A device waits in m_waiting until its own read is done, then moves to m_devices with
 * deviceAdded. Each start or teardown raises m_generation, and replies to this class's own reads
 * that carry an older number are dropped. Losing the service tears everything down, and its return
 * starts the chain again.
 */
#include "system/power/UPower.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <algorithm>

#include "core/Log.h"
#include "core/Lookup.h"
#include "system/SystemBus.h"
#include "system/SystemBusSignal.h"

using korvel::ecs::SystemBusInterface;

bool UPower::busConnected()
{
    korvel::ecs::SystemBus* bus = korvel::ecs::lookup::systemBus();
    return bus && bus->isConnected();
}

UPower::UPower(QObject* parent) : QObject(parent)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &UPower::init);
    registerTypes();
    // Followed whether or not the bus is there yet: the service is read once it is found on it,
    // after each return of the bus too.
    m_watcher = new korvel::ecs::SystemBusService(kService, this);
    connect(m_watcher, &korvel::ecs::SystemBusService::registered, this, &UPower::onServiceRegistered);
    connect(m_watcher, &korvel::ecs::SystemBusService::unregistered, this, &UPower::onServiceUnregistered);
    // They hold across the service's restarts.
    const auto devicePath = [](const QDBusMessage& m) { return m.arguments().value(0).value<QDBusObjectPath>(); };
    // Neither signal object is stored: as children of this object they live exactly as long as it
    // does, so the captured pointer stays valid.
    new korvel::ecs::SystemBusSignal(
        kService, kPath, kInterface, QStringLiteral("DeviceAdded"),
        [this, devicePath](const QDBusMessage& m) { onDeviceAdded(devicePath(m)); }, this);
    new korvel::ecs::SystemBusSignal(
        kService, kPath, kInterface, QStringLiteral("DeviceRemoved"),
        [this, devicePath](const QDBusMessage& m) { onDeviceRemoved(devicePath(m)); }, this);
}

// Sums the reads still unanswered on the current interface and on both device lists. A device is
// in one list at a time, so none is counted twice; an interface already dropped no longer counts.
int UPower::pendingReads() const
{
    int pending = m_interface ? m_interface->pending() : 0;
    for (const UPowerDevice* device : m_devices)
        pending += device->pendingReads();
    for (const UPowerDevice* device : m_waiting)
        pending += device->pendingReads();
    return pending;
}

void UPower::start()
{
    // While a retry waits both flags are false, so a start then goes straight to init(), which
    // cancels the timer.
    if (m_available || m_initializing) {
        LOG_T << "UPower already running.";
        return;
    }
    LOG_T << "Starting the upower.";
    // A service not on the bus (yet) is read once it comes (onServiceRegistered).
    if (m_watcher && !m_watcher->isPresent()) {
        LOG_T << "UPower not on the bus yet.";
        return;
    }
    init();
}

void UPower::stop()
{
    LOG_T << "Stop the upower.";
    // deinit() leaves the timer alone, so it is stopped here first; otherwise it would fire later
    // and bring the service up again after the stop. When only a retry was waiting, this is all
    // there is to undo.
    m_retry.stop();
    if (m_available || m_initializing)
        deinit();
    else
        LOG_T << "UPower already stopped.";
}

void UPower::onServiceRegistered()
{
    LOG_T << "DBus service registered and available.";
    // A registration while initialised, or while a retry waits, would initialise twice.
    if (m_available)
        return;
    init();
}

void UPower::onServiceUnregistered()
{
    // A bus lost takes the service along: that loss is told once, by the bus.
    if (busConnected())
        LOG_W << "DBus service unregistered.";
    m_retry.stop();
    deinit();
}

void UPower::dropInterface()
{
    // Later: its answer may be running.
    if (m_interface)
        m_interface->deleteLater();
    m_interface = nullptr;
}

void UPower::init()
{
    m_retry.stop();
    LOG_T << "UPower Initializing";
    // The module's own connection, which comes back with the bus.
    if (!busConnected()) {
        LOG_W << "System DBus not connected. UPower not available.";
        m_available = false;
        return;
    }
    // The lambdas capture this number. If init() makes it 5 and a stop makes it 6 before the
    // answer comes, the answer compares 5 with 6 and returns without touching the new state.
    const int generation = ++m_generation;
    dropInterface();
    m_interface = new SystemBusInterface(kService, kPath, kInterface, m_callTimeoutMs, this);
    m_initializing = true;
    m_enumerated = false;
    LOG_T << "DBus interface created successfully";
    LOG_T << "Reading initial properties...";
    m_interface->readAll({"DaemonVersion", "LidIsPresent"},
                         [this, generation](const QVariantMap& values, const QString& error) {
                             if (generation != m_generation)
                                 return;
                             // An absent service is not polled: no retry is started, and the next
                             // registration or start() calls init() again.
                             if (SystemBusInterface::isAbsent(error)) {
                                 LOG_W << "Invalid DBus upower interface. UPower not available.";
                                 dropInterface();
                                 m_available = false;
                                 m_initializing = false;
                                 return;
                             }
                             m_version = values.value("DaemonVersion").toString();
                             m_lidPresent = values.value("LidIsPresent").toBool();
                             // The version doubles as the test for a usable answer: any other
                             // error that leaves it out also lands here and is tried again after
                             // kRetryMs.
                             if (m_version.isEmpty()) {
                                 LOG_W << "Could not read initial properties. The UPower might not be initialized yet. "
                                          "Reinitializing in 2 seconds...";
                                 dropInterface();
                                 m_available = false;
                                 m_initializing = false;
                                 m_retry.start();
                                 return;
                             }
                             // The captured number is handed on, not read anew, so both requests
                             // belong to the same start.
                             loadDevices(generation);
                         });
}

void UPower::loadDevices(int generation)
{
    LOG_T << "Get available devices";
    m_interface->call("EnumerateDevices", {}, [this, generation](const QDBusMessage& reply) {
        if (generation != m_generation)
            return;
        // A failed enumeration is only logged: start-up still completes, with whatever devices the
        // signals have brought.
        if (reply.type() == QDBusMessage::ErrorMessage) {
            LOG_W << reply.errorName() << reply.errorMessage();
        } else if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const auto paths = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().first());
            for (const QDBusObjectPath& path : paths)
                onDeviceAdded(path);
        }
        // Available once the devices listed are announced.
        m_enumerated = true;
        announceReady();
    });
}

void UPower::announceReady()
{
    // Only the head of the queue is tested, which keeps the order of arrival. With A and B waiting
    // and B ready first, nothing happens; when A becomes ready, A and then B are announced in one
    // pass.
    while (!m_waiting.isEmpty() && m_waiting.first()->isReady()) {
        UPowerDevice* device = m_waiting.takeFirst();
        m_devices.insert(device->objectPath().path(), device);
        LOG_T << "power device added: " << device->objectPath().path();
        emit deviceAdded(device);
    }
    // m_enumerated keeps a device signalled before the list arrives from ending the start-up
    // early. m_initializing is tested after the signals above, so a receiver that stops this
    // object meanwhile is not overruled.
    if (m_initializing && m_enumerated && m_waiting.isEmpty()) {
        m_initializing = false;
        m_available = true;
        m_answering = true;
        LOG_T << "UPower initialized successfully.";
    }
}

void UPower::onDeviceAdded(const QDBusObjectPath& deviceObjectPath)
{
    const QString path = deviceObjectPath.path();
    // The same device can come both by signal and in the enumerated list; whichever is second is
    // dropped here, whether the first is still waiting or already announced.
    const bool waiting = std::any_of(m_waiting.begin(), m_waiting.end(),
                                     [&](UPowerDevice* d) { return d->objectPath().path() == path; });
    if (m_devices.contains(path) || waiting) {
        LOG_W << "Device already added: " << path;
        return;
    }
    // Announced once its type is read, in the order the devices came.
    auto* device = new UPowerDevice(deviceObjectPath, this, m_callTimeoutMs);
    m_waiting.append(device);
    // The connection outlasts the announcement. Later updates of the device call announceReady()
    // again, which finds nothing new to do unless another device has become ready.
    connect(device, &UPowerDevice::updated, this, &UPower::announceReady);
}

void UPower::onDeviceRemoved(const QDBusObjectPath& deviceObjectPath)
{
    for (int i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting[i]->objectPath() == deviceObjectPath) {
            // Never announced: nobody holds it.
            m_waiting.takeAt(i)->deleteLater();
            // The removed device may have been the unready head holding back others, or the last
            // one start-up was waiting for.
            announceReady();
            return;
        }
    }
    UPowerDevice* device = m_devices.take(deviceObjectPath.path());
    if (!device) {
        LOG_W << "Unknown device removed: " << deviceObjectPath.path();
        return;
    }
    LOG_T << "power device removed: " << deviceObjectPath.path();
    emit deviceRemoved(device);
    // Receivers may still hold it while the signal runs; a restart would otherwise leak them all.
    device->deleteLater();
}

void UPower::deinit()
{
    // Comes first, so that no reply still under way can refill what is cleared below.
    ++m_generation;
    for (UPowerDevice* device : m_waiting)
        device->deleteLater();
    m_waiting.clear();
    // A copy of the keys, because onDeviceRemoved() takes each entry out of m_devices during the
    // loop. Going through it also gives receivers a deviceRemoved for every device they were told
    // about.
    const QStringList paths = m_devices.keys();
    for (const QString& path : paths)
        onDeviceRemoved(QDBusObjectPath(path));
    m_version.clear();
    m_available = false;
    m_answering = true;
    m_initializing = false;
    m_enumerated = false;
    LOG_T << "UPower deinitialized";
}

// Returns the state known before this request is answered; fresh values come with updated(), which
// is also emitted when the read fails.
bool UPower::update()
{
    if (!m_available || !m_interface)
        return available();
    // One request at a time: a service that hangs is not asked again before it answers.
    if (m_interface->pending() > 0)
        return available();
    const int generation = m_generation;
    m_interface->readAll({"OnBattery", "LidIsClosed"},
                         [this, generation](const QVariantMap& values, const QString& error) {
                             if (generation != m_generation)
                                 return;
                             if (error.isEmpty()) {
                                 // A property missing from the answer keeps its previous value
                                 // instead of turning false.
                                 if (values.contains("OnBattery"))
                                     m_onBattery = values.value("OnBattery").toBool();
                                 if (values.contains("LidIsClosed"))
                                     m_lidClosed = values.value("LidIsClosed").toBool();
                                 m_answering = true;
                             } else if (SystemBusInterface::isNoAnswer(error)) {
                                 // Not available until it answers again; the values stay.
                                 m_answering = false;
                             }
                             emit updated();
                         });
    return available();
}
