#include "system/SystemBusService.h"

#include <utility>

#include "core/Lookup.h"
#include "core/utils/HandOver.h"
#include "system/SystemBus.h"

namespace korvel::ecs {

SystemBusService::SystemBusService(const QString& service, QObject* parent)
    : QObject(parent), m_service(service), m_bus(lookup::systemBus())
{
    if (!m_bus)
        return;
    connect(m_bus, &SystemBus::ownerChanged, this, [this](const QString& changed, const QString& owner) {
        if (changed == m_service)
            told(owner);
    });
    connect(m_bus, &SystemBus::ownerKnown, this, [this](const QString& asked, const QString& owner) {
        // Absent at the start: not available until its name appears, nothing to tell.
        if (asked == m_service && (!owner.isEmpty() || m_present))
            told(owner);
    });
    bool known = false;
    m_bus->owner(m_service, &known);
    // Known already (another follower asked): told as the answer would be, once the caller
    // has connected to the signals.
    if (known) {
        postTo(this, [this] {
            bool stillKnown = false;
            const QString owner = m_bus ? m_bus->owner(m_service, &stillKnown) : QString();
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

}  // namespace korvel::ecs
