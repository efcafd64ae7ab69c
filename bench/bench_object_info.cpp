#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include <QDir>
#include <QQmlApplicationEngine>
#include <QThreadPool>

#include "CallJournal.h"
#include "ChartData.h"
#include "FakeApplicationSettings.h"
#include "FakeSencManager.h"
#include "SceneFBO.h"
#include "chartdata/DisplayGroupsTreeModel.h"
#include "chartdata/ObjInfoTableModel.h"
#include "chartdata/ObjInfoTreeModel.h"
#include "common/CoreReset.h"
#include "core/App.h"

namespace {

using korvel::ecs::App;
using korvel::ecs::gui::DisplayGroupsTreeModel;
using korvel::ecs::gui::ObjInfoTableModel;
using korvel::ecs::gui::ObjInfoTreeModel;

const QPointF kBusySpot(3.0, 54.5);  // longitude, latitude

// A cell of `count` features, points, lines and areas in turn, each touching the busy spot and
// carrying 20 attributes (15 the engine knows, 5 it keeps by name).
std::shared_ptr<const sim::ChartStore> busyCell(int count)
{
    auto cell = std::make_shared<sim::FakeChartCell>();
    cell->name = "ZZ9BUSY1";
    cell->dataset = "Bench";
    cell->compilationScale = 8000;
    cell->south = 54.4;
    cell->west = 2.9;
    cell->north = 54.6;
    cell->east = 3.1;
    const QStringList known = sim::attributeAcronyms().mid(0, 15);
    for (int i = 0; i < count; ++i) {
        auto object = std::make_shared<sim::FakeChartObject>();
        object->id = i + 1;
        object->acronym = QStringList{"BOYLAT", "DEPCNT", "DEPARE"}[i % 3];
        object->classCode = sim::classCodeOf(object->acronym);
        object->pickOrder = i % 37;
        const double size = 0.0001 * (1 + i % 3) * (i % 3);
        object->geometry.type = static_cast<sim::FeatureGeometry::Type>(1 + i % 3);
        object->geometry.bounds = QRectF(kBusySpot.x() - size, kBusySpot.y() - size, 2 * size, 2 * size);
        for (const QString& acronym : known)
            object->attributes.setValue(sim::attributeCodeOf(acronym), acronym == "OBJNAM" ? QVariant("Busy") : 12.34);
        for (int n = 0; n < 5; ++n)
            object->namedAttributes[QStringLiteral("NAME%1").arg(n)] =
                QStringLiteral("value %1 of a longer text").arg(n);
        object->cell = cell;
        cell->features.push_back(object);
    }
    auto dataset = std::make_shared<sim::FakeChartDataSet>();
    dataset->name = "Bench";
    dataset->cells.push_back(cell);
    return std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset});
}

// The core with a window holding the scene "main", as the panel finds it.
class PanelBench
{
public:
    PanelBench()
    {
        App* app = App::GetInstance();
        app->Initialize(App::Zintra_VARUVO, m_paths.getApplicationPaths());
        sim::registerEngineQmlTypes();
        app->getEngine()->loadData(R"(
            import QtQuick 2.15
            import QtQuick.Window 2.15
            import SDKQMLGL 1.0
            Window { SceneFBO { objectName: "main" } }
        )");
        const QObject* window = app->getEngine()->rootObjects().value(0);
        auto* item = window ? window->findChild<sim::SceneFBO*>("main") : nullptr;
        scene = item ? item->fakeScene() : nullptr;
    }
    ~PanelBench() { testsupport::releaseCore(); }

    sim::FakeSDKScene* scene = nullptr;

private:
    sim::FakeApplicationSettings m_paths;
};

// The object inspector's pick at the busiest spot of a cell of 10,000 features: the engine's
// answer (argument 0), or the panel's part (1): the tree built from it and every node's summary
// read once, as the tree page shows them. Goal: the panel's part well under a second.
void BM_ObjectInfoPick(benchmark::State& state)
{
    const bool panel = state.range(0) == 1;
    PanelBench bench;
    if (!bench.scene) {
        state.SkipWithError("no main scene");
        return;
    }
    sim::CallJournal journal;
    sim::FakeSencManager senc(journal);
    senc.setChartStore(busyCell(10000));
    const QGeoCoordinate corner1(kBusySpot.y() - 0.00005, kBusySpot.x() - 0.00005);
    const QGeoCoordinate corner2(kBusySpot.y() + 0.00005, kBusySpot.x() + 0.00005);
    ObjectInspectorInfo info;
    if (!senc.getObjectInspectorInfo(bench.scene, corner1, corner2, info) || info.features.empty()) {
        state.SkipWithError("the pick at the busy spot found no features");
        return;
    }
    ObjInfoTableModel table;
    ObjInfoTreeModel tree;
    tree.initialize(&table);
    // Each part runs once untimed, after what the core's start left running: a first pick (beside
    // the one kept above) grows the heap for its ten thousand features, some ten times the pick
    // itself. Three seconds of them are timed, so that a pick near a second is timed more than once.
    QThreadPool::globalInstance()->waitForDone();
    testsupport::drainEvents();
    {
        ObjectInspectorInfo picked;
        senc.getObjectInspectorInfo(bench.scene, corner1, corner2, picked);
        tree.setObjectInfo(info);
    }
    size_t nodes = 0;
    for (auto _ : state) {
        if (!panel) {
            ObjectInspectorInfo picked;
            senc.getObjectInspectorInfo(bench.scene, corner1, corner2, picked);
            benchmark::DoNotOptimize(picked.features.size());
            journal.clear();
            continue;
        }
        tree.setObjectInfo(info);
        nodes = 0;
        const std::function<void(const QModelIndex&)> read = [&](const QModelIndex& parent) {
            for (int r = 0; r < tree.rowCount(parent); ++r) {
                const QModelIndex index = tree.index(r, 0, parent);
                benchmark::DoNotOptimize(tree.data(index, ObjInfoTreeModel::InfoRole));
                ++nodes;
                read(index);
            }
        };
        read(QModelIndex());
        state.PauseTiming();
        bench.scene->journal().clear();
        state.ResumeTiming();
    }
    state.counters["features"] = static_cast<double>(info.features.size());
    if (panel)
        state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_ObjectInfoPick)->ArgName("panel")->Arg(0)->Arg(1)->MinTime(3.0)->Unit(benchmark::kMillisecond);

// The tree dialog's trees: the fixture's trees handed over with their names translated from the
// resource, then each tab shown. Goal: well under the 100 ms of a tap's answer.
void BM_DisplayGroupsTree(benchmark::State& state)
{
    PanelBench bench;
    QString sourceDir = qEnvironmentVariable("ECS_SOURCE_DIR");
    if (sourceDir.isEmpty())
        sourceDir = QStringLiteral(ECS_SOURCE_DIR_DEFAULT);
    if (!bench.scene ||
        !bench.scene->loadDisplayGroupsTrees(sourceDir + "/platform/engine/fixtures/display-groups.json")) {
        state.SkipWithError("no scene with the fixture's trees");
        return;
    }
    std::vector<DisplayGroupsTree> trees;
    bench.scene->getDisplayGroupsTrees(trees);
    DisplayGroupsTreeModel model;
    for (auto _ : state) {
        model.setDisplayGroupsTrees(trees);
        for (unsigned tab = 0; tab < trees.size(); ++tab)
            model.selectTree(tab);
    }
}
BENCHMARK(BM_DisplayGroupsTree)->Unit(benchmark::kMicrosecond);

}  // namespace
