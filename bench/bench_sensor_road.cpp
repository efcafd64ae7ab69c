// The main data road: 10 000 GNSS positions as host event 14 through the plug-in's onEvent,
// the sensor intake and own ship into the chart engine's own-ship object, on the main thread.
// "per_event" is the cost of one position. The anchor-watch variant runs with the engine's
// alarm on and the alert raised, so every position also walks the alert list. The
// dead-reckoning variant has the dead-reckoning page's model connected, the sensor manager in
// dead reckoning with drift whose timer runs out in a few minutes: each datum then runs the mode
// check with its countdown line (goal: the check adds well under 10 % to a position).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>

#include <any>
#include <vector>

#include "common/CoreReset.h"
#include "FakeAlertsManager.h"
#include "FakeSdkManager.h"
#include "FakeSdkWrapper.h"
#include "FakeSensorManager.h"
#include "Platform.h"
#include "core/App.h"
#include "gui/GuiBase.h"
#include "sensors/DeadReconingModel.h"
#include "plugin/EcdisPlugin.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "sensors/OwnShip.h"
#include "sensors/Sensors.h"

namespace {

using korvel::ecs::App;

constexpr int kEvents = 10000;

struct StartedRoad
{
    sim::Platform platform;
    std::shared_ptr<sim::FakeSdkWrapper> wrapper = std::make_shared<sim::FakeSdkWrapper>();
    std::shared_ptr<korvel::ecs::EcdisPlugin> plugin = std::make_shared<korvel::ecs::EcdisPlugin>();
    std::shared_ptr<sim::FakeSensorManager> sensorManager = std::make_shared<sim::FakeSensorManager>();
    std::vector<std::any> payloads;

    StartedRoad()
    {
        platform.add(korvel::ids::kSdkWrapper, wrapper);
        platform.add(korvel::ids::kSensorManager, sensorManager);
        platform.remove(korvel::ids::kLogger);  // the road, not the log lines
        plugin->acceptInterfaceManager(platform.interfaceManager());
        plugin->allInterfacesIsRegistered();
        if (auto* ownShip = App::GetInstance()->GetOwnShip())
            ownShip->initialize();
        if (auto* sensors = App::GetInstance()->GetSensors())
            sensors->initialize();

        payloads.reserve(kEvents);
        for (int i = 0; i < kEvents; ++i) {
            auto record = std::make_shared<korvel::sensors::GnssLatLon>();
            record->latitude = 54.0 + i * 1e-5;
            record->longitude = 10.0 + i * 1e-5;
            record->offsetX = 12.5f;  // the antenna correction runs too
            record->offsetY = -3.0f;
            record->modeIndicator = korvel::sensors::GnssModeIndicator::Differential;
            korvel::sensors::SensorDataEvent event;
            event.dataType = korvel::sensors::SensorDatatype::GnssLatLon;
            event.data = record;
            event.source = "GPS1";
            payloads.emplace_back(event);
        }
    }
    ~StartedRoad()
    {
        plugin.reset();
        testsupport::drainEvents();
    }
};

void runPositions(benchmark::State& state, bool anchorAlarm, bool deadReckoning = false)
{
    StartedRoad road;
    if (deadReckoning) {
        auto* gui = App::GetInstance()->GetGui();
        auto* model = gui ? gui->viewModel<korvel::ecs::gui::DeadReconingModel>("DeadReconingModel") : nullptr;
        if (!model) {
            state.SkipWithError("no dead-reckoning model");
            return;
        }
        model->initialize();
        road.sensorManager->setDeadReckoning(true);
        road.sensorManager->setDrift({true, 2.5, 45.0, 1.0});
        road.sensorManager->setDriftTimer(-200);
    }
    auto* ownShip = App::GetInstance()->GetOwnShip();
    const auto alerts = road.platform.alertsManager();
    if (!alerts) {
        state.SkipWithError("no alert manager");
        return;
    }
    if (anchorAlarm) {
        road.wrapper->manager()->fakeOwnShipManager().fakeOwnShip(0)->setAnchorWatchAlarm(true);
        // A few other alerts stand in the list as on a bridge.
        for (unsigned id : {3056u, 3002u, 3119u})
            alerts->preload("other", id, 1);
    }
    // A heading makes the antenna correction do its arithmetic.
    if (ownShip)
        ownShip->setHdg(45.0, 0.0);
    if (!ownShip || ownShip->hdg() != 45.0) {
        state.SkipWithError("own ship is not bound to the engine");
        return;
    }
    int64_t moved = 0;
    QObject::connect(ownShip, &korvel::ecs::vessel::OwnShip::positionChanged, [&] { ++moved; });
    const auto identity = korvel::event_dispatch::EventIdentity::empty();
    for (auto _ : state) {
        for (const std::any& payload : road.payloads)
            road.plugin->onEvent(14, identity, payload);
        // The stand-in journals every call; that memory is not the module's cost.
        state.PauseTiming();
        alerts->clearJournal();
        road.sensorManager->clearCalls();
        state.ResumeTiming();
    }
    if (moved != static_cast<int64_t>(state.iterations()) * kEvents)
        state.SkipWithError("not every position reached own ship");
    const auto anchor = alerts->alert("Anchor watch", 3032);
    if (anchorAlarm != (anchor && anchor->isActive()))
        state.SkipWithError("the anchor alert is not as the variant wants it");
    state.SetItemsProcessed(moved);
    state.counters["per_event"] =
        benchmark::Counter(static_cast<double>(moved), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_SensorRoad_Positions(benchmark::State& state)
{
    runPositions(state, false);
}
BENCHMARK(BM_SensorRoad_Positions)->Unit(benchmark::kMillisecond);

void BM_SensorRoad_PositionsAnchorAlarm(benchmark::State& state)
{
    runPositions(state, true);
}
BENCHMARK(BM_SensorRoad_PositionsAnchorAlarm)->Unit(benchmark::kMillisecond);

void BM_SensorRoad_PositionsDeadReckoning(benchmark::State& state)
{
    runPositions(state, false, true);
}
BENCHMARK(BM_SensorRoad_PositionsDeadReckoning)->Unit(benchmark::kMillisecond);

}  // namespace
