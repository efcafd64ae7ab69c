#pragma once
// One signal of a system service, followed without ever waiting: the subscription is made on the
// thread "System bus", names no service (Qt would ask the bus for the service's owner with a call
// that waits) and is made again on each new connection; a signal is passed on only when it comes
// from the service's owner. Main thread; follows the application's bus (lookup::systemBus()).
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace korvel::ecs {

class SystemBus;

class SystemBusSignal : public QObject
{
    Q_OBJECT
public:
    using Received = std::function<void(const QDBusMessage& message)>;

    SystemBusSignal(const QString& service, const QString& path, const QString& interface, const QString& name,
                    Received received, QObject* parent);
    ~SystemBusSignal() override;

    const QString& service() const { return m_service; }
    // The signal as the bus delivered it, from whichever sender.
    void received(const QDBusMessage& message);

private:
    QString m_service;
    QString m_path;
    QString m_interface;
    QString m_name;
    Received m_received;
    QPointer<SystemBus> m_bus;
};

}  // namespace korvel::ecs
