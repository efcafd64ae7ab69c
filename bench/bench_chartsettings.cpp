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

// 4 trees of top groups with 4 children each: `groups` display groups (600 by default); with
// `inverted` every group's visibility the other way round.
std::vector<DisplayGroupsTree> benchTrees(int groups = 600, bool inverted = false)
{
    std::vector<DisplayGroupsTree> trees;
    int number = 10000;
    for (int t = 0; t < 4; ++t) {
        DisplayGroupsTree tree;
        tree.name = L"tree." + std::to_wstring(t);
        for (int g = 0; g < groups / 20; ++g) {
            DisplayGroup top;
            top.name = L"viewing_group." + std::to_wstring(number++);
            top.visible = (g % 2 == 0) != inverted;
            for (int c = 0; c < 4; ++c) {
                DisplayGroup child;
                child.name = L"viewing_group." + std::to_wstring(number++);
                child.visible = (c % 3 != 0) != inverted;
                top.children.push_back(child);
            }
            tree.root.children.push_back(top);
        }
        trees.push_back(tree);
    }
    return trees;
}

// The core with a window holding the scenes "main" and "overview", both with the trees, and two
// system presets covering every group: "Standard" (the trees as made) and "Inverted".
class ChartBench
{
public:
    explicit ChartBench(int groups = 600)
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
            m_scenes.push_back(item->fakeScene());
        }
        ChartSettings capture(m_config.path() + "/", m_shared.path());
        capture.readChartObjectsPresets();
        m_ready = true;
        for (const bool inverted : {true, false}) {
            for (sim::FakeSDKScene* scene : m_scenes)
                scene->setDisplayGroupsTrees(benchTrees(groups, inverted));
            const QString name = inverted ? "Inverted" : "Standard";
            m_ready = m_ready && capture.savePreset("Captured") &&
                      QFile::rename(m_config.path() + "/presets/Captured.json",
                                    m_shared.path() + "/presets/" + name + ".json");
        }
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

// Applying a preset of 4 trees with N display groups (first argument) to the scenes: the one they
// show already (second argument 0), or one that switches every group (1: the loads alternate
// between two opposite presets). Goal: linear in N, at most 50 ms for 2400 groups.
void BM_LoadPreset(benchmark::State& state)
{
    const int groups = static_cast<int>(state.range(0));
    ChartBench bench(groups);
    if (!bench.ready()) {
        state.SkipWithError("scenes not set up");
        return;
    }
    QTemporaryDir config;
    ChartSettings chart(config.path() + "/", bench.shared());
    chart.readChartObjectsPresets();
    bool inverted = false;
    for (auto _ : state) {
        if (state.range(1))
            inverted = !inverted;
        if (!chart.loadPreset(inverted ? "Inverted" : "Standard"))
            state.SkipWithError("load failed");
        state.PauseTiming();
        bench.forget();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * groups);
}
BENCHMARK(BM_LoadPreset)
    ->ArgsProduct({{600, 2400, 9600}, {0, 1}})
    ->ArgNames({"groups", "switched"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
