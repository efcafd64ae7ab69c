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
#include "SceneFBO.h"
#include "chart/TolvekWindow.h"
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
        if (build == Core)
            initializeWithoutWindow();
        logger->clear();
    }

    // After a Bare build: the core made as the plug-in does, with a window that holds only the
    // "main" scene item (none with `scene` false); that item, or null.
    sim::SceneFBO* initializeWithMainScene(bool scene = true)
    {
        sim::registerEngineQmlTypes();
        korvel::ecs::gui::registerTolvekWindowQmlType();
        initializeWithoutWindow();
        if (!scene)
            return nullptr;
        QQmlApplicationEngine* engine = app->getEngine();
        engine->loadData("import QtQuick 2.15\nimport QtQuick.Window 2.15\nimport SDKQMLGL 1.0\n"
                         "Window { width: 300; height: 300\n"
                         "  SceneFBO { objectName: \"main\"; anchors.fill: parent } }\n");
        return engine->rootObjects().value(0)->findChild<sim::SceneFBO*>("main");
    }

    ~RoadEnv()
    {
        testsupport::releaseCore();
        korvel::logger::LOG::setLogger({});
    }

    // The main window needs the chart engine's scene items: without them its load fails, and
    // the components are made all the same. Once a test of this program has registered them
    // it loads; it goes at once, before it could try to render.
    void initializeWithoutWindow()
    {
        app->Initialize(korvel::ecs::App::Zintra_VARUVO, paths.getApplicationPaths());
        for (QObject* root : app->getEngine()->rootObjects())
            delete root;
        testsupport::takeQtWarnings();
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
