// Routes: the route check of a long route against the shipped charts (goal: under 1 s on the
// 2-core CI machine), the import of a long RTZ file with schema validation, and the store's load
// of a database of long routes.
#include <benchmark/benchmark.h>

#include <cmath>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>

#include "BenchWaypoints.h"
#include "FakeApplicationSettings.h"
#include "FakeSdkManager.h"
#include "SceneFBO.h"
#include "chart/TolvekWindow.h"
#include "common/CoreReset.h"
#include "core/App.h"
#include "routes/FakeRoutesDatabaseManager.h"
#include "routes/Routes.h"
#include "safety/UKCManager.h"

namespace {

// The fairway of the shipped charts (tools/waterway.py): a sine-shaped sound running east.
QGeoCoordinate alongTheSound(double x, double offsetMetres)
{
    // A flat local grid: x is metres east and y metres north of the origin. A degree of longitude
    // shrinks with the cosine of the latitude, to about 64.6 km at 54.5 degrees. For x = 0 and an
    // offset of -300 the result is 54.4973, 3.0.
    const double originLat = 54.5, originLon = 3.0;
    const double perDegLat = 111250.0, perDegLon = 111320.0 * std::cos(originLat * M_PI / 180.0);
    // The offset is added to the northing and is not measured at right angles to the curve, so on
    // the sloping parts the true distance from the centre line is smaller than the offset.
    const double y = 1500.0 * std::sin(x / 6000.0) + offsetMetres;
    return QGeoCoordinate(originLat + y / perDegLat, originLon + x / perDegLon);
}

// `count` waypoints 300 m south of the centre line across the approach chart.
Route longRoute(int count, const std::wstring& uid = L"long")
{
    Route route;
    route.uid = uid;
    route.name = L"Long route " + uid;
    for (int i = 0; i < count; ++i) {
        // Spreads x evenly from -9500 to 9500 with both ends included; 500 waypoints lie about 38
        // m apart in x. The divisor is count - 1, so count must be at least 2.
        route.waypoints.push_back(benchWaypoint(i, alongTheSound(-9500.0 + 19000.0 * i / (count - 1), -300.0)));
    }
    return route;
}

// The database file lives in the caller's directory, so the directory has to be declared before
// the manager and outlive it.
sim::FakeRoutesDatabaseManager::Options optionsIn(const QTemporaryDir& dir)
{
    sim::FakeRoutesDatabaseManager::Options options;
    options.databasePath = dir.filePath(QStringLiteral("routes.sqlite"));
    return options;
}

const char* const kMainScene = R"(
import QtQuick 2.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
TolvekWindow { width: 800; height: 600; SceneFBO { objectName: "main"; width: 800; height: 600 } }
)";

void BM_RouteCheck500Waypoints(benchmark::State& state)
{
    // The QML types must be registered before the scene text is loaded below, or its imports
    // cannot be resolved.
    sim::registerEngineQmlTypes();
    korvel::ecs::gui::registerTolvekWindowQmlType();
    QTemporaryDir dir;
    auto sdk = std::make_shared<sim::FakeSdkManager>();
    auto database = std::make_shared<sim::FakeRoutesDatabaseManager>(optionsIn(dir));
    sim::FakeApplicationSettings paths;
    korvel::ecs::App* app = testsupport::freshApp();
    // The managers are handed over before Initialize(), so that the core starts with them in
    // place.
    app->setSdkManager(sdk);
    app->setRoutesDatabaseManager(database);
    app->Initialize(korvel::ecs::App::Zintra_VARUVO, paths.getApplicationPaths());
    QQmlApplicationEngine* engine = app->getEngine();
    // Clears away what Initialize() loaded, so that the small scene below is the only one.
    // rootObjects() returns a list by value, so deleting the objects does not disturb the loop.
    for (QObject* root : engine->rootObjects())
        delete root;
    engine->loadData(kMainScene);
    app->ukcManager()->setSafetyDepth(7.5);
    app->ukcManager()->setSafetyContour(10.0);
    auto route = std::make_shared<Route>(longRoute(500));
    if (!app->GetRoutes()->addRoute(route)) {
        state.SkipWithError("route not stored");
        return;
    }
    std::vector<std::shared_ptr<WaypointCheckResult>> results;
    ISDKScene* scene = korvel::ecs::Routes::checkScene();
    // The engine indexes the chart once; that is not what is measured.
    if (!korvel::ecs::Routes::checkRoute(scene, route, false, results)) {
        state.SkipWithError("route check failed");
        return;
    }
    size_t hazards = 0;
    for (auto _ : state) {
        korvel::ecs::Routes::checkRoute(scene, route, false, results);
        // Reset in each pass, so the counter shows the hazards of a single check and not a sum
        // that grows with the iterations.
        hazards = 0;
        for (const auto& result : results)
            hazards += result->hazards.size();
    }
    state.counters["hazards"] = static_cast<double>(hazards);
    state.counters["status"] = route->checkStatus;
    testsupport::releaseCore();
}
BENCHMARK(BM_RouteCheck500Waypoints)->Unit(benchmark::kMillisecond);

void BM_RtzImport500Waypoints(benchmark::State& state)
{
    QTemporaryDir dir;
    sim::FakeRoutesDatabaseManager manager(optionsIn(dir));
    const Route route = longRoute(500);
    if (!manager.writeTransferFile(route, dir.path(), false)) {
        state.SkipWithError("export failed");
        return;
    }
    // The exported file is named after the route; here that gives "Long route long.rtz".
    const QString file = dir.filePath(QString::fromStdWString(route.name) + QStringLiteral(".rtz"));
    const bool validated = QFileInfo::exists(sim::FakeRoutesDatabaseManager::defaultSchemaDir() +
                                             QStringLiteral("/RTZ_Schema_version_1_0.xsd"));
    // Runs with and without schema validation do different work, so the label keeps their times
    // from being compared.
    if (!validated)
        state.SetLabel("schemas absent: structural checks only");
    for (auto _ : state) {
        QString uid;
        if (!manager.importRouteFile(file, uid, false, {}))
            state.SkipWithError("import refused");
    }
}
BENCHMARK(BM_RtzImport500Waypoints)->Unit(benchmark::kMillisecond);

void BM_StoreLoad100RoutesOf500(benchmark::State& state)
{
    QTemporaryDir dir;
    auto manager = std::make_shared<sim::FakeRoutesDatabaseManager>(optionsIn(dir));
    // Each route needs its own uid, route-0 to route-99, in place of the helper's default. They go
    // directly into the database, 50,000 waypoints in all, before the clock starts.
    for (int i = 0; i < 100; ++i)
        manager->database()->insertRoute(longRoute(500, L"route-" + std::to_wstring(i)));
    korvel::ecs::App* app = testsupport::freshApp();
    app->setRoutesDatabaseManager(manager);
    for (auto _ : state) {
        // A new store per pass begins empty, so all routes are loaded again.
        korvel::ecs::Routes routes;
        int loaded = 0;
        // Connected before the load starts, so that no route is missed in the count.
        QObject::connect(&routes, &korvel::ecs::Routes::routeAdded, [&] { ++loaded; });
        routes.asyncLoadRoutes();
        // The load reports through signals while this thread handles events, so the wait has to
        // keep the event loop turning, for up to 5 ms at a time. The 100 must equal the number of
        // routes inserted above: with fewer the loop would not end, with more it would stop early.
        while (loaded < 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    testsupport::releaseCore();
}
BENCHMARK(BM_StoreLoad100RoutesOf500)->Unit(benchmark::kMillisecond);

}  // namespace
