#pragma once
// The module's system bus connection for a test that makes no whole core.
#include "core/App.h"
#include "system/SystemBus.h"

namespace testsupport {

// The application's system bus connection for a test without the whole core: made, handed to the
// core (lookup::systemBus()) and ended with the object.
class ScopedSystemBus
{
public:
    ScopedSystemBus()
    {
        korvel::ecs::App* app = korvel::ecs::App::GetInstance();
        m_previous = app->systemBus();
        app->setSystemBus(&m_bus);
    }
    ~ScopedSystemBus()
    {
        m_bus.stop();
        korvel::ecs::App* app = korvel::ecs::App::GetInstance();
        if (app && app->systemBus() == &m_bus)
            app->setSystemBus(m_previous);
    }
    ScopedSystemBus(const ScopedSystemBus&) = delete;
    ScopedSystemBus& operator=(const ScopedSystemBus&) = delete;

    korvel::ecs::SystemBus& bus() { return m_bus; }

private:
    korvel::ecs::SystemBus m_bus;
    korvel::ecs::SystemBus* m_previous = nullptr;
};

}  // namespace testsupport
