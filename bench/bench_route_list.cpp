// The route list: its fill from a store of 1,000 routes of 300 waypoints (goal under 50 ms),
// until every distance and arrival is in, a full repaint's data() over all rows and roles
// (goal under 5 ms), the import of a 1,000-waypoint RTZ file until its row exists (goal under
// 250 ms), the search over a medium of 50,000 entries with 200 route files, and one tick's copy.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include "BenchWaypoints.h"
#include "RouteBenchCore.h"
#include "core/utils/SystemPaths.h"
#include "planning/RoutesListModel.h"
#include "routes/Routes.h"

namespace {

using korvel::ecs::gui::RoutesListModel;
using routebench::waitFor;

std::shared_ptr<Route> listedRoute(int index, int waypoints)
{
    auto route = std::make_shared<Route>();
    route->uid = L"bench-" + std::to_wstring(index);
    route->name = L"Bench_" + std::to_wstring(index);
    // 7919 and 1000 share no factor, so the indexes 0 to 999 give each offset from 0 to 999
    // exactly once, in scattered order: 0, 919, 838, 757. The routes thus do not arrive already
    // sorted by creation time.
    route->createdTime = 1700000000 + (index * 7919) % 1000;
    route->etd = 1750000000;
    for (int i = 0; i < waypoints; ++i)
        route->waypoints.push_back(benchWaypoint(i, QGeoCoordinate(54.0 + 0.001 * i, 3.0 + 0.002 * i)));
    return route;
}

// A store of 1,000 listed routes, put straight into its list (the database is not the subject).
struct ListBench : routebench::RouteBenchCore
{
    korvel::ecs::Routes* store = nullptr;

