#include "system/SystemBusLink.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QThread>

#include <mutex>
#include <utility>

#include "core/Log.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"
#include "system/SystemBusShared.h"

namespace korvel::ecs {

namespace {

// libdbus's own signal on a connection it has lost.
const QString kLinkLocalPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString kLinkLocalInterface = QStringLiteral("org.freedesktop.DBus.Local");
const QString kLinkDisconnected = QStringLiteral("Disconnected");
// How long a stop waits for the link's thread, whose steps are all short: Qt's connect meets
// only the relay, which answers at once.
constexpr unsigned long kLinkStopMs = 3000;

// The running link and its thread.
struct LinkHolder
{
    std::mutex mutex;
    SystemBusLink* link = nullptr;
    QThread* thread = nullptr;
    bool postRoutine = false;
};

LinkHolder& linkHolder()
{
    static LinkHolder holder;
    return holder;
}

void stopLinkAtExit()
{
    SystemBusLink::stop();
}

BusRelayLimits linkRelayLimits()
{
    BusRelayLimits limits;
    limits.answerMs = SystemBus::kAnswerMs;
    return limits;
}

bool toWireForm(QVariant& value);

// A map or a list of variants, put back into `value` when an item changed.
template<typename Items> bool itemsToWireForm(QVariant& value, Items items)
{
    bool changed = false;
    for (QVariant& item : items)
        changed = toWireForm(item) || changed;
    if (changed)
        value = items;
    return changed;
}

// A value with each value of a D-Bus type of ours in it, at any depth (a variant, a map of
// variants, a list of variants), replaced by its wire form; false when there was none. The wire
// form keeps the value's own signature, so the daemon sees the same call.
bool toWireForm(QVariant& value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<QDBusVariant>()) {
        QVariant inner = value.value<QDBusVariant>().variant();
        if (!toWireForm(inner))
            return false;
        value = QVariant::fromValue(QDBusVariant(inner));
        return true;
    }
    if (type == QMetaType::QVariantMap)
        return itemsToWireForm(value, value.toMap());
    if (type == QMetaType::QVariantList)
        return itemsToWireForm(value, value.toList());
    if (type < QMetaType::User || type == qMetaTypeId<QDBusArgument>())
        return false;
    QDBusArgument wire;
    if (!QDBusMetaType::marshall(wire, type, value.constData()))
        return false;
    value = QVariant::fromValue(wire);
    return true;
}

}  // namespace

QDBusMessage SystemBusLink::wireCall(const QDBusMessage& message)
{
    QVariantList arguments = message.arguments();
    bool marshalled = false;
    for (QVariant& value : arguments)
        marshalled = toWireForm(value) || marshalled;
    if (!marshalled)
        return message;
    // A message of its own: setArguments() does not detach a shared one.
    QDBusMessage call =
        QDBusMessage::createMethodCall(message.service(), message.path(), message.interface(), message.member());
    call.setAutoStartService(message.autoStartService());
    call.setInteractiveAuthorizationAllowed(message.isInteractiveAuthorizationAllowed());
    call.setArguments(arguments);
    return call;
}

void SystemBusLink::post(std::function<void(SystemBusLink*)> call, bool start)
{
    LinkHolder& holder = linkHolder();
    // Posted under the lock: a stop takes the link away only between posts.
    std::lock_guard<std::mutex> lock(holder.mutex);
    if (!holder.link) {
        if (!start)
            return;
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("System bus"));
        auto* made = new SystemBusLink;
        made->moveToThread(thread);
        connect(thread, &QThread::finished, made, &QObject::deleteLater);
        thread->start();
        holder.link = made;
        holder.thread = thread;
        if (QCoreApplication::instance() && !holder.postRoutine) {
            holder.postRoutine = true;
            qAddPostRoutine(&stopLinkAtExit);
        }
    }
    SystemBusLink* link = holder.link;
    postTo(link, [link, call = std::move(call)] { call(link); });
}

bool SystemBusLink::running()
{
    LinkHolder& holder = linkHolder();
    std::lock_guard<std::mutex> lock(holder.mutex);
    return holder.link != nullptr;
}

void SystemBusLink::stop()
{
    SystemBusLink* link = nullptr;
    QThread* thread = nullptr;
    {
        LinkHolder& holder = linkHolder();
        std::lock_guard<std::mutex> lock(holder.mutex);
        link = std::exchange(holder.link, nullptr);
        thread = std::exchange(holder.thread, nullptr);
    }
    if (!link)
        return;
    postTo(link, [link, thread] {
        link->close();
        handOverRelease(thread);
        thread->quit();
    });
    // Left to the end of the process should Qt itself hold it.
    if (thread->wait(kLinkStopMs)) {
        handOverAcquire(thread);
        delete thread;
    }
}

