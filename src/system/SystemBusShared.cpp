#include "system/SystemBusShared.h"

namespace korvel::ecs::systembus {

Shared& shared()
{
    static Shared state;
    return state;
}

QDBusMessage disconnectedReply(const QDBusMessage& call)
{
    return call.createErrorReply(kDisconnected, QStringLiteral("the system bus is away"));
}

}  // namespace korvel::ecs::systembus
