#pragma once
// A started core for the route benchmarks: the engine stand-in, a routes database in a
// temporary directory, a chart window whose "main" scene has started up, the GUI root's
// route editor, and own ship's hull.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>

#include "FakeApplicationSettings.h"
#include "FakeSdkManager.h"
#include "SceneFBO.h"
#include "chart/TolvekWindow.h"
#include "common/CoreReset.h"
#include "core/App.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "planning/RoutesEditModel.h"
#include "routes/FakeRoutesDatabaseManager.h"
#include "sdk/IOwnShipManager.h"
#include "sensors/OwnShip.h"

namespace routebench {

// Runs the event loop until `done` (false after a minute).
inline bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // Checked only after done() has failed, so a condition that already holds returns true
        // without handling an event. A slow done() or event handler can stretch the minute.
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
    return true;
}

struct RouteBenchCore
{
    QTemporaryDir dir;
    std::shared_ptr<sim::FakeSdkManager> sdk = std::make_shared<sim::FakeSdkManager>();
    std::shared_ptr<sim::FakeRoutesDatabaseManager> database;
    sim::FakeApplicationSettings paths;
    korvel::ecs::App* app = nullptr;
    korvel::ecs::gui::TolvekWindow* window = nullptr;
    QQuickItem* main = nullptr;
    korvel::ecs::gui::RoutesEditModel* editor = nullptr;

    RouteBenchCore()
    {
        sim::registerEngineQmlTypes();
        korvel::ecs::gui::registerTolvekWindowQmlType();
        sim::FakeRoutesDatabaseManager::Options options;
        options.databasePath = dir.filePath(QStringLiteral("routes.sqlite"));
        database = std::make_shared<sim::FakeRoutesDatabaseManager>(options);
        app = testsupport::freshApp();
        app->setSdkManager(sdk);
        app->setRoutesDatabaseManager(database);
        app->Initialize(korvel::ecs::App::Zintra_VARUVO, paths.getApplicationPaths());
        QQmlApplicationEngine* engine = app->getEngine();
        // The old roots must go, because the new window is taken below as the first root.
        for (QObject* root : engine->rootObjects())
            delete root;
        engine->loadData(R"(
import QtQuick 2.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
TolvekWindow {
    width: 800; height: 600
    SceneFBO { objectName: "main"; width: 800; height: 600 }
}
)");
        const auto roots = engine->rootObjects();
        window = roots.isEmpty() ? nullptr : qobject_cast<korvel::ecs::gui::TolvekWindow*>(roots.first());
        // The constructor still completes here, so releaseCore runs later as usual; main and
        // editor stay null.
        if (!window)
            return;
        main = window->findChild<QQuickItem*>(QStringLiteral("main"));
        QMetaObject::invokeMethod(window, "onOpenGLContextCreated", Qt::DirectConnection,
                                  Q_ARG(QOpenGLContext*, nullptr));
        app->GetOwnShip()->initialize();
        // 60 ahead and 40 astern give a length of 100; 8 and 12 give a beam of 20, off the centre
        // line.
        if (auto ship = sdk->fakeOwnShipManager().ownShip(0).lock()) {
            for (const auto& [code, value] : {std::pair<int, double>{VAC_CcrpBow, 60.0},
                                              {VAC_CcrpStern, 40.0},
                                              {VAC_CcrpPort, 8.0},
                                              {VAC_CcrpStarboard, 12.0}})
                ship->setAttribute(code, value);
        }
        editor = korvel::ecs::lookup::guiRoot()->routesEditModel();
        if (editor)
            editor->initialize();
    }
    ~RouteBenchCore() { testsupport::releaseCore(); }
    RouteBenchCore(const RouteBenchCore&) = delete;
    RouteBenchCore& operator=(const RouteBenchCore&) = delete;
    bool ready() const { return window && main && editor; }
};

}  // namespace routebench
