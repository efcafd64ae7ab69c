// The route editor: the length-and-schedule task on a 1000-waypoint route, the XTD calculation on
// 1000 legs (11 000 CATZOC queries through the stand-in), one hover through the route tool on a
// 500-waypoint route (goal: well under 1 ms) and a cell edit over 500 selected rows.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHoverEvent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include "BenchWaypoints.h"
#include "FakeApplicationSettings.h"
#include "FakeSdkManager.h"
#include "SceneFBO.h"
#include "chart/StateType.h"
#include "chart/TolvekWindow.h"
#include "common/CoreReset.h"
#include "core/App.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "planning/RoutesEditModel.h"
#include "routes/FakeRoutesDatabaseManager.h"
#include "routes/Routes.h"
#include "sdk/IOwnShipManager.h"
#include "sensors/OwnShip.h"

namespace {

using korvel::ecs::gui::RoutesEditModel;

const char* const kWindow = R"(
import QtQuick 2.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
TolvekWindow {
    width: 800; height: 600
    SceneFBO { objectName: "main"; width: 800; height: 600 }
}
)";

std::shared_ptr<Route> zigzag(int count)
{
    auto route = std::make_shared<Route>();
    route->uid = L"bench";
    route->etd = 1750000000;
    for (int i = 0; i < count; ++i)
        route->waypoints.push_back(benchWaypoint(i, QGeoCoordinate(54.5 + (i % 2) * 0.01, 3.0 + 0.005 * i)));
    return route;
}

bool waitIdle(RoutesEditModel& editor)
{
    QElapsedTimer timer;
    timer.start();
    while (editor.isBusy()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(100);
    }
    return true;
}

// A started core with a chart window and the route tool, the GUI root's editor on a route.
struct EditorBench
{
    QTemporaryDir dir;
    std::shared_ptr<sim::FakeSdkManager> sdk = std::make_shared<sim::FakeSdkManager>();
    std::shared_ptr<sim::FakeRoutesDatabaseManager> database;
    sim::FakeApplicationSettings paths;
    korvel::ecs::App* app = nullptr;
    korvel::ecs::gui::TolvekWindow* window = nullptr;
    QQuickItem* main = nullptr;
    RoutesEditModel* editor = nullptr;

    explicit EditorBench(int waypoints)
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
        for (QObject* root : engine->rootObjects())
            delete root;
        engine->loadData(kWindow);
        const auto roots = engine->rootObjects();
        window = roots.isEmpty() ? nullptr : qobject_cast<korvel::ecs::gui::TolvekWindow*>(roots.first());
        if (!window)
            return;
        main = window->findChild<QQuickItem*>(QStringLiteral("main"));
        QMetaObject::invokeMethod(window, "onOpenGLContextCreated", Qt::DirectConnection,
                                  Q_ARG(QOpenGLContext*, nullptr));
        app->GetOwnShip()->initialize();
        if (auto ship = sdk->fakeOwnShipManager().ownShip(0).lock()) {
            for (const auto& [code, value] : {std::pair<int, double>{VAC_CcrpBow, 60.0},
                                              {VAC_CcrpStern, 40.0},
                                              {VAC_CcrpPort, 8.0},
                                              {VAC_CcrpStarboard, 12.0}})
                ship->setAttribute(code, value);
        }
        editor = korvel::ecs::lookup::guiRoot()->routesEditModel();
        if (!editor)
            return;
        editor->initialize();
        auto route = zigzag(waypoints);
        app->GetRoutes()->addRoute(route);
        editor->setEditRoute(route);
        waitIdle(*editor);
    }
    ~EditorBench() { testsupport::releaseCore(); }
    bool ready() const { return window && main && editor && editor->isEditing(); }
};

void BM_EditorLengthAndSchedule1000Waypoints(benchmark::State& state)
{
    const auto route = zigzag(1000);
    double length = 0.0;
    std::vector<WaypointSchedule> schedule;
    for (auto _ : state) {
        RoutesEditModel::routeLengthAndSchedule(*route, length, schedule);
        benchmark::DoNotOptimize(schedule.data());
    }
    state.counters["NM"] = length;
    state.counters["entries"] = static_cast<double>(schedule.size());
}
BENCHMARK(BM_EditorLengthAndSchedule1000Waypoints)->Unit(benchmark::kMicrosecond);

void BM_EditorCalculateXtd1000Legs(benchmark::State& state)
{
    EditorBench bench(1001);
    if (!bench.ready()) {
        state.SkipWithError("editor not ready");
        return;
    }
    auto& gc = bench.sdk->fakeGroundCheckManager();
    int queries = 0;
    for (auto _ : state) {
        const int before = gc.catzocQueries();
        bench.editor->calculateXTD();
        if (!waitIdle(*bench.editor))
            state.SkipWithError("task did not end");
        queries = gc.catzocQueries() - before;
    }
    state.counters["catzocQueries"] = queries;
}
BENCHMARK(BM_EditorCalculateXtd1000Legs)->Unit(benchmark::kMillisecond);

void BM_RouteToolHover500Waypoints(benchmark::State& state)
{
    EditorBench bench(500);
    if (!bench.ready() || !bench.window->activateState(korvel::ecs::gui::StateType::Route)) {
        state.SkipWithError("route tool not ready");
        return;
    }
    auto* scene = static_cast<sim::SceneFBO*>(bench.main)->fakeScene();
    const Waypoint& wp = bench.editor->editableRoute()->waypoints[250];
    scene->setCenter(wp.position);
    scene->setScale(20000);
    QPointF at;
    scene->convertPoint(ISDKScene::GeoToItem, QPointF(wp.position.longitude(), wp.position.latitude()), at);
    // Alternately on the waypoint and on free water: a highlight and its clearing.
    const QPointF places[] = {at, at + QPointF(0, 150)};
    size_t i = 0;
    for (auto _ : state) {
        const QPointF p = places[i++ % 2];
        QHoverEvent event(QEvent::HoverMove, p, p);
        QCoreApplication::sendEvent(bench.main, &event);
    }
}
BENCHMARK(BM_RouteToolHover500Waypoints)->Unit(benchmark::kMicrosecond);

void BM_EditorCellEdit500Rows(benchmark::State& state)
{
    EditorBench bench(500);
    if (!bench.ready()) {
        state.SkipWithError("editor not ready");
        return;
    }
    QVariantList rows;
    for (int row = 0; row < 500; ++row)
        rows << row;
    double speed = 10.0;
    for (auto _ : state) {
        speed = speed == 10.0 ? 11.0 : 10.0;
        bench.editor->wpDataNewValue(rows, QStringLiteral("plannedSpeedRole"), speed);
        state.PauseTiming();
        waitIdle(*bench.editor);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorCellEdit500Rows)->Unit(benchmark::kMillisecond);

}  // namespace
