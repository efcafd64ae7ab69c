#include "system/SystemBusLink.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QUuid>

#include <utility>

#include "core/Log.h"
#include "core/utils/HandOver.h"
#include "core/utils/SystemPaths.h"

namespace korvel::ecs {

namespace {

// libdbus's own signal on a connection it has lost.
const QString kLinkLocalPath = QStringLiteral("/org/freedesktop/DBus/Local");
const QString kLinkLocalInterface = QStringLiteral("org.freedesktop.DBus.Local");
const QString kLinkDisconnected = QStringLiteral("Disconnected");
const QString kLinkBusService = QStringLiteral("org.freedesktop.DBus");
const QString kLinkBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kLinkAway = QStringLiteral("org.freedesktop.DBus.Error.Disconnected");
// The bound of the system bus's every step: a daemon that answers each within it is used.
constexpr int kLinkAnswerMs = 2000;

BusRelayLimits linkRelayLimits()
{
    BusRelayLimits limits;
    limits.answerMs = kLinkAnswerMs;
    limits.callMs = kLinkAnswerMs;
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

SystemBusLink::SystemBusLink(std::shared_ptr<SystemBusLinkState> state, QObject* receiver,
                             SystemBusLinkListener* listener)
    : m_state(std::move(state)), m_id([this] {
          std::lock_guard<std::mutex> lock(m_state->mutex);
          m_state->writer = ++m_state->lastLink;
          return m_state->writer;
      }()),
      m_receiver(receiver), m_listener(listener), m_relay("Bus relay", linkRelayLimits()), m_retryMs(0),
      m_bus(QString()), m_retry(this)
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_address = m_state->address;
        m_retryMs = m_state->retryMs;
    }
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &SystemBusLink::wake);
}

SystemBusLink::~SystemBusLink()
{
    // Its answers are posted to this link: none after it.
    m_relay.stop();
}

template<typename Call> void SystemBusLink::postToOwner(bool writerOnly, Call call)
{
    // Posted under the lock the owner's end takes: an owner that ends after this is left the
    // post to drop with its queue, one that ended before is not reached.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->ownerGone || (writerOnly && m_state->writer != m_id) || !m_receiver)
        return;
    postTo(m_receiver.data(), std::move(call));
}

template<typename Call> void SystemBusLink::tell(Call call)
{
    postToOwner(true, [listener = m_listener, call = std::move(call)]() mutable { call(listener); });
}

int SystemBusLink::generation() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->generation;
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
    // Qt's connect, authentication and Hello meet the relay, which answers them at once. A name of
    // its own: Qt hands back the connection it holds under a name, and a link whose stop was
    // given up may still hold its own.
    const QString name = QStringLiteral("ecs-system-bus-") + QUuid::createUuid().toString(QUuid::Id128);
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
    int generation = 0;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->writer != m_id)
            return;
        m_state->bus = m_bus;
        // Another connection, or none: what the old one answered counts no more.
        if (change != Change::Lost)
            ++m_state->generation;
        generation = m_state->generation;
    }
    if (change == Change::Replaced)
        tell([](SystemBusLinkListener* listener) { listener->linkConnected(); });
    else if (change != Change::Ended)
        tell([generation](SystemBusLinkListener* listener) { listener->linkLost(generation); });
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
        std::lock_guard<std::mutex> lock(m_state->mutex);
        for (auto it = m_state->subscriptions.cbegin(); it != m_state->subscriptions.cend(); ++it)
            followed.insert(it.key());
        for (const QString& service : std::as_const(m_state->services))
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
    const int generation = this->generation();
    tell([message, generation](SystemBusLinkListener* listener) { listener->signalCame(message, generation); });
}

void SystemBusLink::watchServices()
{
    delete m_watcher;
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(m_bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        // Item by item, as in sync().
        m_watched.clear();
        for (const QString& service : std::as_const(m_state->services))
            m_watched.insert(service);
    }
    m_watcher->setWatchedServices(QStringList(m_watched.begin(), m_watched.end()));
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& service, const QString&, const QString& owner) {
                const int generation = this->generation();
                tell([service, owner, generation](SystemBusLinkListener* listener) {
                    listener->ownerTold(service, owner, generation, true);
                });
            });
    // Asked after the watch is in place: a change after the answer is told as one.
    for (const QString& service : std::as_const(m_watched))
        askOwner(service);
}

void SystemBusLink::askOwner(const QString& service)
{
    QDBusMessage ask =
        QDBusMessage::createMethodCall(kLinkBusService, kLinkBusPath, kLinkBusService, QStringLiteral("GetNameOwner"));
    ask << service;
    const int generation = this->generation();
    auto* answer = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this,
            [this, service, generation](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusMessage reply = done->reply();
                QString owner;
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    owner = reply.arguments().first().toString();
                else if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
                    return;
                tell([service, owner, generation](SystemBusLinkListener* listener) {
                    listener->ownerTold(service, owner, generation, false);
                });
            });
}

void SystemBusLink::send(const QDBusMessage& message, int timeoutMs, const Answered& answered)
{
    if (!m_bus.isConnected()) {
        // Noticed by a call before libdbus told it.
        lost();
        wake();
        const QDBusMessage reply = message.createErrorReply(kLinkAway, QStringLiteral("the system bus is away"));
        // A link whose stop was given up still answers the calls it was given: their callers wait.
        postToOwner(false, [answered, reply] { answered(reply); });
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(wireCall(message), timeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, answered](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusMessage reply = done->reply();
        postToOwner(false, [answered, reply] { answered(reply); });
    });
}

void SystemBusLink::restart()
{
    if (m_opening)
        m_relay.close(std::exchange(m_opening, 0));
    drop();
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_address = m_state->address;
        m_retryMs = m_state->retryMs;
    }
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
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->writer == m_id)
        m_state->writer = 0;
}

}  // namespace korvel::ecs
