#pragma once
// A fresh application core bound to host and engine stand-ins, for the tests of the sensor road.
#include <QCoreApplication>
#include <QEvent>
#include <QQmlApplicationEngine>

#include <memory>
#include <string>

#include "FakeAlertsManager.h"
#include "FakeApplicationSettings.h"
#include "FakeEventDispatcher.h"
#include "FakeLogger.h"
#include "FakeSdkManager.h"
#include "FakeSensorManager.h"
#include "common/CoreReset.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "core/Log.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"

namespace road_test {

using testsupport::freshApp;

struct RoadEnv
{
    enum Build { Bare, Core };

    std::shared_ptr<sim::FakeLogger> logger = std::make_shared<sim::FakeLogger>();
    std::shared_ptr<sim::FakeSensorManager> sensorManager = std::make_shared<sim::FakeSensorManager>();
    std::shared_ptr<sim::FakeAlertsManager> alerts = std::make_shared<sim::FakeAlertsManager>();
    std::shared_ptr<sim::FakeSdkManager> sdk = std::make_shared<sim::FakeSdkManager>();
    sim::FakeApplicationSettings paths;
    korvel::ecs::App* app = nullptr;

    // Core: settings, GUI root and components made as the plug-in does. Bare: services only.
    explicit RoadEnv(Build build = Core)
    {
        korvel::logger::LOG::setLogger(logger);
        app = freshApp();
        app->setSensorManager(sensorManager);
        app->setAlertManager(alerts);
        app->setSdkManager(sdk);
        if (build == Core) {
            app->Initialize(korvel::ecs::App::Zintra_VARUVO, paths.getApplicationPaths());
            // The main window needs the chart engine's scene items: without them its load
            // fails, and the components are made all the same. Once a test of this program
            // has registered them it loads; it goes at once, before it could try to render.
            for (QObject* root : app->getEngine()->rootObjects())
                delete root;
            testsupport::takeQtWarnings();
        }
        logger->clear();
    }

    ~RoadEnv()
    {
        testsupport::releaseCore();
        korvel::logger::LOG::setLogger({});
    }

    korvel::ecs::vessel::OwnShip* ownShip() const { return app->GetOwnShip(); }
    korvel::ecs::sensorsProc::Sensors* sensors() const { return app->GetSensors(); }
    std::shared_ptr<sim::FakeSdkOwnShip> engineShip(int index = 0) const
    {
        return sdk->fakeOwnShipManager().fakeOwnShip(index);
    }

    bool logged(const std::string& text, int severity = 4) const { return logger->contains(text, severity); }
};

}  // namespace road_test
