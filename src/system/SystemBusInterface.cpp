#include "system/SystemBusInterface.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QHash>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <mutex>
#include <utility>

#include "core/Log.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"
#include "system/SystemBusLink.h"

namespace korvel::ecs {

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kDisconnected = QStringLiteral("org.freedesktop.DBus.Error.Disconnected");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
// libdbus's own signal on a connection it has lost.
const QString kLocalPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString kLocalInterface = QStringLiteral("org.freedesktop.DBus.Local");
const QString kDisconnectedSignal = QStringLiteral("Disconnected");
// How long the end of the application waits for the link's thread: longer only while Qt makes
// a connection to a daemon that stopped answering after it was asked.
constexpr unsigned long kLinkStopMs = 3000;

// What every thread reads of the link: the connection in use and the test's settings.
struct SystemBusShared
{
    std::mutex mutex;
    QDBusConnection bus{QString()};
    int generation = 0;
    QString address;
    int retryMs = SystemBus::kRetryMs;
};

SystemBusShared& busShared()
{
    static SystemBusShared shared;
    return shared;
}

std::atomic<bool> busLinkEnded{false};

QDBusMessage disconnectedReply(const QDBusMessage& call)
{
    return call.createErrorReply(kDisconnected, QStringLiteral("the system bus is away"));
}

// Runs `call` on the link's thread; nothing after the application ended it.
template<typename Call> void onLink(Call call)
{
    if (SystemBusLink* link = SystemBusLink::instance())
        postTo(link, [link, call = std::move(call)]() mutable { call(link); });
}

// Runs `call` on the main thread.
template<typename Call> void onMain(Call call)
{
    postTo(SystemBus::notifier(), std::move(call));
}

// Who owns each service followed, as the bus tells it. Main thread only.
struct ServiceOwner
{
    QString name;
    bool known = false;
    // The connection the answer came on.
    int generation = -1;
    bool followed = false;
};

QHash<QString, ServiceOwner>& serviceOwners()
{
    static QHash<QString, ServiceOwner> owners;
    return owners;
}

void ownerTold(const QString& service, const QString& owner, int generation, bool changed)
{
    if (generation != SystemBus::generation())
        return;
    ServiceOwner& followed = serviceOwners()[service];
    // A change told before the answer to the question is newer than the answer.
    if (!changed && followed.known && followed.generation == generation)
        return;
    followed.name = owner;
    followed.known = true;
    followed.generation = generation;
    if (changed)
        emit SystemBus::notifier()->ownerChanged(service, owner);
    else
        emit SystemBus::notifier()->ownerKnown(service, owner);
}

// The signals followed, by what the bus is asked for. Main thread only.
QMultiHash<SystemBusSubscription, SystemBusSignal*>& busSignals()
{
    static QMultiHash<SystemBusSubscription, SystemBusSignal*> followed;
    return followed;
}

// A failure worth a warning of the interface: a bus that is away is told once by SystemBus.
bool worthTelling(const QString& error)
{
    return !error.isEmpty() && error != kDisconnected;
}

}  // namespace

// ---- the link, on its own thread ---------------------------------------------------------

void stopSystemBusLink()
{
    SystemBusLink* link = SystemBusLink::instance();
    if (!link)
        return;
    busLinkEnded = true;
    QThread* thread = link->thread();
    postTo(link, [link] {
        link->close();
        QThread::currentThread()->quit();
    });
    // A thread still held by Qt's connection is left to the end of the process.
    if (thread->wait(kLinkStopMs))
        delete thread;
    std::lock_guard<std::mutex> lock(busShared().mutex);
    busShared().bus = QDBusConnection(QString());
}

SystemBusLink* SystemBusLink::instance()
{
    static SystemBusLink* const link = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("System bus"));
        auto* made = new SystemBusLink;
        made->moveToThread(thread);
        connect(thread, &QThread::finished, made, &QObject::deleteLater);
        thread->start();
        if (QCoreApplication::instance())
            qAddPostRoutine(&stopSystemBusLink);
        return made;
    }();
    return busLinkEnded ? nullptr : link;
}

SystemBusLink::SystemBusLink() : m_retryMs(SystemBus::kRetryMs), m_bus(QString()), m_retry(this)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &SystemBusLink::wake);
}

QDBusConnection SystemBusLink::current(int* generation)
{
    SystemBusShared& shared = busShared();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (generation)
        *generation = shared.generation;
    return shared.bus;
}

QString SystemBusLink::address() const
{
    if (!m_address.isEmpty())
        return m_address;
    const QString exported = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return exported.isEmpty() ? LocalServices::current().systemBusAddress : exported;
}

