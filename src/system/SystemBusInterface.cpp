#include "system/SystemBusInterface.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <mutex>

#include "core/Log.h"

namespace korvel::ecs {

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kDisconnected = QStringLiteral("org.freedesktop.DBus.Error.Disconnected");

struct SystemBusState
{
    std::mutex mutex;
    QString address;  // empty: the system bus
    QString name;  // of the connection in use; empty: Qt's system bus connection
    int made = 0;
    int retryMs = SystemBus::kRetryMs;
    bool reached = false;  // connected at some time
    bool away = false;  // lost since
    QElapsedTimer lastAttempt;

    QDBusConnection current()
    {
        if (!name.isEmpty())
            return QDBusConnection(name);
        return address.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection(QString());
    }
    // A connection of its own; the failed ones are let go at once.
    QDBusConnection attempt()
    {
        const QString fresh = QStringLiteral("ecs-system-bus-%1").arg(++made);
        QDBusConnection bus = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, fresh)
                                                : QDBusConnection::connectToBus(address, fresh);
        if (!bus.isConnected()) {
            QDBusConnection::disconnectFromBus(fresh);
            return bus;
        }
        if (!name.isEmpty())
            QDBusConnection::disconnectFromBus(name);
        name = fresh;
        return bus;
    }
    void reset()
    {
        if (!name.isEmpty())
            QDBusConnection::disconnectFromBus(name);
        name.clear();
        reached = away = false;
        lastAttempt.invalidate();
    }
};

SystemBusState& systemBusState()
{
    static SystemBusState state;
    return state;
}

QDBusMessage disconnectedReply(const QDBusMessage& call)
{
    return call.createErrorReply(kDisconnected, QStringLiteral("the system bus is away"));
}

}  // namespace

QDBusConnection SystemBus::connection()
{
    SystemBusState& state = systemBusState();
    std::lock_guard<std::mutex> lock(state.mutex);
    QDBusConnection bus = state.current();
    if (!bus.isConnected() && (!state.lastAttempt.isValid() || state.lastAttempt.elapsed() >= state.retryMs)) {
        state.lastAttempt.start();
        if (state.reached && !state.away)
            LOG_W << "the system bus is gone; its services are asked again once it is back";
        state.away = state.reached;
        // Qt's own connection never comes back: each attempt makes one anew.
        bus = state.attempt();
    }
    if (bus.isConnected()) {
        if (state.away)
            LOG_I << "the system bus is back";
        state.reached = true;
        state.away = false;
    }
    return bus;
}

void SystemBus::setAddress(const QString& address)
{
    SystemBusState& state = systemBusState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.reset();
    state.address = address;
}

void SystemBus::setRetryInterval(int ms)
{
    SystemBusState& state = systemBusState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.reset();
    state.retryMs = ms;
}

SystemBusInterface::SystemBusInterface(const QString& service, const QString& path, const QString& interface,
                                       int timeoutMs, QObject* parent)
    : QDBusAbstractInterface(service, path, interface.toUtf8().constData(), QDBusConnection::systemBus(), parent)
{
    setTimeout(timeoutMs);
}

bool SystemBusInterface::isNoAnswer(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

QVariant SystemBusInterface::read(const QString& name, QString* error)
{
    QDBusMessage get = QDBusMessage::createMethodCall(service(), path(), kProperties, "Get");
    get << interface() << name;
    const QDBusConnection bus = SystemBus::connection();
    if (!bus.isConnected()) {
        if (error)
            *error = kDisconnected;
        return {};
    }
    const QDBusMessage reply = bus.call(get, QDBus::Block, timeout());
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        m_failing.remove(name);
        return reply.arguments().first().value<QDBusVariant>().variant();
    }
    if (error)
        *error = reply.errorName();
    // Once, not at every poll.
    if (!m_failing.contains(name))
        LOG_W << "cannot read " << interface() << "." << name << " of " << path() << ": " << reply.errorName() << " "
              << reply.errorMessage();
    m_failing.insert(name);
    return {};
}

bool SystemBusInterface::write(const QString& name, const QVariant& value)
{
    QDBusMessage set = QDBusMessage::createMethodCall(service(), path(), kProperties, "Set");
    set << interface() << name << QVariant::fromValue(QDBusVariant(value));
    const QDBusConnection bus = SystemBus::connection();
    const QDBusMessage reply = bus.isConnected() ? bus.call(set, QDBus::Block, timeout()) : disconnectedReply(set);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    LOG_W << "cannot write " << interface() << "." << name << " of " << path() << ": " << reply.errorName() << " "
          << reply.errorMessage();
    return false;
}

bool SystemBusInterface::invoke(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service(), path(), interface(), method);
    call.setArguments(arguments);
    const QDBusConnection bus = SystemBus::connection();
    const QDBusMessage reply = bus.isConnected() ? bus.call(call, QDBus::Block, timeout()) : disconnectedReply(call);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    LOG_W << "call of " << interface() << "." << method << " failed: " << reply.errorName() << " "
          << reply.errorMessage();
    return false;
}

}  // namespace korvel::ecs
