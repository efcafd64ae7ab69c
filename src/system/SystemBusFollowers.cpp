// The followers of the bus: SystemBusService (a service coming and going) and SystemBusSignal
// (a signal of a service).
#include <QMultiHash>
#include <QPointer>

#include <mutex>
#include <utility>

#include "core/utils/HandOver.h"
#include "system/SystemBusInterface.h"
#include "system/SystemBusShared.h"

namespace korvel::ecs {

namespace {

// The signals followed, by what the bus is asked for. Main thread only.
QMultiHash<SystemBusSubscription, SystemBusSignal*>& busSignals()
{
    static QMultiHash<SystemBusSubscription, SystemBusSignal*> followed;
    return followed;
}

}  // namespace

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
        postTo(this, [this] {
            bool stillKnown = false;
            const QString owner = SystemBus::owner(m_service, &stillKnown);
            if (stillKnown && !owner.isEmpty() && !m_present)
                told(owner);
        });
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
    busSignals().insert(subscription, this);
    {
        systembus::Shared& shared = systembus::shared();
        std::lock_guard<std::mutex> lock(shared.mutex);
        ++shared.subscriptions[subscription];
    }
    systembus::onLink([](SystemBusLink* link) {
        link->sync();
        link->wake();
    });
}

SystemBusSignal::~SystemBusSignal()
{
    const SystemBusSubscription subscription{m_path, m_interface, m_name};
    busSignals().remove(subscription, this);
    {
        systembus::Shared& shared = systembus::shared();
        std::lock_guard<std::mutex> lock(shared.mutex);
        const auto found = shared.subscriptions.find(subscription);
        if (found != shared.subscriptions.end() && --found.value() <= 0)
            shared.subscriptions.erase(found);
    }
    // A link that has ended is not started again for it.
    systembus::onLink([](SystemBusLink* link) { link->sync(); }, false);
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

}  // namespace korvel::ecs