void SystemBusLink::wake()
{
    if (m_bus.isConnected() || m_probe)
        return;
    // A bus named anew (a test's private one exported) is tried at once.
    // Read once: a second read may have passed the interval and give a negative wait.
    const qint64 since = m_lastAttempt.isValid() ? m_lastAttempt.elapsed() : m_retryMs;
    if (since < m_retryMs && address() == m_lastAddress) {
        if (!m_retry.isActive())
            m_retry.start(int(m_retryMs - since));
        return;
    }
    attempt();
}

void SystemBusLink::attempt()
{
    m_retry.stop();
    m_lastAttempt.start();
    const QString address = this->address();
    m_lastAddress = address;
    // A connection of its own that waits for nothing: the socket is opened, the rest is asked
    // without waiting.
    m_probeName = QStringLiteral("ecs-system-bus-probe-%1").arg(++m_made);
    QDBusConnection peer = QDBusConnection::connectToPeer(address, m_probeName);
    if (!peer.isConnected()) {
        const QString why = peer.lastError().message();
        endProbe();
        failed(why);
        return;
    }
    QDBusMessage hello = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("Hello"));
    m_probe = new QDBusPendingCallWatcher(peer.asyncCall(hello, SystemBus::kAnswerMs), this);
    connect(m_probe, &QDBusPendingCallWatcher::finished, this, [this, address](QDBusPendingCallWatcher* answer) {
        if (answer != m_probe)
            return;
        const QDBusMessage reply = answer->reply();
        endProbe();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            failed(SystemBusInterface::isNoAnswer(reply.errorName()) ? QStringLiteral("the daemon does not answer")
                                                                     : reply.errorMessage());
            return;
        }
        connectBus(address);
    });
}

void SystemBusLink::connectBus(const QString& address)
{
    // The daemon has just answered: Qt's waits for it are short now.
    const QString name = QStringLiteral("ecs-system-bus-%1").arg(++m_made);
    QDBusConnection bus = QDBusConnection::connectToBus(address, name);
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        QDBusConnection::disconnectFromBus(name);
        failed(why);
        return;
    }
    drop();
    m_bus = bus;
    m_name = name;
    m_bus.connect(QString(), kLocalPath, kLocalInterface, kDisconnectedSignal, this, SLOT(onLost()));
    // Before anything is sent on it: no signal falls between a subscription and a read made
    // after it.
    for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it)
        subscribe(it.key());
    if (m_away)
        LOG_I << "the system bus is back";
    m_reached = true;
    m_away = false;
    m_toldUnreachable = false;
    publish(m_bus, true);
    watchServices();
}

void SystemBusLink::endProbe()
{
    const QString name = std::exchange(m_probeName, QString());
    QDBusPendingCallWatcher* const probe = m_probe;
    m_probe.clear();
    if (probe && !probe->isFinished()) {
        // Closed once its question is answered or timed out (within kAnswerMs), never while it
        // is pending: a peer closed with a call in flight was seen to corrupt the heap.
        connect(probe, &QDBusPendingCallWatcher::finished, this, [name](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            QDBusConnection::disconnectFromPeer(name);
        });
        return;
    }
    if (probe)
        probe->deleteLater();
    if (!name.isEmpty())
        QDBusConnection::disconnectFromPeer(name);
}

void SystemBusLink::failed(const QString& why)
{
    if (!m_reached && !m_toldUnreachable)
        LOG_W << "the system bus cannot be reached (" << why << "); its services are asked for once it answers";
    m_toldUnreachable = true;
    m_retry.start(m_retryMs);
}

void SystemBusLink::onLost()
{
    if (!m_bus.isConnected())
        lost();
}

void SystemBusLink::lost()
{
    if (m_name.isEmpty())
        return;
    if (!m_away)
        LOG_W << "the system bus is gone; its services are asked again once it is back";
    m_away = true;
    drop();
    publish(m_bus, false);
    wake();
}

void SystemBusLink::drop()
{
    delete m_watcher;
    m_watcher = nullptr;
    if (!m_name.isEmpty()) {
        // Qt closes a connection on its own D-Bus thread and then disconnects every object still
        // hooked to it, which may be this link while it is being deleted on its own thread: the
        // hooks are taken off here first.
        m_bus.disconnect(QString(), kLocalPath, kLocalInterface, kDisconnectedSignal, this, SLOT(onLost()));
        for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it)
            m_bus.disconnect(QString(), it.key().path, it.key().interface, it.key().name, this,
                             SLOT(onSignal(QDBusMessage)));
        // Each hook also tied the connection to this link's end, and Qt leaves that tie in place
        // when the hook goes: the connection, deleted on Qt's D-Bus thread, would still reach
        // the link through it.
        QObject::disconnect(this, &QObject::destroyed, nullptr, nullptr);
        QDBusConnection::disconnectFromBus(m_name);
    }
    m_name.clear();
    m_bus = QDBusConnection(QString());
}

