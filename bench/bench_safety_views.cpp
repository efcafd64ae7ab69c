// The safety views' hot paths: the alert list's rebuild with 200 alerts while event 11 arrives
// 100 times a second (one rebuild per burst), the grounding-check strip's marks from 1,000 found
// and 1,000 manoeuvre-zone objects (GUI thread; goal: within a frame, 16 ms), and the depth
// diagram's points over 15 minutes at 10 Hz (9,000 samples) with the cost of one append.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <GeographicLib/Geodesic.hpp>

#include <random>

#include "FakeAlertsManager.h"
#include "FakeApplicationSettings.h"
#include "FakeChartObjects.h"
#include "FakeSdkManager.h"
#include "common/CoreReset.h"
#include "core/App.h"
#include "safety/AlertModel.h"
#include "safety/EchoSounderDiagramModel.h"
#include "safety/GroundCheckWidgetModel.h"

namespace {

namespace bam = korvel::bam;
using namespace korvel::ecs::gui;

// A core bound to an alert manager holding `count` alerts of every priority.
struct AlertsCore
{
    std::shared_ptr<sim::FakeAlertsManager> alerts = std::make_shared<sim::FakeAlertsManager>();
    korvel::ecs::App* app = nullptr;

    explicit AlertsCore(int count)
    {
        app = testsupport::freshApp();
        app->setAlertManager(alerts);
        for (int i = 0; i < count; ++i) {
            auto key = alerts->createKey("", "Alert " + std::to_string(i), 3000 + i);
            alerts->raise(key, i % 4, bam::CategoryA, L"A", L"Alert text", L"Alert text");
        }
    }
    ~AlertsCore() { testsupport::releaseCore(); }
};

// One rebuild of 200 rows: asked, sorted, handed to the views.
void BM_AlertListRebuild200(benchmark::State& state)
{
    AlertsCore core(200);
    AlertModel model;
    model.initialize();
    for (auto _ : state)
        model.updateAlertsWidgetData();
    benchmark::DoNotOptimize(model.rowCount());
}
BENCHMARK(BM_AlertListRebuild200)->Unit(benchmark::kMicrosecond);

// A second of traffic: 100 changes delivered, then the event loop's turn. Counts the rebuilds
// the burst cost.
void BM_AlertListBurstOf100Changes(benchmark::State& state)
{
    AlertsCore core(200);
    AlertModel model;
    model.initialize();
    const auto alert = core.alerts->alerts().front();
    int rebuilds = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++rebuilds; });
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            model.onAlertsChanged({bam::ReasonUpdated, alert});
        QCoreApplication::processEvents();
    }
    state.counters["rebuilds per burst"] = double(rebuilds) / double(state.iterations());
}
BENCHMARK(BM_AlertListBurstOf100Changes)->Unit(benchmark::kMicrosecond);

const QGeoCoordinate kShip(54.5, 3.0);

QPointF ahead(double bearing, double metres)
{
    double lat = 0, lon = 0;
    GeographicLib::Geodesic::WGS84().Direct(kShip.latitude(), kShip.longitude(), bearing, metres, lat, lon);
    return {lon, lat};
}

// 1,000 objects within 1 NM ahead: 60 % points, 20 % lines of 20 vertices, 20 % areas of 40.
std::vector<IChartObjectSP> foundObjects()
{
    std::mt19937 random(30);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<IChartObjectSP> objects;
    for (int i = 0; i < 1000; ++i) {
        auto object = std::make_shared<sim::FakeChartObject>();
        object->id = i + 1;
        const double kind = unit(random);
        const double bearing = (unit(random) - 0.5) * 40.0;
        const double distance = 200.0 + unit(random) * 1600.0;
        if (kind < 0.6) {
            object->classCode = 153;
            object->geometry.type = sim::FeatureGeometry::Point;
            object->geometry.parts = {{ahead(bearing, distance)}};
        } else if (kind < 0.8) {
            object->classCode = 21;
            object->geometry.type = sim::FeatureGeometry::Line;
            std::vector<QPointF> line;
            for (int v = 0; v < 20; ++v)
                line.push_back(ahead(bearing + v * 0.5, distance + v * 10.0));
            object->geometry.parts = {line};
        } else {
            object->classCode = 42;
            object->geometry.type = sim::FeatureGeometry::Area;
            std::vector<QPointF> ring;
            for (int v = 0; v < 40; ++v)
                ring.push_back(
                    ahead(bearing + 3.0 * std::sin(v * M_PI / 20), distance + 100.0 * std::cos(v * M_PI / 20)));
            object->geometry.parts = {ring};
        }
        objects.push_back(object);
    }
    return objects;
}

// The marks of one finished check, as onGroundingCheckFinished makes them on the GUI thread.
// Arg 0: the manoeuvre-zone list holds the found objects themselves; 1: 1,000 other objects,
// so that every found object is compared with each of them.
void BM_GroundCheckMarks1000Found1000InZone(benchmark::State& state)
{
    auto sdk = std::make_shared<sim::FakeSdkManager>();
    GroundCheckWidgetModel model;
    model.setCollaborators(nullptr, sdk);
    model.setScanZoneAngle(30);
    const auto found = foundObjects();
    const auto inZone = state.range(0) == 0 ? found : foundObjects();
    auto parameters = std::make_shared<GroundingCheckParameters>();
    parameters->course = 0;
    parameters->lengthNm = 1;
    std::vector<GroundCheckWidgetModel::Hazard> hazards;
    for (auto _ : state) {
        hazards.clear();
        model.createHazardsFromObjects(kShip, parameters, found, inZone, hazards);
    }
    state.counters["marks"] = double(hazards.size());
}
BENCHMARK(BM_GroundCheckMarks1000Found1000InZone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 15 minutes of DPT samples at 10 Hz.
struct Diagram
{
    qint64 now = 1765533600000;
    EchoSounderDiagramModel model;
    Diagram()
    {
        model.setClock([this] { return now; });
        model.setZe(0);
        model.setZk(0);
        model.setZo(0);
        model.getInitData(4500, 300, 20, 50, 5);
        for (int i = 0; i < 9000; ++i) {
            model.addDptPoint(10.0 + std::sin(i / 100.0), 0, 0);
            now += 100;
        }
    }
};

void BM_EchoPointsLists9000(benchmark::State& state)
{
    korvel::ecs::App* app = testsupport::freshApp();  // no services: no alert evaluation
    Q_UNUSED(app);
    Diagram diagram;
    for (auto _ : state)
        benchmark::DoNotOptimize(diagram.model.getPointsLists());
    testsupport::releaseCore();
}
BENCHMARK(BM_EchoPointsLists9000)->Unit(benchmark::kMicrosecond);

// One append to a full history: the oldest sample goes at the same time.
void BM_EchoAppendWithPrune(benchmark::State& state)
{
    korvel::ecs::App* app = testsupport::freshApp();
    Q_UNUSED(app);
    Diagram diagram;
    for (auto _ : state) {
        diagram.now += 100;
        diagram.model.addDptPoint(12.0, 0, 0);
    }
    state.counters["samples"] = double(diagram.model.dptSamples().size());
    testsupport::releaseCore();
}
BENCHMARK(BM_EchoAppendWithPrune)->Unit(benchmark::kMicrosecond);

}  // namespace
