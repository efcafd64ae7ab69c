/*
 * Sets up an application core with fakes in place of the host's services and takes it down again.
 * The constructor binds the logger, gets a new core and hands it the fakes; a test that needs a
 * started core then calls initializeCore. HostEnv keeps its own pointers to the fakes, so a test
 * can steer them and inspect what reached them. The core is shared by the whole process, so only
 * one HostEnv may live at a time: building a second releases the first one's core.
 */
#pragma once
// Host stand-ins bound to a fresh application core. Each test gets a new core;
// `initializeCore` builds its settings, GUI root and components as the plug-in does.
#include <QCoreApplication>
#include <QEvent>

#include <memory>
#include <string>

#include "common/CoreReset.h"
#include "FakeAlertsManager.h"
#include "FakeApplicationSettings.h"
#include "FakeEventDispatcher.h"
#include "FakeLogger.h"
#include "FakeSdkManager.h"
#include "FakeSensorManager.h"
#include "FakeServices.h"
#include "core/App.h"
#include "core/Log.h"

namespace testsupport {

struct HostEnv
{
    std::shared_ptr<sim::FakeLogger> logger = std::make_shared<sim::FakeLogger>();
    std::shared_ptr<sim::FakeSensorManager> sensorManager = std::make_shared<sim::FakeSensorManager>();
    std::shared_ptr<sim::FakeAlertsManager> alerts = std::make_shared<sim::FakeAlertsManager>();
    std::shared_ptr<sim::FakeEventDispatcher> dispatcher = std::make_shared<sim::FakeEventDispatcher>();
    std::shared_ptr<sim::FakeRoutesDatabaseManager> routesDb = std::make_shared<sim::FakeRoutesDatabaseManager>();
    std::shared_ptr<sim::FakeNavtex> navtex = std::make_shared<sim::FakeNavtex>();
    std::shared_ptr<sim::FakeMarkersDatabase> markers = std::make_shared<sim::FakeMarkersDatabase>();
    std::shared_ptr<sim::FakeSdkManager> sdk = std::make_shared<sim::FakeSdkManager>();
    sim::FakeApplicationSettings paths;
    // Not owned; it must not be used after releaseCore or another freshApp.
    korvel::ecs::App* app = nullptr;

    // `services` false leaves every host reference empty (only the logger is bound);
    // `engine` false leaves the chart engine out.
    explicit HostEnv(bool services = true, bool engine = true)
    {
        // Bound before freshApp, so anything logged while the old core goes and the new one is
        // built reaches this logger.
        korvel::logger::LOG::setLogger(logger);
        app = freshApp();
        // Returns before the engine check, so `engine` has no effect when `services` is false.
        if (!services)
            return;
        app->setSensorManager(sensorManager);
        app->setAlertManager(alerts);
        app->setEventDispatcher(dispatcher);
        app->setRoutesDatabaseManager(routesDb);
        app->setNavtex(navtex);
        app->setMarkersDatabase(markers);
        if (engine)
            app->setSdkManager(sdk);
    }

    ~HostEnv()
    {
        // The core goes first, while the logger and the fakes still exist; the members are
        // destroyed only after this body.
        releaseCore();
        korvel::logger::LOG::setLogger({});
    }

    void initializeCore()
    {
        app->Initialize(korvel::ecs::App::Zintra_VARUVO, paths.getApplicationPaths());
        // Drops the lines of the start, so logged() finds only what the test causes afterwards.
        logger->clear();
    }

    bool logged(const std::string& text, int severity = 4) const { return logger->contains(text, severity); }
};

// The name is derived from the id and differs from it: "gps" gets "name-gps", so a mix-up of the
// two shows in a test.
inline korvel::sensors::SensorConfig sensor(const std::string& id, korvel::sensors::SensorType type, bool active = true,
                                            bool enabled = true)
{
    korvel::sensors::SensorConfig c;
    c.id = id;
    c.name = "name-" + id;
    c.type = static_cast<int>(type);
    c.active = active;
    c.enabled = enabled;
    return c;
}

}  // namespace testsupport
