#include "system/SystemBus.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <utility>

#include "core/utils/HandOver.h"
#include "system/SystemBusSignal.h"

namespace korvel::ecs {

namespace {

// How long a stop waits for the link's thread, whose steps are all short: Qt's connect meets
// only the relay, which answers at once.
constexpr unsigned long kBusStopMs = 3000;

}  // namespace

SystemBus::SystemBus(QObject* parent) : QObject(parent)
{
    m_state->retryMs = kRetryMs;
}

SystemBus::~SystemBus()
{
    stop();
    // A link whose stop was given up posts nothing to this object from here on.
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->ownerGone = true;
}

void SystemBus::onLink(std::function<void(SystemBusLink*)> call, bool start)
{
    // Posted under the lock: a stop takes the link away only between posts.
    std::lock_guard<std::mutex> lock(m_linkMutex);
    if (!m_link) {
        if (!start)
            return;
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("System bus"));
        auto* made = new SystemBusLink(m_state, this, this);
        made->moveToThread(thread);
        connect(thread, &QThread::finished, made, &QObject::deleteLater);
        thread->start();
        m_link = made;
        m_thread = thread;
    }
    SystemBusLink* link = m_link;
    postTo(link, [link, call = std::move(call)] { call(link); });
}

bool SystemBus::linkRunning() const
{
    std::lock_guard<std::mutex> lock(m_linkMutex);
    return m_link != nullptr;
}

void SystemBus::stop()
{
    SystemBusLink* link = nullptr;
    QThread* thread = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        link = std::exchange(m_link, nullptr);
        thread = std::exchange(m_thread, nullptr);
    }
    if (!link)
        return;
    {
        // Whatever the link does from here on, it writes nothing more: a link started after this
        // one is the one in use.
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->writer = 0;
        m_state->bus = QDBusConnection(QString());
        ++m_state->generation;
    }
    // Should the thread still be held after the wait (by Qt itself, or a call that hangs), it is
    // deleted here once it ends, or left to the end of the process should it never end. Deleted
    // at once after the wait, the call queued by its end goes with it.
    connect(thread, &QThread::finished, thread, [thread] {
        thread->wait();
        handOverAcquire(thread);
        thread->deleteLater();
    });
    postTo(link, [link, thread] {
        link->close();
        handOverRelease(thread);
        thread->quit();
    });
    if (thread->wait(kBusStopMs)) {
        handOverAcquire(thread);
        delete thread;
    }
}

bool SystemBus::isConnected()
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->bus.isConnected())
            return true;
    }
    onLink([](SystemBusLink* link) { link->wake(); });
    return false;
}

int SystemBus::generation() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->generation;
}

QString SystemBus::owner(const QString& service, bool* known)
{
    ServiceOwner& owner = m_owners[service];
    if (!owner.followed) {
        owner.followed = true;
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->services.insert(service);
        }
        onLink([](SystemBusLink* link) {
            link->sync();
            link->wake();
        });
    }
    const bool current = owner.known && owner.generation == generation();
    // Not told on this connection yet: a link that was stopped (the module's release) is started
    // again to tell it.
    if (!current && !linkRunning())
        onLink([](SystemBusLink* link) { link->wake(); });
    if (known)
        *known = current;
    return current ? owner.name : QString();
}

void SystemBus::call(const QDBusMessage& message, int timeoutMs, Answered answered)
{
    onLink([message, timeoutMs, answered = std::move(answered)](SystemBusLink* link) {
        link->send(message, timeoutMs, answered);
    });
}

void SystemBus::setAddress(const QString& address)
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->address = address;
    }
    onLink([](SystemBusLink* link) { link->restart(); });
}

void SystemBus::setRetryInterval(int ms)
{
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->retryMs = ms;
    }
    onLink([](SystemBusLink* link) { link->restart(); });
}

void SystemBus::followSignal(const SystemBusSubscription& subscription, SystemBusSignal* follower)
{
    // Asked now, so that the owner is known by the first signal.
    owner(follower->service());
    m_signals.insert(subscription, follower);
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        ++m_state->subscriptions[subscription];
    }
    onLink([](SystemBusLink* link) {
        link->sync();
        link->wake();
    });
}

void SystemBus::unfollowSignal(const SystemBusSubscription& subscription, SystemBusSignal* follower)
{
    m_signals.remove(subscription, follower);
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        const auto found = m_state->subscriptions.find(subscription);
        if (found != m_state->subscriptions.end() && --found.value() <= 0)
            m_state->subscriptions.erase(found);
    }
    // A link that has ended is not started again for it.
    onLink([](SystemBusLink* link) { link->sync(); }, false);
}

void SystemBus::linkConnected()
{
    emit connected();
}

void SystemBus::linkLost(int generation)
{
    // Another connection is in use already: its owners are asked anew.
    if (generation != this->generation())
        return;
    QStringList gone;
    for (auto it = m_owners.begin(); it != m_owners.end(); ++it) {
        ServiceOwner& owner = it.value();
        if (!owner.followed)
            continue;
        if (owner.known && owner.generation == generation && !owner.name.isEmpty())
            gone << it.key();
        // Nothing is on a bus that is away: known as absent until the bus is back.
        owner.name.clear();
        owner.known = true;
        owner.generation = generation;
    }
    for (const QString& service : std::as_const(gone))
        emit ownerChanged(service, QString());
    emit disconnected();
}

void SystemBus::ownerTold(const QString& service, const QString& owner, int generation, bool changed)
{
    if (generation != this->generation())
        return;
    ServiceOwner& followed = m_owners[service];
    // A change told before the answer to the question is newer than the answer.
    if (!changed && followed.known && followed.generation == generation)
        return;
    followed.name = owner;
    followed.known = true;
    followed.generation = generation;
    if (changed)
        emit ownerChanged(service, owner);
    else
        emit ownerKnown(service, owner);
}

void SystemBus::signalCame(const QDBusMessage& message, int generation)
{
    // From a connection that was replaced since.
    if (generation != this->generation())
        return;
    QList<QPointer<SystemBusSignal>> receivers;
    for (SystemBusSignal* receiver : m_signals.values({message.path(), message.interface(), message.member()}))
        receivers << receiver;
    // A receiver may drop others while it handles the signal.
    for (const QPointer<SystemBusSignal>& receiver : receivers) {
        if (receiver)
            receiver->received(message);
    }
}

}  // namespace korvel::ecs