SystemBusLink::SystemBusLink()
    : m_relay("Bus relay", linkRelayLimits()), m_retryMs(SystemBus::kRetryMs), m_bus(QString()), m_retry(this)
{
    {
        systembus::Shared& shared = systembus::shared();
        std::lock_guard<std::mutex> lock(shared.mutex);
        m_address = shared.address;
        m_retryMs = shared.retryMs;
    }
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &SystemBusLink::wake);
}

SystemBusLink::~SystemBusLink()
{
    // Its answers are posted to this link: none after it.
    m_relay.stop();
}

QDBusConnection SystemBusLink::current(int* generation)
{
    systembus::Shared& shared = systembus::shared();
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
    if (m_bus.isConnected() || m_opening)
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
    if (m_opening)
        m_relay.close(m_opening);
    // Told on the relay's thread; the relay ends before this link does.
    m_opening = m_relay.open(address.toStdString(), [this](const BusRelay::Opened& opened) {
        postTo(this, [this, opened] { relayed(opened); });
    });
}

void SystemBusLink::relayed(const BusRelay::Opened& opened)
{
    if (opened.id != m_opening) {
        // Asked for before a restart or a stop.
        if (opened.ok)
            m_relay.close(opened.id);
        return;
    }
    m_opening = 0;
    if (!opened.ok) {
        failed(QString::fromStdString(opened.why));
        return;
    }
    connectBus(opened);
}

void SystemBusLink::connectBus(const BusRelay::Opened& opened)
{
    // Qt's connect, authentication and Hello meet the relay, which answers them at once.
    const QString name = QStringLiteral("ecs-system-bus-%1").arg(++m_made);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(opened.address), name);
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        QDBusConnection::disconnectFromBus(name);
        m_relay.close(opened.id);
        failed(why);
        return;
    }
    drop();
    m_bus = bus;
    m_name = name;
    m_session = opened.id;
    m_bus.connect(QString(), kLinkLocalPath, kLinkLocalInterface, kLinkDisconnected, this, SLOT(onLost()));
    // Before anything is sent on it: no signal falls between a subscription and a read made
    // after it.
    sync();
    if (m_away)
        LOG_I << "the system bus is back";
    m_reached = true;
    m_away = false;
    m_toldUnreachable = false;
    publish(Change::Replaced);
    watchServices();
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
    // The one line of a loss: the services the module follows are told gone without a word.
    if (!m_away)
        LOG_W << "the system bus is gone; its services are asked again once it is back";
    m_away = true;
    drop();
    publish(Change::Lost);
    wake();
}

void SystemBusLink::drop()
{
    delete m_watcher;
    m_watcher = nullptr;
    m_watched.clear();
    if (!m_name.isEmpty()) {
        // Qt closes a connection on its own D-Bus thread and then disconnects every object still
        // hooked to it, which may be this link while it is being deleted on its own thread: the
        // hooks are taken off here first.
        m_bus.disconnect(QString(), kLinkLocalPath, kLinkLocalInterface, kLinkDisconnected, this, SLOT(onLost()));
        for (const SystemBusSubscription& subscription : std::as_const(m_subscribed))
            m_bus.disconnect(QString(), subscription.path, subscription.interface, subscription.name, this,
                             SLOT(onSignal(QDBusMessage)));
        // Each hook also tied the connection to this link's end, and Qt leaves that tie in place
        // when the hook goes: the connection, deleted on Qt's D-Bus thread, would still reach
        // the link through it.
        QObject::disconnect(this, &QObject::destroyed, nullptr, nullptr);
        QDBusConnection::disconnectFromBus(m_name);
    }
    m_subscribed.clear();
    if (m_session)
        m_relay.close(std::exchange(m_session, 0));
    m_name.clear();
    m_bus = QDBusConnection(QString());
}

void SystemBusLink::publish(Change change)
{
    systembus::Shared& shared = systembus::shared();
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.bus = m_bus;
        // Another connection, or none: what the old one answered counts no more.
        if (change != Change::Lost)
            ++shared.generation;
        generation = shared.generation;
    }
    if (change == Change::Replaced)
        systembus::onMain([] { emit SystemBus::notifier()->connected(); });
    else if (change != Change::Ended)
        systembus::onMain([generation] { systembus::busLost(generation); });
}

