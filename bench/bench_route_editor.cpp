// The route editor: the length-and-schedule task on a 1000-waypoint route, the XTD calculation on
// 1000 legs (11 000 CATZOC queries through the stand-in), one hover through the route tool on a
// 500-waypoint route (goal: well under 1 ms) and a cell edit over 500 selected rows.
#include <benchmark/benchmark.h>

#include <QHoverEvent>

#include <memory>

#include "BenchWaypoints.h"
#include "RouteBenchCore.h"
#include "SceneFBO.h"
#include "chart/StateType.h"
#include "planning/RoutesEditModel.h"
#include "routes/Routes.h"

namespace {

using korvel::ecs::gui::RoutesEditModel;

// Latitude flips by 0.01 degrees between even and odd waypoints while longitude grows by 0.005, so
// the course changes at every inner waypoint: 54.50/3.000, 54.51/3.005, 54.50/3.010 and so on.
std::shared_ptr<Route> editorZigzag(int count)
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
    return routebench::waitFor([&] { return !editor.isBusy(); });
}

// The GUI root's editor on a stored editorZigzag route.
struct EditorBench : routebench::RouteBenchCore
{
    explicit EditorBench(int waypoints)
    {
        // Without a ready base neither app nor editor may be touched; the constructor then leaves
        // no route behind and ready() reports it to the benchmark.
        if (!RouteBenchCore::ready())
            return;
        auto route = editorZigzag(waypoints);
        app->GetRoutes()->addRoute(route);
        editor->setEditRoute(route);
        // Lets work started by the new route end here, so that it does not run into the first
        // timed pass.
        waitIdle(*editor);
    }
    // Hides the base's ready(). The base is asked first, because editor may only be dereferenced
    // once it is ready.
    bool ready() const { return RouteBenchCore::ready() && editor->isEditing(); }
};

void BM_EditorLengthAndSchedule1000Waypoints(benchmark::State& state)
{
    const auto route = editorZigzag(1000);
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
    // 1001 waypoints give 1000 legs.
    EditorBench bench(1001);
    if (!bench.ready()) {
        state.SkipWithError("editor not ready");
        return;
    }
    auto& gc = bench.sdk->fakeGroundCheckManager();
    int queries = 0;
    for (auto _ : state) {
        // catzocQueries() is a running total, so the difference gives the queries of one pass; at
        // 11 per leg, 1000 legs come to 11 000.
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
    // The tool is activated only after the bench is ready, since the second operand uses the
    // window.
    if (!bench.ready() || !bench.window->activateState(korvel::ecs::gui::StateType::Route)) {
        state.SkipWithError("route tool not ready");
        return;
    }
    auto* scene = static_cast<sim::SceneFBO*>(bench.main)->fakeScene();
    // A waypoint from the middle of the route; the scene is centred on it so that it and the
    // free-water point lie in the view.
    const Waypoint& wp = bench.editor->editableRoute()->waypoints[250];
    scene->setCenter(wp.position);
    scene->setScale(20000);
    QPointF at;
    // Geographic points go in as x = longitude, y = latitude, the reverse of QGeoCoordinate's
    // constructor order.
    scene->convertPoint(ISDKScene::GeoToItem, QPointF(wp.position.longitude(), wp.position.latitude()), at);
    // Alternately on the waypoint and on free water: a highlight and its clearing.
    const QPointF places[] = {at, at + QPointF(0, 150)};
    size_t i = 0;
    for (auto _ : state) {
        // Even passes hit the waypoint, odd ones the point 150 pixels below it, so each event
        // changes the highlight instead of confirming it.
        const QPointF p = places[i++ % 2];
        QHoverEvent event(QEvent::HoverMove, p, p);
        // sendEvent runs the handler before it returns, which puts the whole hover inside the
        // timed pass and lets the event live on the stack.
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
        // The first pass writes 11, the next 10, and so on, so each edit differs from the value
        // already in the rows. The exact comparison holds because speed only ever takes these two
        // literals.
        speed = speed == 10.0 ? 11.0 : 10.0;
        bench.editor->wpDataNewValue(rows, QStringLiteral("plannedSpeedRole"), speed);
        // Only the edit call is timed. The work it leaves running is waited for with the clock
        // stopped, so that it cannot overlap the next edit.
        state.PauseTiming();
        waitIdle(*bench.editor);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorCellEdit500Rows)->Unit(benchmark::kMillisecond);

}  // namespace
