// The grounding check on a generated chart (seeded): one whole check (the engine's search of the
// zone and the module's evaluation, no drawing) for 1,000 to 100,000 objects (goal: at most 5 ms
// at 10,000), the evaluation alone for 10 to 1,000 found objects, and what a position change
// costs the GUI thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include <GeographicLib/Geodesic.hpp>

#include "FakeAlertsManager.h"
#include "FakeApplicationSettings.h"
#include "FakeSdkManager.h"
#include "Gate.h"
#include "common/CoreReset.h"
#include "core/App.h"
#include "safety/GroundingCheck.h"
#include "safety/UKCManager.h"
#include "sensors/OwnShip.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace {

using korvel::ecs::GroundingCheck;

const QGeoCoordinate kCentre(54.5, 3.0);
constexpr double kNm = 1852.0;

// Takes the azimuth in degrees clockwise from north and follows the WGS84 geodesic. The result
// holds longitude in x and latitude in y, the reverse of QGeoCoordinate's argument order, so
// callers that turn a point back into a coordinate pass y first.
QPointF offset(const QGeoCoordinate& from, double azimuth, double metres)
{
    double lat = 0, lon = 0;
    GeographicLib::Geodesic::WGS84().Direct(from.latitude(), from.longitude(), azimuth, metres, lat, lon);
    return {lon, lat};
}

// Derives the bounds from the vertices, so it has to run after the geometry's parts are complete.
// The bounds are in degrees, with south as the rectangle's y and the height growing northwards.
void finish(sim::FakeChartObject& object)
{
    // Each limit starts beyond any possible degree value on the wrong side, so the first vertex
    // replaces all four.
    double west = 1e9, east = -1e9, south = 1e9, north = -1e9;
    for (const auto& part : object.geometry.parts)
        for (const QPointF& p : part) {
            west = std::min(west, p.x());
            east = std::max(east, p.x());
            south = std::min(south, p.y());
            north = std::max(north, p.y());
        }
    object.geometry.bounds = QRectF(west, south, east - west, north - south);
}

// N objects over 30 × 30 NM about the centre: 60 % points (dangers), 20 % lines of 20–200
// vertices (depth contours), 20 % areas of 10–2,000 vertices (depth and restricted areas).
std::shared_ptr<const sim::ChartStore> generatedChart(int count, unsigned seed = 29)
{
    // A fixed seed repeats the chart from run to run. No draw depends on count, so a smaller chart
    // holds the same objects as the beginning of a larger one and the sizes stay comparable.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto anywhere = [&] {
        // The square root spreads the places evenly over the disc's area; a plain uniform radius
        // would crowd them at the centre. The radius is 15 NM × √2, about 39.3 km, which reaches
        // the corners of the 30 NM square.
        return offset(kCentre, unit(random) * 360.0, std::sqrt(unit(random)) * 15.0 * kNm * std::sqrt(2.0));
    };
    auto cell = std::make_shared<sim::FakeChartCell>();
    cell->name = QStringLiteral("ZZ5GEN01");
    cell->compilationScale = 50000;
    // 0.3° of latitude is 18 NM and 0.5° of longitude about 17.4 NM at this latitude, so the cell
    // covers the 15 NM half-side of the square.
    cell->south = kCentre.latitude() - 0.3;
    cell->north = kCentre.latitude() + 0.3;
    cell->west = kCentre.longitude() - 0.5;
    cell->east = kCentre.longitude() + 0.5;
    static const char* const dangers[] = {"UWTROC", "WRECKS", "OBSTRN"};
    for (int i = 0; i < count; ++i) {
        auto object = std::make_shared<sim::FakeChartObject>();
        object->id = i + 1;
        // One draw picks the kind: 0.45 gives a point, 0.7 a line, 0.9 an area. The shares are
        // therefore expected values, not exact counts.
        const double kind = unit(random);
        if (kind < 0.6) {
            object->acronym = dangers[i % 3];
            object->geometry.type = sim::FeatureGeometry::Point;
            object->geometry.parts = {{anywhere()}};
            // Depths run evenly from 0 to 40 m, so about a quarter of the dangers are shallower
            // than the 10 m safety depth used by the benchmarks.
            object->attributes.setValue(179, unit(random) * 40.0);  // VALSOU
            object->attributes.setValue(42, 1 + i % 6);  // CATOBS
        } else if (kind < 0.8) {
            object->acronym = QStringLiteral("DEPCNT");
            object->geometry.type = sim::FeatureGeometry::Line;
            // The draw stays below 1, so the truncated product is 0 to 180 and the line gets 20 to
            // 200 vertices.
            const int vertices = 20 + int(unit(random) * 181);
            QGeoCoordinate at(anywhere().y(), anywhere().x());
            double heading = unit(random) * 360.0;
            std::vector<QPointF> line;
            for (int v = 0; v < vertices; ++v) {
                // Each vertex lies 50 m from the one before, so the longest line, 200 vertices, is
                // just under 10 km.
                const QPointF p = offset(at, heading, 50.0);
                line.push_back(p);
                at = QGeoCoordinate(p.y(), p.x());
                // Turns by at most 15° either way per step, which makes the line wind like a
                // contour instead of jumping about.
                heading += (unit(random) - 0.5) * 30.0;
            }
            object->geometry.parts = {line};
            // Gives a multiple of ten from 0 to 50: a draw of 0.37 becomes 2.22, then 2, then 20
            // m.
            object->attributes.setValue(174, std::floor(unit(random) * 6.0) * 10.0);  // VALDCO
        } else {
            object->acronym = i % 4 == 0 ? QStringLiteral("RESARE") : QStringLiteral("DEPARE");
            object->geometry.type = sim::FeatureGeometry::Area;
            const int vertices = 10 + int(unit(random) * 1991);
            const QPointF c = anywhere();
            const double radius = 50.0 + unit(random) * 950.0;
            std::vector<QPointF> ring;
            // The bearing grows steadily while the distance varies between 0.8 and 1.2 of the
            // radius, so the outline is ragged but goes round the centre just once.
            for (int v = 0; v < vertices; ++v)
                ring.push_back(
                    offset(QGeoCoordinate(c.y(), c.x()), 360.0 * v / vertices, radius * (0.8 + 0.4 * unit(random))));
            // Closes the ring by repeating its first point, so it holds one point more than the
            // vertex count.
            ring.push_back(ring.front());
            object->geometry.parts = {ring};
            object->attributes.setValue(87, std::floor(unit(random) * 6.0) * 10.0);  // DRVAL1
        }
        object->classCode = sim::classCodeOf(object->acronym);
        finish(*object);
        cell->features.push_back(object);
    }
    auto dataset = std::make_shared<sim::FakeChartDataSet>();
    dataset->name = QStringLiteral("Generated");
    dataset->cells.push_back(cell);
    return std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{dataset});
}