void SystemBusLink::subscribe(const SystemBusSubscription& subscription)
{
    if (!m_bus.connect(QString(), subscription.path, subscription.interface, subscription.name, this,
                       SLOT(onSignal(QDBusMessage))))
        LOG_W << "cannot follow " << subscription.interface << "." << subscription.name << " of " << subscription.path;
    m_subscribed.insert(subscription);
}

void SystemBusLink::unsubscribe(const SystemBusSubscription& subscription)
{
    m_bus.disconnect(QString(), subscription.path, subscription.interface, subscription.name, this,
                     SLOT(onSignal(QDBusMessage)));
    m_subscribed.remove(subscription);
}

void SystemBusLink::sync()
{
    // Copied item by item under the lock: a copy that shared the main thread's tables would be
    // read here after the main thread, which sees it let go only by a relaxed count, had changed
    // them in place.
    QSet<SystemBusSubscription> followed;
    QSet<QString> services;
    {
        systembus::Shared& shared = systembus::shared();
        std::lock_guard<std::mutex> lock(shared.mutex);
        for (auto it = shared.subscriptions.cbegin(); it != shared.subscriptions.cend(); ++it)
            followed.insert(it.key());
        for (const QString& service : std::as_const(shared.services))
            services.insert(service);
    }
    if (!m_bus.isConnected())
        return;
    for (const SystemBusSubscription& subscription : std::as_const(followed)) {
        if (!m_subscribed.contains(subscription))
            subscribe(subscription);
    }
    const QSet<SystemBusSubscription> subscribed = m_subscribed;
    for (const SystemBusSubscription& subscription : subscribed) {
        if (!followed.contains(subscription))
            unsubscribe(subscription);
    }
    if (!m_watcher)
        return;
    for (const QString& service : std::as_const(services)) {
        if (m_watched.contains(service))
            continue;
        m_watched.insert(service);
        m_watcher->addWatchedService(service);
        askOwner(service);
    }
}

void SystemBusLink::onSignal(const QDBusMessage& message)
{
    int generation = 0;
    current(&generation);
    systembus::onMain([message, generation] { SystemBusSignal::deliver(message, generation); });
}

void SystemBusLink::watchServices()
{
    delete m_watcher;
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(m_bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    {
        systembus::Shared& shared = systembus::shared();
        std::lock_guard<std::mutex> lock(shared.mutex);
        // Item by item, as in sync().
        m_watched.clear();
        for (const QString& service : std::as_const(shared.services))
            m_watched.insert(service);
    }
    m_watcher->setWatchedServices(QStringList(m_watched.begin(), m_watched.end()));
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [](const QString& service, const QString&, const QString& owner) {
                int generation = 0;
                current(&generation);
                systembus::onMain(
                    [service, owner, generation] { systembus::ownerTold(service, owner, generation, true); });
            });
    // Asked after the watch is in place: a change after the answer is told as one.
    for (const QString& service : std::as_const(m_watched))
        askOwner(service);
}

void SystemBusLink::askOwner(const QString& service)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(systembus::kBusService, systembus::kBusPath,
                                                      systembus::kBusService, QStringLiteral("GetNameOwner"));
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
        systembus::onMain([service, owner, generation] { systembus::ownerTold(service, owner, generation, false); });
    });
}

void SystemBusLink::send(const QDBusMessage& message, int timeoutMs, const Answered& answered)
{
    if (!m_bus.isConnected()) {
        // Noticed by a call before libdbus told it.
        lost();
        wake();
        const QDBusMessage reply = systembus::disconnectedReply(message);
        systembus::onMain([answered, reply] { answered(reply); });
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(wireCall(message), timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [answered](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusMessage reply = done->reply();
        systembus::onMain([answered, reply] { answered(reply); });
    });
}

void SystemBusLink::restart(const QString& address, int retryMs)
{
    if (m_opening)
        m_relay.close(std::exchange(m_opening, 0));
    drop();
    m_address = address;
    m_retryMs = retryMs;
    m_reached = m_away = m_toldUnreachable = false;
    m_lastAttempt.invalidate();
    m_retry.stop();
    publish(Change::Restarted);
    attempt();
}

void SystemBusLink::close()
{
    m_retry.stop();
    // Nothing of the relay's comes after this: its sessions end with it.
    m_relay.stop();
    m_opening = m_session = 0;
    drop();
    publish(Change::Ended);
}

}  // namespace korvel::ecs
