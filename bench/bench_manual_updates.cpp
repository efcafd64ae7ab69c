// The manual-updates hot paths. The history page loads every stored object on the pool and the
// GUI thread rebuilds the tree: goal, the rebuild well inside a frame (16 ms) and the load under
// a second for 5,000 objects. Every own-ship position recomputes the four markers and redraws
// both scenes' layers: goal, well inside 1 ms (positions come once a second or faster).
#include <benchmark/benchmark.h>

#include <cmath>

#include <QCoreApplication>
#include <QGeoCoordinate>

#include "FakeApplicationSettings.h"
#include "FakeSdkManager.h"
#include "FakeServices.h"
#include "common/CoreReset.h"
#include "core/App.h"
#include "sensors/OwnShip.h"
#include "userobjects/ManualUpdatesHistoryTreeModel.h"
#include "userobjects/MarkersModel.h"

namespace {

std::vector<QGeoCoordinate> outline(int n, double lat, double lon)
{
    std::vector<QGeoCoordinate> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        points.emplace_back(lat + 0.01 * std::sin(a), lon + 0.017 * std::cos(a));
    }
    return points;
}

// 5,000 user-chart areas of 50 points with two slaves each, held by the engine stand-in.
void BM_HistoryLoadAndRebuild(benchmark::State& state)
{
    auto sdk = std::make_shared<sim::FakeSdkManager>();
    korvel::ecs::App* app = testsupport::freshApp();
    app->setSdkManager(sdk);
    sim::FakeUserObjectsManager& store = sdk->fakeUserObjectsManager();
    for (int i = 0; i < 5000; ++i) {
        MU::MasterObject o;
        o.themeName = L"Mariners Objects";
        o.name = L"Caution area";
        o.geometry.type = 4;
        o.geometry.points = outline(50, 54.0 + i % 100 * 0.02, 3.0 + i / 100 * 0.03);
        o.slaves.resize(2);
        o.slaves[0].name = L"Light";
        o.slaves[1].name = L"Notice";
        if (!store.createUserChartFeature(o)) {
            state.SkipWithError("the stand-in refused an object");
            testsupport::releaseCore();
            return;
        }
    }
    const bool rebuild = state.range(0) == 1;
    korvel::ecs::gui::ManualUpdatesHistoryTreeModel model;
    model.refresh();
    model.waitForLoads();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    for (auto _ : state) {
        if (rebuild) {
            benchmark::DoNotOptimize(model.prepareData(0, 0));
        } else {
            model.refresh();
            model.waitForLoads();
            state.PauseTiming();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            state.ResumeTiming();
        }
    }
    if (model.rowCount() != 1 || model.rowCount(model.index(0, 0)) != 5000)
        state.SkipWithError("the tree does not hold the objects");
    testsupport::releaseCore();
}
BENCHMARK(BM_HistoryLoadAndRebuild)->ArgName("rebuild")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One own-ship position with four markers: four inverse geodesics, one dataChanged, two layers.
void BM_MarkersOnPosition(benchmark::State& state)
{
    auto sdk = std::make_shared<sim::FakeSdkManager>();
    auto markers = std::make_shared<sim::FakeMarkersDatabase>();
    for (int i = 1; i <= 4; ++i)
        markers->insertMarker({i, QGeoCoordinate(54.4 + 0.05 * i, 2.9 + 0.05 * i), 0, 0, 0});
    sim::FakeApplicationSettings paths;
    korvel::ecs::App* app = testsupport::freshApp();
    app->setSdkManager(sdk);
    app->setMarkersDatabase(markers);
    app->Initialize(korvel::ecs::App::Zintra_VARUVO, paths.getApplicationPaths());
    korvel::ecs::gui::MarkersModel model;
    if (model.rowCount() != 4) {
        state.SkipWithError("markers not read");
        testsupport::releaseCore();
        return;
    }
    // The figures are measured from own ship's present position.
    app->GetOwnShip()->initialize();
    app->GetOwnShip()->SetPosition(54.5, 3.0, 0, 0, 0, 0);
    for (auto _ : state) {
        model.calculateMarkers();
        model.sendMarkersToSdk();
    }
    testsupport::releaseCore();
}
BENCHMARK(BM_MarkersOnPosition)->Unit(benchmark::kMicrosecond);

}  // namespace
