#pragma once
// A system service coming onto the bus (or another process taking its name over) and leaving it,
// as the bus tells the owner of its name (SystemBus::owner). Found there when this is made, it is
// told as registered (later, never in the constructor); not there, it is not available until its
// name appears (nothing is read of a service that has not started yet). On a new connection (the
// bus back) its presence is asked again: told as registered when it is there, as unregistered
// when it was and is not. A bus lost takes it along: told as unregistered. Main thread; follows
// the application's bus (lookup::systemBus()).
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace korvel::ecs {

class SystemBus;

class SystemBusService : public QObject
{
    Q_OBJECT
public:
    SystemBusService(const QString& service, QObject* parent);

    // `told` whether `service` is on the bus, as registered and unregistered are, for as long as
    // `owner` lives.
    static void follow(const QString& service, QObject* owner, std::function<void(bool present)> told);

    // The service is on the bus, as the bus last told.
    bool isPresent() const { return m_present; }

signals:
    void registered();
    void unregistered();

private:
    void told(const QString& owner);

    QString m_service;
    QPointer<SystemBus> m_bus;
    bool m_present = false;
};

}  // namespace korvel::ecs
