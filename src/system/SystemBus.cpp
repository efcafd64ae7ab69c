// SystemBus, the module's side of its connection, and the table of the owners of the services
// it follows.
#include <QCoreApplication>
#include <QHash>

#include <mutex>
#include <utility>

#include "system/SystemBusInterface.h"
#include "system/SystemBusShared.h"

namespace korvel::ecs {

namespace {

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

}  // namespace

namespace systembus {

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

void busLost(int generation)
{
    // Another connection is in use already: its owners are asked anew.
    if (generation != SystemBus::generation())
        return;
    QStringList gone;
    for (auto it = serviceOwners().begin(); it != serviceOwners().end(); ++it) {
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
        emit SystemBus::notifier()->ownerChanged(service, QString());
    emit SystemBus::notifier()->disconnected();
}

}  // namespace systembus

bool SystemBus::isConnected()
{
    if (SystemBusLink::current().isConnected())
        return true;
    systembus::onLink([](SystemBusLink* link) { link->wake(); });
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
        {
            systembus::Shared& shared = systembus::shared();
            std::lock_guard<std::mutex> lock(shared.mutex);
            shared.services.insert(service);
        }
        systembus::onLink([](SystemBusLink* link) {
            link->sync();
            link->wake();
        });
    }
    const bool current = owner.known && owner.generation == generation();
    // Not told on this connection yet: a link that was stopped (the module's release) is started
    // again to tell it.
    if (!current && !SystemBusLink::running())
        systembus::onLink([](SystemBusLink* link) { link->wake(); });
    if (known)
        *known = current;
    return current ? owner.name : QString();
}

void SystemBus::call(const QDBusMessage& message, int timeoutMs, Answered answered)
{
    systembus::onLink([message, timeoutMs, answered = std::move(answered)](SystemBusLink* link) {
        link->send(message, timeoutMs, answered);
    });
}

void SystemBus::stop()
{
    SystemBusLink::stop();
}

void SystemBus::setAddress(const QString& address)
{
    int retryMs = kRetryMs;
    {
        systembus::Shared& shared = systembus::shared();
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.address = address;
        retryMs = shared.retryMs;
    }
    systembus::onLink([address, retryMs](SystemBusLink* link) { link->restart(address, retryMs); });
}

void SystemBus::setRetryInterval(int ms)
{
    QString address;
    {
        systembus::Shared& shared = systembus::shared();
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.retryMs = ms;
        address = shared.address;
    }
    systembus::onLink([address, ms](SystemBusLink* link) { link->restart(address, ms); });
}

}  // namespace korvel::ecs
