// The chart window's hot paths: one frame of its main scene after start-up, mouse input
// through the state machine into pan and zoom, the scene survey of the status indicators, and
// the motion modes run at every own-ship position, course and heading.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QWheelEvent>

#include "common/CoreReset.h"
#include "FakeApplicationSettings.h"
#include "FakeLogBook.h"
#include "FakeSdkManager.h"
#include "SceneFBO.h"
#include "ScenePainter.h"
#include "chart/MotionModeStrategies.h"
#include "chart/StateMachine.h"
#include "chart/TolvekWindow.h"
#include "chart/ViewingState.h"
#include "sdk/IScene.h"
#include "core/App.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace {

const char* const kWindow = R"(
import QtQuick 2.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
TolvekWindow {
    width: 1280; height: 1024
    SceneFBO { objectName: "main"; width: 1280; height: 1024 }
    SceneFBO { objectName: "overview"; width: 300; height: 300 }
}
)";

// A core with the engine stand-in and a started chart window over the shipped data set.
struct StartedWindow
{
    std::shared_ptr<sim::FakeSdkManager> sdk = std::make_shared<sim::FakeSdkManager>();
    std::shared_ptr<sim::FakeLogBook> logbook = std::make_shared<sim::FakeLogBook>();
    sim::FakeApplicationSettings paths;
    korvel::ecs::App* app = nullptr;
    korvel::ecs::gui::TolvekWindow* window = nullptr;
    sim::SceneFBO* main = nullptr;

    StartedWindow()
    {
        sim::registerEngineQmlTypes();
        korvel::ecs::gui::registerTolvekWindowQmlType();
        app = testsupport::freshApp();
        app->setSdkManager(sdk);
        app->setLogBook(logbook);
        app->Initialize(korvel::ecs::App::Zintra_VARUVO, paths.getApplicationPaths());
        QQmlApplicationEngine* engine = app->getEngine();
        for (QObject* root : engine->rootObjects())
            delete root;
        engine->loadData(kWindow);
        window = engine->rootObjects().isEmpty()
                     ? nullptr
                     : qobject_cast<korvel::ecs::gui::TolvekWindow*>(engine->rootObjects().first());
        if (!window)
            return;
        main = window->findChild<sim::SceneFBO*>(QStringLiteral("main"));
        QMetaObject::invokeMethod(window, "onOpenGLContextCreated", Qt::DirectConnection,
                                  Q_ARG(QOpenGLContext*, nullptr));
        if (main) {
            main->fakeScene()->setCenter(QGeoCoordinate(54.4895, 2.945));
            main->fakeScene()->setScale(40000);
        }
    }

    ~StartedWindow() { testsupport::releaseCore(); }
};

