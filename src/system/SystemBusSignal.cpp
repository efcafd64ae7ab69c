#include "system/SystemBusSignal.h"

#include <utility>

#include "core/Lookup.h"
#include "system/SystemBus.h"

namespace korvel::ecs {

SystemBusSignal::SystemBusSignal(const QString& service, const QString& path, const QString& interface,
                                 const QString& name, Received received, QObject* parent)
    : QObject(parent), m_service(service), m_path(path), m_interface(interface), m_name(name),
      m_received(std::move(received)), m_bus(lookup::systemBus())
{
    if (m_bus)
        m_bus->followSignal({m_path, m_interface, m_name}, this);
}

SystemBusSignal::~SystemBusSignal()
{
    if (m_bus)
        m_bus->unfollowSignal({m_path, m_interface, m_name}, this);
}

void SystemBusSignal::received(const QDBusMessage& message)
{
    bool known = false;
    const QString owner = m_bus ? m_bus->owner(m_service, &known) : QString();
    // Before the bus has told the owner the signal is taken: the service's own reads follow.
    if (known && message.service() != owner)
        return;
    if (m_received)
        m_received(message);
}

}  // namespace korvel::ecs
