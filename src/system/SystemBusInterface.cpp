#include "system/SystemBusInterface.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QPointer>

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

// A failure worth a warning of the interface: a bus that is away is told once by SystemBus.
bool worthTelling(const QString& error)
{
    return !error.isEmpty() && error != kDisconnected;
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
    : QObject(parent), m_service(service), m_path(path), m_interface(interface), m_timeoutMs(timeoutMs)
{
}

bool SystemBusInterface::isNoAnswer(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.Timeout");
}

bool SystemBusInterface::isAbsent(const QString& errorName)
{
    return errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           errorName == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

void SystemBusInterface::send(const QDBusMessage& message, Answered done)
{
    // Without a connection the pending call is already failed; its watcher still answers later.
    const QDBusConnection bus = SystemBus::connection();
    const QDBusPendingCall sent = bus.isConnected()
                                      ? bus.asyncCall(message, m_timeoutMs)
                                      : QDBusPendingCall::fromError(QDBusError(disconnectedReply(message)));
    auto* watcher = new QDBusPendingCallWatcher(sent, this);
    ++m_pending;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, done](QDBusPendingCallWatcher* finished) {
        --m_pending;
        const QDBusMessage reply = finished->reply();
        finished->deleteLater();
        if (done)
            done(reply);
    });
}

void SystemBusInterface::fail(const QString& what, const QString& text)
{
    // Once, not at every poll.
    if (!m_failing.contains(what))
        LOG_W << text;
    m_failing.insert(what);
}

void SystemBusInterface::readAll(const QStringList& expected, Read done)
{
    QDBusMessage get = QDBusMessage::createMethodCall(m_service, m_path, kProperties, QStringLiteral("GetAll"));
    get << m_interface;
    send(get, [this, expected, done](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            const QString error = reply.type() == QDBusMessage::ErrorMessage
                                      ? reply.errorName()
                                      : QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
            if (worthTelling(error))
                fail(QString(), QStringLiteral("cannot read %1 of %2: %3 %4")
                                    .arg(m_interface, m_path, error, reply.errorMessage()));
            if (done)
                done({}, error);
            return;
        }
        works(QString());
        const QVariantMap values = qdbus_cast<QVariantMap>(reply.arguments().first());
        for (const QString& name : expected) {
            if (values.contains(name))
                works(name);
            else
                fail(name, QStringLiteral("cannot read %1.%2 of %3: no such property").arg(m_interface, name, m_path));
        }
        if (done)
            done(values, QString());
    });
}

void SystemBusInterface::readLatest(const QStringList& expected, Read done)
{
    if (m_reading) {
        m_readAgain.emplace(expected, std::move(done));
        return;
    }
    m_reading = true;
    readAll(expected, [this, done](const QVariantMap& values, const QString& error) {
        const QPointer<SystemBusInterface> alive(this);
        m_reading = false;
        if (done)
            done(values, error);
        if (!alive || !m_readAgain)
            return;
        auto again = std::move(*m_readAgain);
        m_readAgain.reset();
        readLatest(again.first, std::move(again.second));
    });
}

void SystemBusInterface::write(const QString& name, const QVariant& value, Written done)
{
    QDBusMessage set = QDBusMessage::createMethodCall(m_service, m_path, kProperties, QStringLiteral("Set"));
    set << m_interface << name << QVariant::fromValue(QDBusVariant(value));
    send(set, [this, name, done](const QDBusMessage& reply) {
        const QString error = reply.type() != QDBusMessage::ReplyMessage ? reply.errorName() : QString();
        if (worthTelling(error)) {
            LOG_W << "cannot write " << m_interface << "." << name << " of " << m_path << ": " << error << " "
                  << reply.errorMessage();
        }
        if (done)
            done(error);
    });
}

void SystemBusInterface::call(const QString& method, const QVariantList& arguments, Answered done)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, m_interface, method);
    message.setArguments(arguments);
    send(message, [this, method, done](const QDBusMessage& reply) {
        if (done) {
            done(reply);
            return;
        }
        if (reply.type() != QDBusMessage::ReplyMessage && worthTelling(reply.errorName()))
            LOG_W << "call of " << m_interface << "." << method << " failed: " << reply.errorName() << " "
                  << reply.errorMessage();
    });
}

}  // namespace korvel::ecs
