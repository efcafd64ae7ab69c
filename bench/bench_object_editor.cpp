// The object editor's hot paths: one step of dragging a point of a large area on the chart, and
// where a click on a long line or area inserts its point. Goal for both: well inside the 16 ms
// between two pointer moves.
#include <benchmark/benchmark.h>

#include <cmath>

#include <QQmlApplicationEngine>

#include "FakeApplicationSettings.h"
#include "FakeLayers.h"
#include "FakeSdkManager.h"
#include "SceneFBO.h"
#include "chart/EditGeometryState.h"
#include "chart/StateMachine.h"
#include "chart/TolvekWindow.h"
#include "common/CoreReset.h"
#include "core/App.h"
#include "gui/GuiBase.h"
#include "sdk/CustomLayers.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"

namespace {

// The benchmark looks up the scene named "main" by its objectName, so the name here and in
// findChild must match.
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

// A ring of n points around (54.5, 3.0).
std::vector<QGeoCoordinate> ring(int n)
{
    // Starts due east at (54.5, 3.17) and does not repeat the first point at the end. The
    // longitude radius is larger because a degree of longitude is shorter at this latitude: 0.17 *
    // cos(54.5°) is about 0.099, so the ring is nearly round on the ground.
    std::vector<QGeoCoordinate> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        points.emplace_back(54.5 + 0.1 * std::sin(a), 3.0 + 0.17 * std::cos(a));
    }
    return points;
}

void BM_GeometryDragStep(benchmark::State& state)
{
    // The QML types must be registered before loadData, or the window's imports would not resolve.
    sim::registerEngineQmlTypes();
    korvel::ecs::gui::registerTolvekWindowQmlType();
    auto sdk = std::make_shared<sim::FakeSdkManager>();
    sim::FakeApplicationSettings paths;
    korvel::ecs::App* app = testsupport::freshApp();
    app->setSdkManager(sdk);
    app->Initialize(korvel::ecs::App::Zintra_VARUVO, paths.getApplicationPaths());
    QQmlApplicationEngine* engine = app->getEngine();
    // Roots loaded during Initialize go first, so that the first root found below is this
    // benchmark's window. rootObjects() returns its list by value, so deleting does not disturb
    // the loop.
    for (QObject* root : engine->rootObjects())
        delete root;
    engine->loadData(kWindow);
    auto* window = engine->rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<korvel::ecs::gui::TolvekWindow*>(engine->rootObjects().first());
    auto* main = window ? window->findChild<sim::SceneFBO*>(QStringLiteral("main")) : nullptr;
    if (!main) {
        state.SkipWithError("chart window did not start");
        testsupport::releaseCore();
        return;
    }
    // Called directly with a null context, so the slot has finished before the editor is used.
    QMetaObject::invokeMethod(window, "onOpenGLContextCreated", Qt::DirectConnection, Q_ARG(QOpenGLContext*, nullptr));
    auto* editor = app->GetGui()->manualUpdates()->getManualUpdatesObjectEditorModel();
    editor->loadObjectTemplate("Mariners Objects", "Caution area");
    const std::vector<QGeoCoordinate> points = ring(1000);
    editor->setGeometryPoints(points);
    auto* layer = dynamic_cast<sim::FakeGeometryEditLayer*>(main->fakeScene()->layer(CLT_GeometryEdit));
    auto* editing = window->stateMachine()->findChild<korvel::ecs::gui::EditGeometryState*>();
    // Besides the layer and the state, the point count must match: a geometry that was not taken
    // over whole would time a smaller job.
    if (!layer || !editing || editor->editingObject().geometry.points.size() != points.size()) {
        state.SkipWithError("geometry editing did not start");
        testsupport::releaseCore();
        return;
    }
    layer->setPoints(points);
    double offset = 0.0;
    for (auto _ : state) {
        // Each step is measured from the original point, so the latitude alternates between
        // 54.5001 and 54.4999: the point moves every time but never drifts.
        offset = offset > 0 ? -0.0001 : 0.0001;
        layer->setPointAt(500, QGeoCoordinate(points[500].latitude() + offset, points[500].longitude()));
        editing->sendPoints();
    }
    state.SetItemsProcessed(state.iterations());
    // The early exits above release the core as well, so the next benchmark does not inherit it.
    testsupport::releaseCore();
}
BENCHMARK(BM_GeometryDragStep)->Unit(benchmark::kMicrosecond);

void BM_NearestSegment(benchmark::State& state)
{
    const std::vector<QGeoCoordinate> points = ring(10000);
    // Inside the ring, at about 0.6 of its radius, so the click lies on none of the segments.
    const QGeoCoordinate click(54.52, 3.1);
    for (auto _ : state)
        benchmark::DoNotOptimize(korvel::ecs::gui::EditGeometryState::caclNearestPoint(points, click));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NearestSegment)->Unit(benchmark::kMicrosecond);

}  // namespace
