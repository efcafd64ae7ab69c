// The targets table's refresh with the proxy's sort on the GUI thread, as the page's one-second
// timer runs it, and its re-sort at each fix of own ship, as the page follows it: 2,000 AIS, 50
// ARPA and 20 DSC targets, sorted by name, by CPA and by distance (worked out from own ship).
// Goal: within one frame (16 ms). The engine's attribute reads per pass are counted.
#include <benchmark/benchmark.h>

#include <memory>

#include "FakeTargets.h"
#include "common/HostFixture.h"
#include "core/Lookup.h"
#include "sdk/IOwnShipManager.h"
#include "sensors/OwnShip.h"
#include "targets/Targets.h"
#include "targets/TargetsTableModel.h"
#include "targets/UswRadioStationHandler.h"

namespace {

using korvel::ecs::gui::TargetsTableModel;

struct TrafficHost
{
    testsupport::HostEnv env;

    TrafficHost()
    {
        env.initializeCore();
        if (auto* targets = korvel::ecs::lookup::targets(korvel::ecs::lookup::quiet))
            targets->stop();
        // Own ship among the traffic: the figures the table shows are worked out from it.
        if (const auto ship = env.sdk->fakeOwnShipManager().fakeOwnShip(0)) {
            ship->setPosition(QGeoCoordinate(54.25, 3.2));
            ship->setAttribute(VAC_CourseOverGround, 45.0);
            ship->setAttribute(VAC_SpeedOverGround, 12.0);
        }
        sim::FakeTargets& engine = env.sdk->fakeTargets();
        for (unsigned long i = 0; i < 2000; ++i) {
            sim::InjectedTarget t;
            t.id = 211000000 + i;
            t.name = i % 10 == 0 ? QString() : QString("VESSEL %1").arg((i * 7919) % 2000);
            t.position = QGeoCoordinate(54.0 + double(i % 50) / 100.0, 3.0 + double(i / 50) / 100.0);
            t.cog = double(i % 360);
            t.sog = double(i % 20);
            auto target = engine.inject(t);
            target->pinAttribute(TA_AisCpa, double((i * 37) % 100) / 10.0);
            target->pinAttribute(TA_AisTcpa, double(int((i * 53) % 120) - 20));
        }
        for (unsigned long i = 0; i < 50; ++i) {
            sim::InjectedTarget t;
            t.type = ITarget::Arpa;
            t.id = i + 1;
            t.position = QGeoCoordinate(54.2, 3.2 + double(i) / 100.0);
            t.cog = double((i * 29) % 360);
            t.sog = double(i % 10 + 1);
            engine.inject(t);
        }
        auto* station = korvel::ecs::lookup::uswRadioStationHandler();
        for (uint64_t i = 0; i < 20; ++i) {
            auto r = std::make_shared<korvel::sensors::UswRadioTargetInfo>();
            r->mmsi = 257400000 + i;
            r->latitude = 54.3;
            r->longitude = 3.0 + double(i) / 100.0;
            r->cog = 10.0;
            r->sog = 3.0;
            korvel::sensors::SensorDataEvent event;
            event.dataType = korvel::sensors::SensorDatatype::UswRadioTargetInfo;
            event.data = r;
            event.source = "dsc-1";
            station->handlePruvsInfo(event);
        }
    }
};

const char* sortLabel(int64_t column)
{
    return column == 2 ? "by name" : column == 6 ? "by CPA" : "by distance";
}

// range(0): the view column sorted by (2 name, 6 CPA, 4 distance).
void BM_TargetsTableRefreshAndSort(benchmark::State& state)
{
    TrafficHost host;
    TargetsTableModel table;
    table.initialize(nullptr);
    table.proxyModel()->setSortColumn(int(state.range(0)));
    table.refresh();
    if (table.rowCount() != 2070)
        state.SkipWithError("the table does not hold every target");
    const uint64_t readsBefore = sim::FakeTarget::attributeReads();
    for (auto _ : state)
        table.refresh();
    const double reads = double(sim::FakeTarget::attributeReads() - readsBefore);
    state.counters["engineReadsPerRefresh"] = reads / double(state.iterations());
    state.SetLabel(sortLabel(state.range(0)));
}
BENCHMARK(BM_TargetsTableRefreshAndSort)->Arg(2)->Arg(6)->Arg(4)->Unit(benchmark::kMillisecond);

// A fix of own ship (through the module, as the intake gives it) and the page's answer to it: every
// row's figures taken from own ship told again, the proxy re-sorting by them. range(0) as above.
void BM_TargetsTableOwnShipMoved(benchmark::State& state)
{
    TrafficHost host;
    TargetsTableModel table;
    table.initialize(nullptr);
    table.proxyModel()->setSortColumn(int(state.range(0)));
    table.refresh();
    korvel::ecs::vessel::OwnShip* ownShip = korvel::ecs::lookup::ownShip();
    if (table.rowCount() != 2070 || !ownShip)
        state.SkipWithError("the table does not hold every target, or no own ship");
    else
        ownShip->initialize();
    const uint64_t readsBefore = sim::FakeTarget::attributeReads();
    int fix = 0;
    for (auto _ : state) {
        // 0.1 NM north-east and back: the order by distance changes at each fix.
        const double step = (++fix % 2) * 0.002;
        ownShip->SetPosition(54.25 + step, 3.2 + step, 0, 0, 0, 0);
        table.ownShipMoved();
    }
    const double reads = double(sim::FakeTarget::attributeReads() - readsBefore);
    state.counters["engineReadsPerFix"] = reads / double(state.iterations());
    state.SetLabel(sortLabel(state.range(0)));
}
BENCHMARK(BM_TargetsTableOwnShipMoved)->Arg(2)->Arg(6)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