    explicit ListBench(int routes)
    {
        // The store belongs to the app; this is only a shortcut to it.
        store = app->GetRoutes();
        for (int i = 0; i < routes; ++i)
            store->getRoutes()->push_back(listedRoute(i, 300));
    }
    // An arrival of 0 stands for a row whose calculation is still out. This works because the
    // routes have a departure time set, so a finished arrival is not 0.
    bool allIn(const RoutesListModel& list) const
    {
        for (int row = 0; row < list.rowCount(); ++row)
            if (list.rowRecord(row).eta == 0)
                return false;
        // An empty list counts as not finished; otherwise a wait could end before any row exists.
        return list.rowCount() > 0;
    }
};

void BM_RouteListFill1000Routes(benchmark::State& state)
{
    ListBench bench(1000);
    for (auto _ : state) {
        // A new model per pass makes the fill start from nothing. It is destroyed at the end of
        // the loop body, after the clock has been resumed, so its destruction is part of the time.
        RoutesListModel list;
        list.initialize();
        benchmark::DoNotOptimize(list.rowCount());
        state.PauseTiming();
        // First the pool's tasks end, then the results they have queued for this thread are
        // handled. In the opposite order late results would stay queued, and tasks left over would
        // compete with the next pass.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RouteListFill1000Routes)->Unit(benchmark::kMillisecond);

void BM_RouteListAllDistancesIn1000Routes(benchmark::State& state)
{
    ListBench bench(1000);
    for (auto _ : state) {
        // The new model has no arrivals yet, so each pass pays for all 1,000 calculations, unlike
        // the fill benchmark, which stops the clock before waiting for them.
        RoutesListModel list;
        list.initialize();
        if (!waitFor([&] { return bench.allIn(list); }))
            state.SkipWithError("distances not in");
    }
}
BENCHMARK(BM_RouteListAllDistancesIn1000Routes)->Unit(benchmark::kMillisecond);

void BM_RouteListRepaint1000Rows(benchmark::State& state)
{
    ListBench bench(1000);
    RoutesListModel list;
    list.initialize();
    // The rows are complete before the loop starts, so the repaint is not measured against
    // calculations running in the background.
    waitFor([&] { return bench.allIn(list); });
    for (auto _ : state) {
        for (int row = 0; row < list.rowCount(); ++row) {
            const QModelIndex index = list.index(row, 0);
            // Relies on the role values being consecutive from NameRole to TimeChangedRole. A role
            // placed outside this range would not be measured.
            for (int role = RoutesListModel::NameRole; role <= RoutesListModel::TimeChangedRole; ++role)
                benchmark::DoNotOptimize(list.data(index, role));
        }
    }
}
BENCHMARK(BM_RouteListRepaint1000Rows)->Unit(benchmark::kMillisecond);

// A medium under a redirected media root.
struct MediumBench : ListBench
{
    // The order of these three members matters: moved() reads the directory's path while paths is
    // being built, and the list is created only once the media root points there. Destruction runs
    // the other way, list first.
    QTemporaryDir media;
    korvel::ecs::ScopedSystemPaths paths{moved()};
    RoutesListModel list;

    // The store starts empty, so rows that appear later come from an import.
    MediumBench() : ListBench(0) { list.initialize(); }
    korvel::ecs::SystemPaths moved()
    {
        // Copies the paths in force and replaces the media root alone; the others keep pointing
        // where they did.
        korvel::ecs::SystemPaths p = korvel::ecs::SystemPaths::current();
        p.mediaRoot = media.path();
        return p;
    }
    bool search()
    {
        // The connection is made before the click, so that even a search ending at once is
        // noticed. It is cut before returning because the lambda refers to this local variable.
        bool stopped = false;
        const QMetaObject::Connection seen =
            QObject::connect(&list, &RoutesListModel::stopImportRoutesSearching, [&] { stopped = true; });
        list.btnScanRoutesClicked();
        const bool ended = waitFor([&] { return stopped; });
        QObject::disconnect(seen);
        return ended;
    }
};

void BM_RouteListImport1000Waypoints(benchmark::State& state)
{
    MediumBench bench;
    const QString usb = bench.media.filePath(QStringLiteral("USB"));
    QDir().mkpath(usb);
    // The operands run in order: write the file, search the medium, then require exactly one hit,
    // which is the entry that index 0 imports below.
    if (!bench.database->exportRouteFile(usb, *listedRoute(0, 1000), false) || !bench.search() ||
        bench.list.importRoutePathes().size() != 1) {
        state.SkipWithError("no route file on the medium");
        return;
    }
    for (auto _ : state) {
        // Rows pile up over the passes, so the wait compares with the count just before the import
        // and not with a fixed number.
        const int rows = bench.list.rowCount();
        bench.list.btnImportRouteClicked(0);
        if (!waitFor([&] { return bench.list.rowCount() > rows; }))
            state.SkipWithError("no row");
    }
}
BENCHMARK(BM_RouteListImport1000Waypoints)->Unit(benchmark::kMillisecond);

void BM_RouteListSearch50000Entries(benchmark::State& state)
{
    MediumBench bench;
    // Shortens the gap between the search timer's ticks to 1 ms, so that less of the measured time
    // is idle waiting.
    bench.list.searchTimer()->setInterval(1);
    // 250 folders with 199 files each make 49,750 files, and with the folders themselves 50,000
    // entries.
    for (int d = 0; d < 250; ++d) {
        const QString folder = bench.media.filePath(QStringLiteral("USB/d%1").arg(d));
        QDir().mkpath(folder);
        for (int f = 0; f < 199; ++f) {
            // Only the first file of the first 200 folders is a route file, d0/f0.rtz to
            // d199/f0.rtz, so "found" should read 200. The last 50 folders hold none.
            const bool route = f == 0 && d < 200;
            // The temporary QFile creates an empty file and closes it at the end of the statement;
            // the search has names to go by, not contents.
            QFile(folder + QStringLiteral("/f%1.%2").arg(f).arg(route ? "rtz" : "txt")).open(QIODevice::WriteOnly);
        }
    }
    for (auto _ : state) {
        if (!bench.search())
            state.SkipWithError("search did not end");
    }
    state.counters["found"] = bench.list.importRoutePathes().size();
}
BENCHMARK(BM_RouteListSearch50000Entries)->Unit(benchmark::kMillisecond);

// What a tick copies under the lock: the found list of 200 paths.
void BM_RouteListTickCopy200Paths(benchmark::State& state)
{
    RoutesListModel list;
    QStringList paths;
    for (int i = 0; i < 200; ++i)
        paths << QStringLiteral("/media/USB/d%1/f0.rtz").arg(i);
    list.setImportRoutePathes(paths);
    for (auto _ : state) {
        // QStringList is implicitly shared: as long as neither side is changed, a copy takes a
        // reference to the common data and leaves the 200 strings where they are.
        QStringList copy = list.importRoutePathes();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_RouteListTickCopy200Paths);

}  // namespace
