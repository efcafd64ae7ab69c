// The voyage: one tracking step (the engine stand-in's voyage parameters, the prediction with its
// CATZOC query and the three alert passes) on a 500-waypoint route with 2000 event marks, 50 of
// them active (goal: well under 10 ms), and the voyage widget model's data over every row and
// role of that route.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QThread>

#include <memory>

#include "BenchWaypoints.h"
#include "common/HostFixture.h"
#include "core/App.h"
#include "plugin/EventHandOver.h"
#include "plugin/EventProcessor.h"
#include "routes/VoyageProcessor.h"
#include "routes/VoyageWidgetModel.h"
#include "sensors/OwnShip.h"

namespace {

constexpr int kWaypoints = 500;
constexpr int kMarksPerLeg = 4;
constexpr double kLegDegrees = 0.0057;  // about 0.2 NM east at 54.5° N

QGeoCoordinate waypointAt(double i)
{
    // A gentle zigzag, so that every waypoint has a turn.
    const int step = static_cast<int>(i);
    const double lat = 54.5 + ((step % 2) ? 0.0004 : 0.0) + (i - step) * ((step % 2) ? -0.0004 : 0.0004);
    return QGeoCoordinate(lat, 3.0 + i * kLegDegrees);
}

// 500 waypoints, four marks on each leg 0.05 NM apart, each warning 2.5 NM ahead: 50 active.
std::shared_ptr<Route> markedRoute()
{
    auto route = std::make_shared<Route>();
    route->uid = L"bench-voyage";
    route->name = L"Bench voyage";
    for (int i = 0; i < kWaypoints; ++i) {
        Waypoint wp = benchWaypoint(i, waypointAt(i));
        if (i + 1 < kWaypoints) {
            for (int m = 0; m < kMarksPerLeg; ++m) {
                RouteEventMark mark;
                mark.position = waypointAt(i + (m + 0.5) / kMarksPerLeg);
                mark.description = L"Mark " + std::to_wstring(i * kMarksPerLeg + m);
                mark.warningDistance = 2.5;
                mark.id = static_cast<uint64_t>(i * kMarksPerLeg + m + 1);
                wp.eventMarks.push_back(mark);
            }
        }
        route->waypoints.push_back(wp);
    }
    return route;
}

// A started core whose voyage follows the marked route, own ship halfway along it at 12 kn.
struct VoyageBench
{
    testsupport::HostEnv env;
    korvel::ecs::EventProcessorEcdis events;
    std::unique_ptr<korvel::ecs::EventHandOver> handOver;
    korvel::ecs::voyage::VoyageProcessor* voyage = nullptr;

    VoyageBench()
    {
        env.initializeCore();
        for (QObject* root : env.app->getEngine()->rootObjects())
            delete root;
        voyage = env.app->GetVoyageProcessor();
        handOver = std::make_unique<korvel::ecs::EventHandOver>(
            [this](int id, const korvel::event_dispatch::EventIdentity& identity, const std::any& payload) {
                events.ProcessEvent(id, identity, payload);
            });
        env.sdk->fakeRoutesManager().setEventSink(
            [hand = handOver.get()](int id, const std::any& payload,
                                    const korvel::event_dispatch::EventIdentity& identity) {
                hand->post(id, identity, payload);
            });
        // The timer's steps are the benchmark's.
        voyage->setIntervalMs(3'600'000);
        voyage->initialize();
        korvel::ecs::vessel::OwnShip* ship = env.app->GetOwnShip();
        ship->initialize();
        const QGeoCoordinate here = waypointAt(kWaypoints / 2 + 0.1);
        ship->SetPosition(here.latitude(), here.longitude(), 0, 0, 0, 0);
        ship->setSog(12.0);
        ship->setCog(90.0);
        ship->setHdg(90.0, 0);
    }
    ~VoyageBench() { env.sdk->fakeRoutesManager().setEventSink({}); }

    bool start(const std::shared_ptr<Route>& route)
    {
        if (!voyage->activateVoyage(route, 0))
            return false;
        // The engine answers from its own thread, through the hand-over to this one.
        QElapsedTimer waited;
        waited.start();
        while (!voyage->isVoyageActivated() && waited.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return voyage->isVoyageActivated();
    }
    void step() { QMetaObject::invokeMethod(voyage, "trackVoyage"); }
};

void BM_TrackVoyageStep500Waypoints2000Marks(benchmark::State& state)
{
    VoyageBench bench;
    if (!bench.start(markedRoute())) {
        state.SkipWithError("voyage not started");
        return;
    }
    // The first step raises the marks' alerts; the steps measured keep them.
    bench.step();
    for (auto _ : state)
        bench.step();
    std::vector<unsigned> active;
    if (const IVoyageParametersSP last = bench.voyage->lastVoyageParameters())
        last->activeEventMarks(active);
    state.counters["activeMarks"] = static_cast<double>(active.size());
    state.counters["alerts"] = static_cast<double>(bench.env.alerts->alerts().size());
}
BENCHMARK(BM_TrackVoyageStep500Waypoints2000Marks)->Unit(benchmark::kMicrosecond);

void BM_VoyageModelData500Waypoints(benchmark::State& state)
{
    VoyageBench bench;
    korvel::ecs::gui::VoyageWidgetModel model;
    model.initialize();
    if (!bench.start(markedRoute())) {
        state.SkipWithError("voyage not started");
        return;
    }
    bench.step();
    const QList<int> roles = model.roleNames().keys();
    int cells = 0;
    for (auto _ : state) {
        cells = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            for (int role : roles) {
                benchmark::DoNotOptimize(model.data(index, role));
                ++cells;
            }
        }
    }
    state.counters["cells"] = cells;
}
BENCHMARK(BM_VoyageModelData500Waypoints)->Unit(benchmark::kMillisecond);

}  // namespace
