#include <benchmark/benchmark.h>

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>

#include "common/CoreReset.h"
#include "FakeApplicationSettings.h"
#include "SceneFBO.h"
#include "core/App.h"
#include "settings/ChartSettings.h"

namespace {

using korvel::ecs::App;
using korvel::ecs::settings::ChartSettings;

// 4 trees of 30 top groups with 4 children each: 600 display groups.
std::vector<DisplayGroupsTree> benchTrees()
{
    std::vector<DisplayGroupsTree> trees;
    int number = 10000;
    for (int t = 0; t < 4; ++t) {
        DisplayGroupsTree tree;
        tree.name = L"tree." + std::to_wstring(t);
        for (int g = 0; g < 30; ++g) {
            DisplayGroup top;
            top.name = L"viewing_group." + std::to_wstring(number++);
            top.visible = g % 2 == 0;
            for (int c = 0; c < 4; ++c) {
                DisplayGroup child;
                child.name = L"viewing_group." + std::to_wstring(number++);
                child.visible = c % 3 != 0;
                top.children.push_back(child);
            }
            tree.root.children.push_back(top);
        }
        trees.push_back(tree);
    }
    return trees;
}

// The core with a window holding the scenes "main" and "overview", both with the trees, and a
// system "Standard" preset covering every group.
class ChartBench
{
public:
    ChartBench()
    {
        QDir(m_shared.path()).mkdir("presets");
        App* app = App::GetInstance();
        app->Initialize(App::Zintra_VARUVO, m_paths.getApplicationPaths());
        sim::registerEngineQmlTypes();
        app->getEngine()->loadData(R"(
            import QtQuick 2.15
            import QtQuick.Window 2.15
            import SDKQMLGL 1.0
            Window {
                SceneFBO { objectName: "main" }
                SceneFBO { objectName: "overview" }
            }
        )");
        for (const char* name : {"main", "overview"}) {
            auto* item = app->getEngine()->rootObjects().value(0)->findChild<sim::SceneFBO*>(name);
            if (!item)
                return;
            item->fakeScene()->setDisplayGroupsTrees(benchTrees());
            m_scenes.push_back(item->fakeScene());
        }
        ChartSettings capture(m_config.path() + "/", m_shared.path());
        capture.readChartObjectsPresets();
        m_ready = capture.savePreset("Captured") &&
                  QFile::rename(m_config.path() + "/presets/Captured.json", m_shared.path() + "/presets/Standard.json");
    }
    ~ChartBench() { testsupport::releaseCore(); }

    bool ready() const { return m_ready && m_scenes.size() == 2; }
    QString shared() const { return m_shared.path(); }
    // The scenes record every call; keep the journals from growing across iterations.
    void forget() const
    {
        for (sim::FakeSDKScene* scene : m_scenes)
            scene->journal().clear();
    }

private:
    QTemporaryDir m_config;
    QTemporaryDir m_shared;
    sim::FakeApplicationSettings m_paths;
    std::vector<sim::FakeSDKScene*> m_scenes;
    bool m_ready = false;
};

// The chart window's first load: chart.json copied from the defaults, every key pushed to the
// scenes, then the "Standard" preset (600 groups) and the fixed parameters.
void BM_ChartSettingsFirstLoad(benchmark::State& state)
{
    ChartBench bench;
    if (!bench.ready()) {
        state.SkipWithError("scenes not set up");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto config = std::make_unique<QTemporaryDir>();
        auto chart = std::make_unique<ChartSettings>(config->path() + "/", bench.shared());
        bench.forget();
        state.ResumeTiming();
        if (!chart->loadSettings())
            state.SkipWithError("load failed");
        state.PauseTiming();
        chart.reset();
        config.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChartSettingsFirstLoad)->Unit(benchmark::kMillisecond);

// Applying a preset of 4 trees with 600 display groups to the scenes.
void BM_LoadPreset600Groups(benchmark::State& state)
{
    ChartBench bench;
    if (!bench.ready()) {
        state.SkipWithError("scenes not set up");
        return;
    }
    QTemporaryDir config;
    ChartSettings chart(config.path() + "/", bench.shared());
    chart.readChartObjectsPresets();
    for (auto _ : state) {
        if (!chart.loadPreset("Standard"))
            state.SkipWithError("load failed");
        state.PauseTiming();
        bench.forget();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 600);
}
BENCHMARK(BM_LoadPreset600Groups)->Unit(benchmark::kMillisecond);

}  // namespace
