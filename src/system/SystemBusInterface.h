#pragma once
// One interface of an object of a system service on the system bus. No introspection is made,
// and every blocking call waits at most the timeout: a service that hangs must not freeze the
// console for D-Bus's default 25 s at each poll. Valid while the service has an owner on the bus.
#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QSet>
#include <QVariant>

namespace korvel::ecs {

// The module's connection to the system bus for its calls. Qt's own connection stays dead once
// the bus daemon has gone; this one says so once and, while the bus is away, connects anew when a
// call needs it, at most once per retry interval, so that the services are reached again when the
// bus is back. No call is made on a connection that is known to be gone.
class SystemBus
{
public:
    static constexpr int kRetryMs = 5000;
    // The connection to call on now; a disconnected one while the bus is away.
    static QDBusConnection connection();
    // For tests: a bus of their own instead of the system bus (empty: the system bus) and the
    // pause between attempts. Both start afresh.
    static void setAddress(const QString& address);
    static void setRetryInterval(int ms);
};

class SystemBusInterface : public QDBusAbstractInterface
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 2000;

    SystemBusInterface(const QString& service, const QString& path, const QString& interface, int timeoutMs,
                       QObject* parent);

    // A property of the interface: invalid when the read failed (the error's name in `error`).
    // A property's first failure, and its first after a success, is logged as a warning. The
    // calls go over `SystemBus::connection()`, and fail at once while the bus is away.
    QVariant read(const QString& name, QString* error = nullptr);
    // The error of a call that got no answer in time (the service hangs), not a refusal.
    static bool isNoAnswer(const QString& errorName);
    bool write(const QString& name, const QVariant& value);
    // A method whose answer is not looked at; false when the call failed.
    bool invoke(const QString& method, const QVariantList& arguments = {});

private:
    QSet<QString> m_failing;
};

}  // namespace korvel::ecs
