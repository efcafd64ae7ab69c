#include "system/power/UPowerDevice.h"

#include <QDBusConnection>
#include <QDebug>

#include "core/Log.h"
#include "system/power/UPower.h"

using korvel::ecs::SystemBusInterface;

UPowerDevice::UPowerDevice(const QDBusObjectPath& path, QObject* parent, int callTimeoutMs)
    : QObject(parent), m_path(path)
{
    if (!QDBusConnection::systemBus().isConnected()) {
        LOG_W << "System DBus not connected";
        return;
    }
    m_interface = new korvel::ecs::SystemBusInterface(UPower::kService, path.path(), UPower::kDeviceInterface,
                                                      callTimeoutMs, this);
    if (!m_interface->isValid()) {
        LOG_W << "Invalid DBus device interface " << path.path();
        return;
    }
    m_type = m_interface->read("Type").toUInt();
    update();
}

void UPowerDevice::update()
{
    if (!m_interface)
        return;
    // A value that cannot be read keeps the last one (0 until one was read). A service that
    // does not answer costs one bounded call, not one per value.
    auto read = [this](const char* name, auto& into, auto convert) {
        QString error;
        const QVariant value = m_interface->read(QString::fromLatin1(name), &error);
        if (value.isValid())
            into = convert(value);
        return !SystemBusInterface::isNoAnswer(error);
    };
    read("Percentage", m_percentage, [](const QVariant& v) { return v.toInt(); }) &&
        read("TimeToEmpty", m_timeToEmpty, [](const QVariant& v) { return v.toULongLong(); }) &&
        read("TimeToFull", m_timeToFull, [](const QVariant& v) { return v.toULongLong(); }) &&
        read("State", m_state, [](const QVariant& v) { return v.toUInt(); });
}

QDebug operator<<(QDebug debug, const UPowerDevice* device)
{
    QDebugStateSaver saver(debug);
    if (!device)
        return debug << "UPowerDevice(null)";
    return debug.nospace() << "UPowerDevice(" << device->objectPath().path() << ", type " << device->type() << ")";
}
