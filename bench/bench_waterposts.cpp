// The water-level diagram. Goals: one frame (16 ms) for preparing 10,000 marks, far less for
// the ruler, which follows the mouse.
// - BM_WaterpostPrepareChartData: prepareChartData of 10,000 hourly marks into a "waterpostChart"
//   item of the core's QML engine.
// - BM_WaterpostRulerMoved: one ruler position over those marks.
#include <benchmark/benchmark.h>

#include <QQmlApplicationEngine>

#include <cmath>
#include <memory>

#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "core/diagram/ChartDrawer.h"
#include "plugin/Gui.h"
#include "widgets/WaterpostController.h"
#include "widgets/WaterpostsModel.h"

namespace {

using korvel::ecs::gui::Gui;
using korvel::ecs::gui::WaterpostController;
using korvel::ecs::gui::WaterpostsModel;

// The set-up steps depend on each other: the core builds the GUI and its root object, the drawer
// is hung under that root, and only then does the model get a post, its selection and the marks
// carrying that post's id. The root object owns the drawer through setParent, so nothing here
// deletes it.
struct WaterpostBench
{
    testsupport::HostEnv env;
    WaterpostsModel* model = nullptr;
    WaterpostController* controller = nullptr;
    ChartDrawer* drawer = nullptr;

    WaterpostBench()
    {
        sim::registerEngineQmlTypes();
        env.initializeCore();
        auto* gui = qobject_cast<Gui*>(env.app->GetGui());
        model = gui->waterpostsModel();
        controller = gui->viewModel<WaterpostController>("WaterpostsController");
        drawer = new ChartDrawer;
        drawer->setObjectName("waterpostChart");
        drawer->setParent(env.app->getEngine()->rootObjects().first());
        drawer->setWidth(1200);
        model->setPosts({{L"p1", L"Skarvel Centre", 54.5, 3.0, 1.2}});
        model->postSelected(0);
        WaterMarkInfo info;
        info.postId = L"p1";
        // One mark an hour, with values swinging between 1.0 and 3.0. The last lies at 1700000000
        // + 9999 * 3600 = 1735996400, which fits the uint32_t that info.time is given.
        for (int i = 0; i < 10000; ++i)
            info.marks.push_back({1700000000 + int64_t(i) * 3600, 2.0 + std::sin(i * 0.5)});
        info.time = uint32_t(info.marks.back().time);
        model->setWaterMarks(info);
    }
};

void BM_WaterpostPrepareChartData(benchmark::State& state)
{
    // Built outside the loop, so neither the core's start nor the filling of the model is timed.
    WaterpostBench bench;
    for (auto _ : state)
        bench.controller->prepareChartData();
}
BENCHMARK(BM_WaterpostPrepareChartData)->Unit(benchmark::kMillisecond);

void BM_WaterpostRulerMoved(benchmark::State& state)
{
    WaterpostBench bench;
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench.controller->rulerMoved(x));
        // Runs through 0, 7.3, 14.6 and so on up to 1197.2 and 1204.5, then starts again at 0: 166
        // positions a round.
        x = x >= 1199 ? 0 : x + 7.3;
    }
}
BENCHMARK(BM_WaterpostRulerMoved)->Unit(benchmark::kMicrosecond);

}  // namespace