void SystemBusLink::publish(const QDBusConnection& bus, bool replaced)
{
    SystemBusShared& shared = busShared();
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.bus = bus;
        if (replaced)
            ++shared.generation;
    }
    if (replaced)
        onMain([] { emit SystemBus::notifier()->connected(); });
}

void SystemBusLink::subscribe(const SystemBusSubscription& subscription)
{
    if (!m_bus.connect(QString(), subscription.path, subscription.interface, subscription.name, this,
                       SLOT(onSignal(QDBusMessage))))
        LOG_W << "cannot follow " << subscription.interface << "." << subscription.name << " of " << subscription.path;
}

void SystemBusLink::follow(const SystemBusSubscription& subscription)
{
    if (m_subscriptions[subscription]++ == 0 && m_bus.isConnected())
        subscribe(subscription);
}

void SystemBusLink::unfollow(const SystemBusSubscription& subscription)
{
    const auto found = m_subscriptions.find(subscription);
    if (found == m_subscriptions.end() || --found.value() > 0)
        return;
    m_subscriptions.erase(found);
    if (m_bus.isConnected())
        m_bus.disconnect(QString(), subscription.path, subscription.interface, subscription.name, this,
                         SLOT(onSignal(QDBusMessage)));
}

void SystemBusLink::onSignal(const QDBusMessage& message)
{
    int generation = 0;
    current(&generation);
    onMain([message, generation] { SystemBusSignal::deliver(message, generation); });
}

void SystemBusLink::watch(const QString& service)
{
    if (m_services.contains(service))
        return;
    m_services.insert(service);
    if (!m_watcher)
        return;
    m_watcher->addWatchedService(service);
    askOwner(service);
}

void SystemBusLink::watchServices()
{
    delete m_watcher;
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(m_bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_watcher->setWatchedServices(QStringList(m_services.begin(), m_services.end()));
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [](const QString& service, const QString&, const QString& owner) {
                int generation = 0;
                current(&generation);
                onMain([service, owner, generation] { ownerTold(service, owner, generation, true); });
            });
    // Asked after the watch is in place: a change after the answer is told as one.
    for (const QString& service : std::as_const(m_services))
        askOwner(service);
}

void SystemBusLink::askOwner(const QString& service)
{
    QDBusMessage ask =
        QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, QStringLiteral("GetNameOwner"));
    ask << service;
    int generation = 0;
    current(&generation);
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [service, generation](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusMessage reply = done->reply();
        QString owner;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            owner = reply.arguments().first().toString();
        else if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            return;
        onMain([service, owner, generation] { ownerTold(service, owner, generation, false); });
    });
}

void SystemBusLink::send(const QDBusMessage& message, int timeoutMs, const Answered& answered)
{
    if (!m_bus.isConnected()) {
        // Noticed by a call before libdbus told it.
        lost();
        wake();
        const QDBusMessage reply = disconnectedReply(message);
        onMain([answered, reply] { answered(reply); });
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [answered](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusMessage reply = done->reply();
        onMain([answered, reply] { answered(reply); });
    });
}

void SystemBusLink::restart(const QString& address, int retryMs)
{
    endProbe();
    drop();
    m_address = address;
    m_retryMs = retryMs;
    m_reached = m_away = m_toldUnreachable = false;
    m_lastAttempt.invalidate();
    m_retry.stop();
    publish(m_bus, true);
    attempt();
}

void SystemBusLink::close()
{
    m_retry.stop();
    endProbe();
    drop();
    publish(m_bus, false);
}

// ---- the module's side ---------------------------------------------------------------------

bool SystemBus::isConnected()
{
    if (SystemBusLink::current().isConnected())
        return true;
    onLink([](SystemBusLink* link) { link->wake(); });
    return false;
}

int SystemBus::generation()
{
    int generation = 0;
    SystemBusLink::current(&generation);
    return generation;
}

