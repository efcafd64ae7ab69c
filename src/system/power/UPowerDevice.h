#pragma once
// One power device of the UPower service: its type, read once, and on request its charge,
// times to empty and to full, and state. Main thread. Reads are answered later (`updated`);
// a value that cannot be read keeps the last one read (0 before).
#include <QDBusObjectPath>
#include <QObject>

#include "system/SystemBusInterface.h"

class UPowerDevice : public QObject
{
    Q_OBJECT
public:
    // The numbers of the service's Type and State properties.
    enum Type {
        TypeUnknown = 0,
        TypeLinePower = 1,
        TypeBattery = 2,
        TypeUps = 3,
        TypeMonitor = 4,
        TypeMouse = 5,
        TypeKeyboard = 6,
        TypePda = 7,
        TypePhone = 8,
    };
    Q_ENUM(Type)
    enum State {
        StateUnknown = 0,
        StateCharging = 1,
        StateDischarging = 2,
        StateEmpty = 3,
        StateFullyCharged = 4,
        StatePendingCharge = 5,
        StatePendingDischarge = 6,
    };
    Q_ENUM(State)

    // Asks for the type and the values at once.
    UPowerDevice(const QDBusObjectPath& path, QObject* parent,
                 int callTimeoutMs = korvel::ecs::SystemBusInterface::kDefaultTimeoutMs);

    // Asks for Percentage, TimeToEmpty, TimeToFull and State again (one request at a time).
    void update();
    // The first read has been answered (or failed): the type is known.
    bool isReady() const { return m_ready; }
    int pendingReads() const { return m_interface ? m_interface->pending() : 0; }

    QDBusObjectPath objectPath() const { return m_path; }
    uint type() const { return m_type; }
    uint state() const { return m_state; }
    int percentage() const { return m_percentage; }
    // Seconds.
    quint64 timeToEmpty() const { return m_timeToEmpty; }
    quint64 timeToFull() const { return m_timeToFull; }

signals:
    // A read was answered, or failed.
    void updated();

private:
    void read(bool withType);

    const QDBusObjectPath m_path;
    korvel::ecs::SystemBusInterface* m_interface = nullptr;
    bool m_ready = false;
    int m_percentage = 0;
    quint64 m_timeToEmpty = 0;
    quint64 m_timeToFull = 0;
    uint m_state = StateUnknown;
    uint m_type = TypeUnknown;
};

QDebug operator<<(QDebug debug, const UPowerDevice* device);