// A core with own ship at the centre on course 45° at 12 kn, the default grounding-check
// settings and entered safety values (10 m).
class Core
{
public:
    Core()
    {
        app = testsupport::freshApp();
        app->setSdkManager(sdk);
        app->setAlertManager(alerts);
        app->Initialize(korvel::ecs::App::Zintra_VARUVO, paths.getApplicationPaths());
        auto* s = app->GetSettings();
        s->chartSettings()->loadSettings();
        s->ecsSettings()->setSetting(korvel::ecs::settings::EcsSettings::UKC_MANAGEMENT_ENABLED, false);
        // Set after loadSettings, so that loading does not replace the values the benchmarks rely
        // on.
        s->chartSettings()->setSetting(korvel::ecs::settings::ChartSettings::SAFETY_DEPTH, 10.0);
        s->chartSettings()->setSetting(korvel::ecs::settings::ChartSettings::SAFETY_CONTOUR, 10.0);
        ship = app->GetOwnShip();
        ship->initialize();
        app->ukcManager()->initialize();
        // The benchmarks call the steps of the check one by one, which needs the concrete class.
        // The pointer is used at once, so the core must supply this implementation.
        check = dynamic_cast<GroundingCheck*>(app->groundingCheck());
        check->initialize();
        ship->setHdg(45.0, 0.0);
        ship->setCog(45.0);
        ship->setSog(12.0);
        gate->open();
        sdk->fakeGroundCheckManager().setGate(gate);
    }
    ~Core() { testsupport::releaseCore(); }

    // Own ship at the centre without starting a check.
    void place()
    {
        // Blocks own ship's signals until the function returns, so no listener hears of the new
        // position.
        const QSignalBlocker quiet(ship);
        ship->SetPosition(kCentre.latitude(), kCentre.longitude(), 0, 0, 0, 0);
    }

    std::shared_ptr<sim::FakeSdkManager> sdk = std::make_shared<sim::FakeSdkManager>();
    std::shared_ptr<sim::FakeAlertsManager> alerts = std::make_shared<sim::FakeAlertsManager>();
    std::shared_ptr<sim::Gate> gate = std::make_shared<sim::Gate>();
    sim::FakeApplicationSettings paths;
    korvel::ecs::App* app = nullptr;
    korvel::ecs::vessel::OwnShip* ship = nullptr;
    GroundingCheck* check = nullptr;
};

