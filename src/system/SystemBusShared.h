#pragma once
// What the threads of the module's system bus connection share: the connection in use and its
// generation, the test's settings, and what the module follows on the bus (signals, owners of
// services), which the link takes up on every connection it makes. And the small helpers the
// SystemBus*.cpp files share. Used by those files only.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QSet>
#include <QString>

#include <mutex>
#include <utility>

#include "core/utils/HandOver.h"
#include "system/SystemBusInterface.h"
#include "system/SystemBusLink.h"

namespace korvel::ecs::systembus {

inline const QString kBusService = QStringLiteral("org.freedesktop.DBus");
inline const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
inline const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
inline const QString kDisconnected = QStringLiteral("org.freedesktop.DBus.Error.Disconnected");

struct Shared
{
    std::mutex mutex;
    QDBusConnection bus{QString()};
    int generation = 0;
    QString address;
    int retryMs = SystemBus::kRetryMs;
    // Followed, from the main thread: the signals (with the number of their followers) and the
    // services whose owners are asked and watched.
    QHash<SystemBusSubscription, int> subscriptions;
    QSet<QString> services;
};

Shared& shared();

// The answer to a call while the bus is away.
QDBusMessage disconnectedReply(const QDBusMessage& call);

// Runs `call` on the link's thread, starting the link when none runs and `start` asks for it.
template<typename Call> void onLink(Call call, bool start = true)
{
    SystemBusLink::post([call = std::move(call)](SystemBusLink* link) mutable { call(link); }, start);
}

// Runs `call` on the main thread.
template<typename Call> void onMain(Call call)
{
    postTo(SystemBus::notifier(), std::move(call));
}

// Main thread: the owner of `service` as the bus told it on the connection of `generation`
// (`changed`: a change it announced; otherwise the answer to the question who owns it).
void ownerTold(const QString& service, const QString& owner, int generation, bool changed);
// Main thread: the connection of `generation` was lost; every service counts as gone.
void busLost(int generation);

}  // namespace korvel::ecs::systembus
