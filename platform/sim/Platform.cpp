#include "Platform.h"

namespace sim {

Platform::Platform(const QString& root)
{
    namespace ids = korvel::ids;
    auto dispatcher = std::make_shared<FakeEventDispatcher>();
    auto alerts = std::make_shared<FakeAlertManagerPlugin>();
    auto logbook = std::make_shared<FakeLogbookPlugin>();
    // The alert manager is handed its dispatcher and logbook directly, not through the registry.
    // Registering another dispatcher later therefore does not by itself change the one it was
    // given here.
    alerts->manager()->setEventDispatcher(dispatcher);
    alerts->manager()->setLogBook(logbook->logBook());

    auto logger = std::make_shared<FakeLogger>();
    auto routes = std::make_shared<FakeRoutes>();
    // Also a direct link, made before the routes service is registered and can be found by others.
    routes->manager()->setLogger(logger);
    m_manager->registerInterface(ids::kLogger, logger);
    m_manager->registerInterface(ids::kEventDispatcher, dispatcher);
    // The only service here that takes the root passed to the platform.
    m_manager->registerInterface(ids::kApplicationSettings, std::make_shared<FakeApplicationSettings>(root));
    m_manager->registerInterface(ids::kAlertManager, alerts);
    m_manager->registerInterface(ids::kMarkers, std::make_shared<FakeMarkers>());
    m_manager->registerInterface(ids::kRoutes, routes);
    m_manager->registerInterface(ids::kSynchronization, std::make_shared<FakeSynchronizationPlugin>());
    m_manager->registerInterface(ids::kLogbook, logbook);
    m_manager->registerInterface(ids::kNavtex, std::make_shared<FakeNavtexPlugin>());
    m_manager->registerInterface(ids::kBridge, std::make_shared<FakeBridgeModule>());
}

std::shared_ptr<FakeInterfaceManager> Platform::interfaceManager() const
{
    return m_manager;
}

// Only registers the service; none of the constructor's connections are made for it, so a caller
// that adds a replacement has to connect it.
void Platform::add(const std::string& id, std::shared_ptr<IBaseInterface> service)
{
    m_manager->registerInterface(id, std::move(service));
}

void Platform::remove(const std::string& id)
{
    m_manager->unregisterInterface(id);
}

bool Platform::drop(const std::string& id)
{
    return m_manager->drop(id);
}

std::vector<std::string> Platform::interfaceNames() const
{
    std::vector<std::string> names;
    for (const auto& id : m_manager->ids())
        if (const auto service = m_manager->service(id))
            names.push_back(service->interfaceInfo().name);
    return names;
}

std::shared_ptr<FakeLogger> Platform::logger() const
{
    return service<FakeLogger>(korvel::ids::kLogger);
}

std::shared_ptr<FakeEventDispatcher> Platform::dispatcher() const
{
    return service<FakeEventDispatcher>(korvel::ids::kEventDispatcher);
}

std::shared_ptr<FakeApplicationSettings> Platform::applicationSettings() const
{
    return service<FakeApplicationSettings>(korvel::ids::kApplicationSettings);
}

std::shared_ptr<FakeAlertManagerPlugin> Platform::alertManagerPlugin() const
{
    return service<FakeAlertManagerPlugin>(korvel::ids::kAlertManager);
}

std::shared_ptr<FakeAlertsManager> Platform::alertsManager() const
{
    const auto plugin = alertManagerPlugin();
    // Guards against the plugin having been removed, since calling manager() on a null plugin
    // would crash.
    return plugin ? plugin->manager() : nullptr;
}

std::shared_ptr<FakeMarkers> Platform::markers() const
{
    return service<FakeMarkers>(korvel::ids::kMarkers);
}

std::shared_ptr<FakeRoutes> Platform::routes() const
{
    return service<FakeRoutes>(korvel::ids::kRoutes);
}

std::shared_ptr<FakeSynchronizationPlugin> Platform::synchronization() const
{
    return service<FakeSynchronizationPlugin>(korvel::ids::kSynchronization);
}

std::shared_ptr<FakeLogbookPlugin> Platform::logbookPlugin() const
{
    return service<FakeLogbookPlugin>(korvel::ids::kLogbook);
}

std::shared_ptr<FakeLogBook> Platform::logBook() const
{
    const auto plugin = logbookPlugin();
    // Same rule as in alertsManager: no plugin gives a null logbook, which callers must check for.
    return plugin ? plugin->logBook() : nullptr;
}

std::shared_ptr<FakeNavtexPlugin> Platform::navtex() const
{
    return service<FakeNavtexPlugin>(korvel::ids::kNavtex);
}

std::shared_ptr<FakeBridgeModule> Platform::bridge() const
{
    return service<FakeBridgeModule>(korvel::ids::kBridge);
}

}  // namespace sim
