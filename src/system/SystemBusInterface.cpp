#include "system/SystemBusInterface.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QHash>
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
    int generation = 0;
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
        replaced();
        return bus;
    }
    void reset()
    {
        if (!name.isEmpty())
            QDBusConnection::disconnectFromBus(name);
        name.clear();
        reached = away = false;
        lastAttempt.invalidate();
        replaced();
    }
    // Subscriptions follow the new connection on the main thread.
    void replaced()
    {
        ++generation;
        QMetaObject::invokeMethod(SystemBus::notifier(), &SystemBusNotifier::connected, Qt::QueuedConnection);
    }
};

SystemBusState& systemBusState()
{
    static SystemBusState state;
    return state;
}

// Who owns each service followed, as the bus tells it. Main thread only.
struct ServiceOwner
{
    QString name;
    bool known = false;
    int generation = -1;
    QPointer<QDBusServiceWatcher> watcher;
};

QHash<QString, ServiceOwner>& serviceOwners()
{
    static QHash<QString, ServiceOwner> owners;
    return owners;
}

// Follows the owner of `service` on the connection in use: its changes, and its present owner
// asked once without waiting.
void followOwner(const QString& service, ServiceOwner& owner)
{
    delete owner.watcher;
    owner = ServiceOwner{};
    const QDBusConnection bus = SystemBus::connection();
    owner.generation = SystemBus::generation();
    if (!bus.isConnected())
        return;
    const int generation = owner.generation;
    owner.watcher = new QDBusServiceWatcher(service, bus, QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(owner.watcher, &QDBusServiceWatcher::serviceOwnerChanged, owner.watcher,
                     [service, generation](const QString&, const QString&, const QString& now) {
                         ServiceOwner& followed = serviceOwners()[service];
                         if (followed.generation != generation)
                             return;
                         followed.name = now;
                         followed.known = true;
                         emit SystemBus::notifier()->ownerChanged(service, now);
                     });
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << service;
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(ask), owner.watcher);
    QObject::connect(answer, &QDBusPendingCallWatcher::finished, answer,
                     [service, generation](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusMessage reply = finished->reply();
                         ServiceOwner& followed = serviceOwners()[service];
                         // A change told meanwhile is newer than this answer.
                         if (followed.generation != generation || followed.known)
                             return;
                         if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                             followed.name = reply.arguments().first().toString();
                         else if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
                             followed.name.clear();
                         else
                             return;
                         followed.known = true;
                         emit SystemBus::notifier()->ownerKnown(service, followed.name);
                     });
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

int SystemBus::generation()
{
    SystemBusState& state = systemBusState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.generation;
}

SystemBusNotifier* SystemBus::notifier()
{
    static SystemBusNotifier* const notifier = [] {
        auto* made = new SystemBusNotifier;
        if (QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        // The owners followed are followed on the new connection too.
        QObject::connect(made, &SystemBusNotifier::connected, made, [] {
            for (auto it = serviceOwners().begin(); it != serviceOwners().end(); ++it) {
                if (it->generation != SystemBus::generation())
                    followOwner(it.key(), *it);
            }
        });
        return made;
    }();
    return notifier;
}

QString SystemBus::owner(const QString& service, bool* known)
{
    ServiceOwner& owner = serviceOwners()[service];
    if (owner.generation != generation())
        followOwner(service, owner);
    if (known)
        *known = owner.known;
    return owner.name;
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

SystemBusService::SystemBusService(const QString& service, QObject* parent) : QObject(parent), m_service(service)
{
    connect(SystemBus::notifier(), &SystemBusNotifier::connected, this, [this] {
        if (m_generation == SystemBus::generation())
            return;
        watch();
        // The services came back with the bus, or did not: told as a change.
        ask(true);
    });
    watch();
    ask(false);
}

void SystemBusService::ask(bool always)
{
    const QDBusConnection bus = SystemBus::connection();
    if (!bus.isConnected())
        return;
    QDBusMessage question =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    question << m_service;
    const int generation = m_generation;
    const int changes = m_changes;
    auto* answer = new QDBusPendingCallWatcher(bus.asyncCall(question), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, generation, changes, always](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusMessage reply = done->reply();
                if (generation != m_generation || changes != m_changes)
                    return;
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    told(reply.arguments().first().toString());
                else if (always && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
                    told(QString());
            });
}

void SystemBusService::watch()
{
    delete m_watcher;
    m_watcher = nullptr;
    const QDBusConnection bus = SystemBus::connection();
    m_generation = SystemBus::generation();
    if (!bus.isConnected())
        return;
    m_watcher = new QDBusServiceWatcher(m_service, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                ++m_changes;
                told(owner);
            });
}

void SystemBusService::told(const QString& owner)
{
    m_present = !owner.isEmpty();
    if (m_present)
        emit registered();
    else
        emit unregistered();
}

SystemBusSignal::SystemBusSignal(const QString& service, const QString& path, const QString& interface,
                                 const QString& name, Received received, QObject* parent)
    : QObject(parent), m_service(service), m_path(path), m_interface(interface), m_name(name),
      m_received(std::move(received))
{
    connect(SystemBus::notifier(), &SystemBusNotifier::connected, this, [this] {
        if (m_generation != SystemBus::generation()) {
            unsubscribe();
            subscribe();
        }
    });
    subscribe();
}

SystemBusSignal::~SystemBusSignal()
{
    unsubscribe();
}

void SystemBusSignal::subscribe()
{
    const QDBusConnection bus = SystemBus::connection();
    const int generation = SystemBus::generation();
    // Without a bus it is made once the bus is back.
    if (!bus.isConnected())
        return;
    // No service named: see the class comment. The owner is asked for now, so that it is known
    // by the first signal.
    SystemBus::owner(m_service);
    QDBusConnection subscribed = bus;
    if (!subscribed.connect(QString(), m_path, m_interface, m_name, this, SLOT(onMessage(QDBusMessage)))) {
        LOG_W << "cannot follow " << m_interface << "." << m_name << " of " << m_path;
        return;
    }
    m_generation = generation;
    m_connectionName = bus.name();
}

void SystemBusSignal::unsubscribe()
{
    if (m_generation < 0)
        return;
    QDBusConnection(m_connectionName)
        .disconnect(QString(), m_path, m_interface, m_name, this, SLOT(onMessage(QDBusMessage)));
    m_generation = -1;
    m_connectionName.clear();
}

void SystemBusSignal::onMessage(const QDBusMessage& message)
{
    bool known = false;
    const QString owner = SystemBus::owner(m_service, &known);
    // Before the bus has told the owner the signal is taken: the service's own reads follow.
    if (known && message.service() != owner)
        return;
    if (m_received)
        m_received(message);
}

}  // namespace korvel::ecs