void BM_ChartWindowMainFrame(benchmark::State& state)
{
    StartedWindow started;
    if (!started.main) {
        state.SkipWithError("chart window did not start");
        return;
    }
    sim::FakeSDKScene* scene = started.main->fakeScene();
    if (!scene->chartStore() || scene->chartStore()->cellsByScale().empty()) {
        state.SkipWithError("no chart data (data/charts)");
        return;
    }
    QImage image(1280, 1024, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        sim::paintScene(painter, scene->snapshot());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChartWindowMainFrame)->Unit(benchmark::kMillisecond);

// A drag step and a wheel step delivered to the scene item as Qt events.
void BM_ChartWindowPanZoomInput(benchmark::State& state)
{
    StartedWindow started;
    if (!started.main) {
        state.SkipWithError("chart window did not start");
        return;
    }
    QQuickItem* item = started.main;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(640, 512), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item, &press);
    double x = 640;
    double step = 3;
    for (auto _ : state) {
        x += step;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 512), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(item, &move);
        QWheelEvent wheel(QPointF(x, 512), QPointF(x, 512), QPoint(), QPoint(0, step > 0 ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(item, &wheel);
        step = -step;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChartWindowPanZoomInput);

// One scene survey as the window's pool runs it every 2 s (goal: well inside that period),
// own ship in the approach cell, its findings applied on this thread.
void BM_SceneInfoCollection(benchmark::State& state)
{
    StartedWindow started;
    if (!started.main) {
        state.SkipWithError("chart window did not start");
        return;
    }
    started.window->setSceneInfoInterval(24 * 3600 * 1000);
    started.sdk->fakeOwnShipManager().fakeOwnShip(0)->setPosition(QGeoCoordinate(54.4895, 2.945));
    for (auto _ : state) {
        if (!started.window->startSceneInfoCollection()) {
            state.SkipWithError("survey not started");
            return;
        }
        started.window->sceneInfoPool().waitForDone();
        QCoreApplication::processEvents();
    }
    if (started.logbook->encRecords().size() != 1)
        state.SkipWithError("expected one ENC record");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SceneInfoCollection)->Unit(benchmark::kMicrosecond);

// The pick under the pointer as every ARPA hover move and every click run it: the pick square,
// the objects in it and the choice of those that can be acted on (goal: below 1 ms, the rate of
// mouse moves), in the approach cell of the demo chart.
void BM_PickUnderCursor(benchmark::State& state)
{
    StartedWindow started;
    auto* scene = dynamic_cast<IScene*>(static_cast<QObject*>(started.main));
    korvel::ecs::gui::ViewingState* viewing = nullptr;
    if (started.window && started.window->stateMachine())
        for (auto* candidate : started.window->stateMachine()->findChildren<korvel::ecs::gui::ViewingState*>())
            if (candidate->getStateType() == korvel::ecs::gui::StateType::Viewing)
                viewing = candidate;
    if (!scene || !viewing) {
        state.SkipWithError("chart window did not start");
        return;
    }
    const QPointF position(640, 512);
    size_t picked = 0;
    for (auto _ : state) {
        std::list<std::shared_ptr<IChartObject>> objects;
        if (!viewing->getObjectsFromScene(scene, position, objects)) {
            state.SkipWithError("pick failed");
            return;
        }
        picked = objects.size();
        viewing->onObjectsClicked(std::move(objects), position);
    }
    if (picked == 0)
        state.SkipWithError("nothing under the pointer");
    state.counters["objects"] = static_cast<double>(picked);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PickUnderCursor)->Unit(benchmark::kMicrosecond);

// One run of each main-scene motion mode (argument: motion mode × 5 + orientation) for one
// own-ship signal, with tracking on and the reset edge at 50 %, so that the true-motion modes
// convert own ship (kinds 9 then 3) and re-centre at every run and the relative ones place it
// at a fixing position off the centre (kinds 7 then 6). Three signals arrive per fix: a run
// well under a millisecond leaves the fix rate far behind.
void BM_MainMotionStrategyExec(benchmark::State& state)
{
    StartedWindow started;
    auto* strategy = started.window ? started.window->mainMotionStrategy() : nullptr;
    auto* ecs = started.app ? started.app->GetSettings()->ecsSettings() : nullptr;
    if (!strategy || !ecs) {
        state.SkipWithError("chart window did not start");
        return;
    }
    using korvel::ecs::settings::EcsSettings;
    ecs->setSetting(EcsSettings::OWNSHIP_TRACKING_ENABLED, true, false);
    ecs->setSetting(EcsSettings::RESET_DISPLAY_EDGE_PERCENT, 50, false);
    ecs->setSetting(EcsSettings::FIXING_POSITION_X, 100, false);
    ecs->setSetting(EcsSettings::FIXING_POSITION_Y, -150, false);
    ecs->setSetting(EcsSettings::MOTION_MODE, static_cast<int>(state.range(0) / 5), false);
    ecs->setSetting(EcsSettings::CHART_ORIENTATION, static_cast<int>(state.range(0) % 5), false);
    korvel::ecs::vessel::OwnShip* ship = started.app->GetOwnShip();
    ship->SetPosition(54.4895, 2.945, 0, 0, 0, 0);
    ship->setCog(75.0);
    ship->setHdg(80.0, 0.0);
    double heading = 80.0;
    for (auto _ : state) {
        strategy->exec();
        // A turn of a few degrees each time, as a ship under way gives.
        heading = heading > 100.0 ? 60.0 : heading + 3.0;
        state.PauseTiming();
        ship->setHdg(heading, 0.0);
        state.ResumeTiming();
    }
    state.SetLabel(strategy->strategyName().toStdString());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MainMotionStrategyExec)->DenseRange(0, 9)->Unit(benchmark::kMicrosecond);

// One step of the overview's tracking: course up, own ship a third below the centre.
void BM_OverviewTrack(benchmark::State& state)
{
    StartedWindow started;
    auto* strategy = started.window ? started.window->overviewMotionStrategy() : nullptr;
    if (!strategy) {
        state.SkipWithError("chart window did not start");
        return;
    }
    korvel::ecs::vessel::OwnShip* ship = started.app->GetOwnShip();
    ship->SetPosition(54.4895, 2.945, 0, 0, 0, 0);
    ship->setCog(75.0);
    started.app->GetSettings()->ecsSettings()->setSetting(
        korvel::ecs::settings::EcsSettings::OVERVIEW_OWNSHIP_TRACKING_ENABLED, true, false);
    if (!strategy->isTracking()) {
        state.SkipWithError("overview does not track");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(strategy->ownship_track());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OverviewTrack)->Unit(benchmark::kMicrosecond);

}  // namespace
