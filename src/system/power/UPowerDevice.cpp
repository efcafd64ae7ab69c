/*
 * Reads one power device's properties over the system bus and holds the last values that came. The
 * constructor sends a first request that includes the type; `update` later asks for the changing
 * values alone. Both go through `read`, whose callback stores what arrived and emits `updated`,
 * after a failure too.
 */
#include "system/power/UPowerDevice.h"

#include <QDebug>

#include "core/Log.h"
#include "system/power/UPower.h"

using korvel::ecs::SystemBusInterface;

UPowerDevice::UPowerDevice(const QDBusObjectPath& path, QObject* parent, int callTimeoutMs)
    : QObject(parent), m_path(path)
{
    // Without a bus there is no interface and no answer to wait for, so the device is ready at
    // once with its default values, and `updated` never follows.
    if (!UPower::busConnected()) {
        LOG_W << "System DBus not connected";
        m_ready = true;
        return;
    }
    m_interface = new SystemBusInterface(UPower::kService, path.path(), UPower::kDeviceInterface, callTimeoutMs, this);
    read(true);
}

void UPowerDevice::update()
{
    // A request made while another is pending is dropped, not queued.
    if (!m_interface || m_interface->pending() > 0)
        return;
    read(false);
}

void UPowerDevice::read(bool withType)
{
    QStringList expected{"Percentage", "TimeToEmpty", "TimeToFull", "State"};
    if (withType)
        expected.prepend("Type");
    m_interface->readAll(expected, [this, withType](const QVariantMap& values, const QString& error) {
        if (!error.isEmpty() && withType)
            LOG_W << "Invalid DBus device interface " << m_path.path();
        // A value missing from the answer keeps the last one.
        const auto take = [&values](const char* name, auto& into, auto convert) {
            const auto found = values.constFind(QString::fromLatin1(name));
            if (found != values.constEnd())
                into = convert(found.value());
        };
        if (withType)
            take("Type", m_type, [](const QVariant& v) { return v.toUInt(); });
        take("Percentage", m_percentage, [](const QVariant& v) { return v.toInt(); });
        take("TimeToEmpty", m_timeToEmpty, [](const QVariant& v) { return v.toULongLong(); });
        take("TimeToFull", m_timeToFull, [](const QVariant& v) { return v.toULongLong(); });
        take("State", m_state, [](const QVariant& v) { return v.toUInt(); });
        // Set before the signal, so that a slot of `updated` already finds `isReady` true.
        m_ready = true;
        emit updated();
    });
}

QDebug operator<<(QDebug debug, const UPowerDevice* device)
{
    // Restores the caller's spacing, which `nospace` changes below.
    QDebugStateSaver saver(debug);
    if (!device)
        return debug << "UPowerDevice(null)";
    return debug.nospace() << "UPowerDevice(" << device->objectPath().path() << ", type " << device->type() << ")";
}
