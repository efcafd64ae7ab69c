#pragma once
#include <memory>
#include <string>
#include <vector>

#include "FakeAlertsManager.h"
#include "FakeApplicationSettings.h"
#include "FakeEventDispatcher.h"
#include "FakeInterfaceManager.h"
#include "FakeLogBook.h"
#include "FakeLogger.h"
#include "FakeServices.h"

namespace sim {

// The whole set of host services in one registry, as the host offers them. The registry
// holds the only strong references, so drop() makes a service's weak references expire.
// The chart engine and the sensor manager come from their own libraries: hand them to add().
class Platform
{
public:
    // `root` is the directory of the eight application paths (a temporary one when empty).
    explicit Platform(const QString& root = {});

    std::shared_ptr<FakeInterfaceManager> interfaceManager() const;

    void add(const std::string& id, std::shared_ptr<IBaseInterface> service);
    void remove(const std::string& id);  // absent from now on
    bool drop(const std::string& id);  // gone: references handed out expire
    // Names of the registered interfaces (what the host announces to the module).
    std::vector<std::string> interfaceNames() const;

    // The registered service of that type, or null when absent, dropped or of another type.
    template<class T> std::shared_ptr<T> service(const std::string& id) const
    {
        return std::dynamic_pointer_cast<T>(m_manager->service(id));
    }

    std::shared_ptr<FakeLogger> logger() const;
    std::shared_ptr<FakeEventDispatcher> dispatcher() const;
    std::shared_ptr<FakeApplicationSettings> applicationSettings() const;
    std::shared_ptr<FakeAlertManagerPlugin> alertManagerPlugin() const;
    std::shared_ptr<FakeAlertsManager> alertsManager() const;  // through the plug-in
    std::shared_ptr<FakeMarkers> markers() const;
    std::shared_ptr<FakeRoutes> routes() const;
    std::shared_ptr<FakeSynchronizationPlugin> synchronization() const;
    std::shared_ptr<FakeLogbookPlugin> logbookPlugin() const;
    std::shared_ptr<FakeLogBook> logBook() const;  // through the plug-in
    std::shared_ptr<FakeNavtexPlugin> navtex() const;
    std::shared_ptr<FakeBridgeModule> bridge() const;

private:
    std::shared_ptr<FakeInterfaceManager> m_manager = std::make_shared<FakeInterfaceManager>();
};

}  // namespace sim
