#include "system/power/UPower.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDebug>

#include "core/Log.h"

using korvel::ecs::SystemBusInterface;

UPower::UPower(QObject* parent) : QObject(parent)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &UPower::init);
    if (!QDBusConnection::systemBus().isConnected()) {
        LOG_W << "System DBus not connected. UPower not available.";
        return;
    }
    registerTypes();
    m_watcher = new QDBusServiceWatcher(
        kService, QDBusConnection::systemBus(),
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &UPower::onServiceRegistered);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &UPower::onServiceUnregistered);
}

void UPower::start()
{
    if (m_available) {
        LOG_T << "UPower already running.";
        return;
    }
    LOG_T << "Starting the upower.";
    init();
}

void UPower::stop()
{
    LOG_T << "Stop the upower.";
    m_retry.stop();
    if (m_available)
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
    LOG_W << "DBus service unregistered.";
    m_retry.stop();
    deinit();
}

void UPower::dropInterface()
{
    delete m_interface;
    m_interface = nullptr;
}

void UPower::init()
{
    m_retry.stop();
    LOG_T << "UPower Initializing";
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        LOG_W << "System DBus not connected. UPower not available.";
        m_available = false;
        return;
    }
    dropInterface();
    m_interface = new SystemBusInterface(kService, kPath, kInterface, m_callTimeoutMs, this);
    if (!m_interface->isValid()) {
        LOG_W << "Invalid DBus upower interface. UPower not available.";
        dropInterface();
        m_available = false;
        return;
    }
    LOG_T << "DBus interface created successfully";
    LOG_T << "Reading initial properties...";
    m_version = m_interface->read("DaemonVersion").toString();
    m_lidPresent = m_interface->read("LidIsPresent").toBool();
    if (m_version.isEmpty()) {
        LOG_W << "Could not read initial properties. The UPower might not be initialized yet. "
                 "Reinitializing in 2 seconds...";
        dropInterface();
        m_available = false;
        m_retry.start();
        return;
    }
    if (!m_subscribed) {
        // Qt keeps these across the service's restarts; one subscription is enough.
        m_subscribed =
            bus.connect(kService, kPath, kInterface, "DeviceAdded", this, SLOT(onDeviceAdded(QDBusObjectPath))) &&
            bus.connect(kService, kPath, kInterface, "DeviceRemoved", this, SLOT(onDeviceRemoved(QDBusObjectPath)));
    }
    loadDevices();
    m_available = true;
    LOG_T << "UPower initialized successfully.";
}

void UPower::loadDevices()
{
    LOG_T << "Get available devices";
    const QDBusMessage reply = m_interface->callWithArgumentList(QDBus::Block, "EnumerateDevices", {});
    if (reply.type() == QDBusMessage::ErrorMessage) {
        LOG_W << reply.errorName() << reply.errorMessage();
        return;
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    const auto paths = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().first());
    for (const QDBusObjectPath& path : paths)
        onDeviceAdded(path);
}

void UPower::onDeviceAdded(const QDBusObjectPath& deviceObjectPath)
{
    if (m_devices.contains(deviceObjectPath.path())) {
        LOG_W << "Device already added: " << deviceObjectPath.path();
        return;
    }
    auto* device = new UPowerDevice(deviceObjectPath, this, m_callTimeoutMs);
    m_devices.insert(deviceObjectPath.path(), device);
    qDebug() << "[+]" << device;
    emit deviceAdded(device);
}

void UPower::onDeviceRemoved(const QDBusObjectPath& deviceObjectPath)
{
    UPowerDevice* device = m_devices.take(deviceObjectPath.path());
    if (!device) {
        LOG_W << "Unknown device removed: " << deviceObjectPath.path();
        return;
    }
    qDebug() << "[-]" << device;
    emit deviceRemoved(device);
    // Receivers may still hold it while the signal runs; a restart would otherwise leak them all.
    device->deleteLater();
}

void UPower::deinit()
{
    const QStringList paths = m_devices.keys();
    for (const QString& path : paths)
        onDeviceRemoved(QDBusObjectPath(path));
    m_version.clear();
    m_available = false;
    LOG_T << "UPower deinitialized";
}

bool UPower::update()
{
    if (!m_available || !m_interface)
        return m_available;
    // A service that does not answer costs one bounded call, not one per value.
    QString error;
    const QVariant onBattery = m_interface->read("OnBattery", &error);
    if (onBattery.isValid())
        m_onBattery = onBattery.toBool();
    else if (SystemBusInterface::isNoAnswer(error))
        return m_available;
    const QVariant lidClosed = m_interface->read("LidIsClosed");
    if (lidClosed.isValid())
        m_lidClosed = lidClosed.toBool();
    return m_available;
}