SystemBusNotifier* SystemBus::notifier()
{
    static SystemBusNotifier* const notifier = [] {
        auto* made = new SystemBusNotifier;
        if (QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return notifier;
}

QString SystemBus::owner(const QString& service, bool* known)
{
    ServiceOwner& owner = serviceOwners()[service];
    if (!owner.followed) {
        owner.followed = true;
        onLink([service](SystemBusLink* link) {
            link->watch(service);
            link->wake();
        });
    }
    const bool current = owner.known && owner.generation == generation();
    if (known)
        *known = current;
    return current ? owner.name : QString();
}

void SystemBus::call(const QDBusMessage& message, int timeoutMs, Answered answered)
{
    if (SystemBusLink::instance()) {
        onLink([message, timeoutMs, answered = std::move(answered)](SystemBusLink* link) {
            link->send(message, timeoutMs, answered);
        });
        return;
    }
    const QDBusMessage reply = disconnectedReply(message);
    onMain([answered = std::move(answered), reply] { answered(reply); });
}

void SystemBus::setAddress(const QString& address)
{
    int retryMs = kRetryMs;
    {
        std::lock_guard<std::mutex> lock(busShared().mutex);
        busShared().address = address;
        retryMs = busShared().retryMs;
    }
    onLink([address, retryMs](SystemBusLink* link) { link->restart(address, retryMs); });
}

void SystemBus::setRetryInterval(int ms)
{
    QString address;
    {
        std::lock_guard<std::mutex> lock(busShared().mutex);
        busShared().retryMs = ms;
        address = busShared().address;
    }
    onLink([address, ms](SystemBusLink* link) { link->restart(address, ms); });
}

// ---- services and signals --------------------------------------------------------------------

SystemBusService::SystemBusService(const QString& service, QObject* parent) : QObject(parent), m_service(service)
{
    SystemBusNotifier* notifier = SystemBus::notifier();
    connect(notifier, &SystemBusNotifier::ownerChanged, this, [this](const QString& changed, const QString& owner) {
        if (changed == m_service)
            told(owner);
    });
    connect(notifier, &SystemBusNotifier::ownerKnown, this, [this](const QString& asked, const QString& owner) {
        // Absent at the start: not available until its name appears, nothing to tell.
        if (asked == m_service && (!owner.isEmpty() || m_present))
            told(owner);
    });
    bool known = false;
    SystemBus::owner(m_service, &known);
    // Known already (another follower asked): told as the answer would be, once the caller
    // has connected to the signals.
    if (known) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                bool stillKnown = false;
                const QString owner = SystemBus::owner(m_service, &stillKnown);
                if (stillKnown && !owner.isEmpty() && !m_present)
                    told(owner);
            },
            Qt::QueuedConnection);
    }
}

void SystemBusService::follow(const QString& service, QObject* owner, std::function<void(bool present)> told)
{
    auto* followed = new SystemBusService(service, owner);
    connect(followed, &SystemBusService::registered, owner, [told] { told(true); });
    connect(followed, &SystemBusService::unregistered, owner, [told] { told(false); });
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
    // Asked now, so that the owner is known by the first signal.
    SystemBus::owner(m_service);
    const SystemBusSubscription subscription{m_path, m_interface, m_name};
    if (!busSignals().contains(subscription))
        onLink([subscription](SystemBusLink* link) {
            link->follow(subscription);
            link->wake();
        });
    busSignals().insert(subscription, this);
}

SystemBusSignal::~SystemBusSignal()
{
    const SystemBusSubscription subscription{m_path, m_interface, m_name};
    busSignals().remove(subscription, this);
    if (!busSignals().contains(subscription))
        onLink([subscription](SystemBusLink* link) { link->unfollow(subscription); });
}

void SystemBusSignal::deliver(const QDBusMessage& message, int generation)
{
    // From a connection that was replaced since.
    if (generation != SystemBus::generation())
        return;
    QList<QPointer<SystemBusSignal>> receivers;
    for (SystemBusSignal* receiver : busSignals().values({message.path(), message.interface(), message.member()}))
        receivers << receiver;
    // A receiver may drop others while it handles the signal.
    for (const QPointer<SystemBusSignal>& receiver : receivers) {
        if (receiver)
            receiver->onMessage(message);
    }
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

// ---- interfaces ------------------------------------------------------------------------------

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

bool SystemBusInterface::isAway(const QString& errorName)
{
    return errorName == kDisconnected;
}

void SystemBusInterface::send(const QDBusMessage& message, Answered done)
{
    ++m_pending;
    const QPointer<SystemBusInterface> self(this);
    SystemBus::call(message, m_timeoutMs, [self, done](const QDBusMessage& reply) {
        if (!self)
            return;
        --self->m_pending;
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