// Runs the steps of a check in order on the benchmark's own thread, each feeding the next: the
// zone goes to the engine's search, and its filtered results go with the alert zone to the
// evaluation. Building the chart and reading the settings stay outside the timed loop.
void BM_GroundingCheckCycle(benchmark::State& state)
{
    Core core;
    core.place();
    const auto store = generatedChart(static_cast<int>(state.range(0)));
    core.sdk->fakeGroundCheckManager().setChartStoreSource([store] { return store; });
    sim::GroundingIndex::of(store);  // built at chart load, not per check
    const auto settings = core.check->currentSettings();
    size_t found = 0, inZone = 0;
    for (auto _ : state) {
        auto parameters = std::make_shared<GroundingCheckParameters>();
        parameters->safetyDepth = parameters->safetyContour = 10.0;
        parameters->safetyHeight = 20.0;
        parameters->course = 45.0;
        std::shared_ptr<IGroundingCheckResults> results;
        // The geometry step writes the zone into the same parameters that the search then reads,
        // so it must come first; if it fails, the search is not started.
        if (!core.check->createCheckGeometry(settings, parameters, parameters->zone) ||
            !core.sdk->fakeGroundCheckManager().runGroundingCheck(parameters, results)) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("no check");
            break;
        }
        results->setFilters(settings.filters);
        std::list<QGeoCoordinate> alertZone;
        QGeoCoordinate origin1, origin2;
        core.check->createAlertsGeometry(settings, parameters, alertZone, origin1, origin2);
        core.check->processAlertHazards(settings, alertZone, results);
        std::list<IChartObjectSP> objects;
        results->getObjects(objects);
        // Overwritten on every pass, so the counters report the last check.
        found = objects.size();
        inZone = core.check->maneurZoneObjects().size();
    }
    state.counters["found"] = static_cast<double>(found);
    state.counters["inZone"] = static_cast<double>(inZone);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GroundingCheckCycle)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Hazards found by the engine, all in the alert zone: the module's evaluation alone.
void BM_GroundingEvaluation(benchmark::State& state)
{
    Core core;
    core.place();
    const int count = static_cast<int>(state.range(0));
    std::vector<IChartObjectSP> objects;
    std::mt19937 random(29);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < count; ++i) {
        auto object = std::make_shared<sim::FakeChartObject>();
        // Places the hazards 100 to 1,900 m ahead, along the 45° course.
        const QPointF at = offset(kCentre, 45.0, 100.0 + unit(random) * 1800.0);
        object->classCode = i % 2 ? 153 : 42;
        if (i % 2) {
            object->geometry.type = sim::FeatureGeometry::Point;
            object->geometry.parts = {{at}};
        } else {
            object->geometry.type = sim::FeatureGeometry::Area;
            std::vector<QPointF> ring;
            for (int v = 0; v < 20; ++v)
                ring.push_back(offset(QGeoCoordinate(at.y(), at.x()), 18.0 * v, 30.0));
            object->geometry.parts = {ring};
        }
        objects.push_back(object);
    }
    auto results = std::make_shared<sim::FakeGroundingCheckResults>(objects, std::list<QGeoCoordinate>());
    const auto settings = core.check->currentSettings();
    auto parameters = std::make_shared<GroundingCheckParameters>();
    parameters->course = 45.0;
    // No check geometry is made here, so the length is entered by hand: 1.2 NM is about 2,222 m,
    // beyond the farthest hazard at 1,900 m.
    parameters->lengthNm = 1.2;
    std::list<QGeoCoordinate> alertZone;
    QGeoCoordinate origin1, origin2;
    core.check->createAlertsGeometry(settings, parameters, alertZone, origin1, origin2);
    for (auto _ : state)
        core.check->processAlertHazards(settings, alertZone, results);
    // Should equal the benchmark's argument; a lower figure means some hazards fell outside the
    // alert zone and the evaluation did less work than intended.
    state.counters["inZone"] = static_cast<double>(core.check->maneurZoneObjects().size());
}
BENCHMARK(BM_GroundingEvaluation)->RangeMultiplier(10)->Range(10, 1000)->Unit(benchmark::kMicrosecond);

// What a new position costs the GUI thread while a check runs: the copy of the settings and the
// hand-over of the latest position.
void BM_GroundingPositionChange(benchmark::State& state)
{
    Core core;
    const auto store = generatedChart(1000);
    core.sdk->fakeGroundCheckManager().setChartStoreSource([store] { return store; });
    auto held = std::make_shared<sim::Gate>();
    // Replaces the open gate from Core with one not yet opened, so the check started by the next
    // position is held there.
    core.sdk->fakeGroundCheckManager().setGate(held);
    core.ship->SetPosition(kCentre.latitude(), kCentre.longitude(), 0, 0, 0, 0);
    // Timing must not begin until the check is held, or the first calls could meet an idle module.
    held->waitHeld();
    // The direct connection runs the slot inside this call on the calling thread, so its whole
    // cost is timed.
    for (auto _ : state)
        QMetaObject::invokeMethod(core.check, "onOwnshipPositionChanged", Qt::DirectConnection,
                                  Q_ARG(double, kCentre.latitude()), Q_ARG(double, kCentre.longitude()));
    // Lets the held check go on before Core's destructor releases the core.
    held->open();
}
BENCHMARK(BM_GroundingPositionChange)->Unit(benchmark::kMicrosecond);

}  // namespace
