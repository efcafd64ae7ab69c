// Targets: the engine stand-in's tick (dead reckoning, geometry, CPA/TCPA, lost, alert decisions)
// and the module's monitoring pass with its attribute reads, for 500 to 2,000 AIS targets within
// 20 NM of own ship (goal: 10 ms each at 2,000); AIS decoding of the shared sample log and of
// generated position reports, in messages per second.
#include <benchmark/benchmark.h>

#include <QFile>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "AisCodec.h"
#include "FakeAlertsManager.h"
#include "FakeSdkManager.h"
#include "FakeSdkWrapper.h"
#include "FakeSensorManager.h"
#include "Platform.h"
#include "SceneFBO.h"
#include "core/App.h"
#include "plugin/EcdisPlugin.h"
#include "sdk/IOwnShipManager.h"
#include "targets/Targets.h"
#include "ulvaric/nmea/Checksum.h"
#include "ulvaric/nmea/SixBit.h"

namespace {

constexpr double kLat = 54.5;
constexpr double kLon = 3.0;
constexpr int64_t kStartMs = 1700000000000;

// Targets within 20 NM: 80 % class A, 15 % class B, 5 % aids to navigation and SARTs (some
// of those lost, so that the pass reads all it reads of them).
void populate(sim::FakeSdkManager& engine, int count)
{
    std::mt19937 random(2000);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto own = engine.fakeOwnShipManager().fakeOwnShip(0);
    own->setPosition(QGeoCoordinate(kLat, kLon));
    own->setAttribute(VAC_CourseOverGround, 80.0);
    own->setAttribute(VAC_Heading, 79.0);
    own->setAttribute(VAC_SpeedOverGround, 12.0);
    for (int i = 0; i < count; ++i) {
        sim::InjectedTarget t;
        t.id = 200000000ul + static_cast<unsigned long>(i);
        const double pick = unit(random);
        t.kind = pick < 0.80 ? ATK_ClassA : pick < 0.95 ? ATK_ClassB : pick < 0.975 ? ATK_RealAton : ATK_Sart;
        double lat = 0, lon = 0;
        engine.directGreatCircle(lat, lon, kLat, kLon, 360.0 * unit(random), 20.0 * std::sqrt(unit(random)));
        t.position = QGeoCoordinate(lat, lon);
        if (t.kind == ATK_ClassA || t.kind == ATK_ClassB) {
            t.cog = 360.0 * unit(random);
            t.heading = t.cog;
            t.sog = 20.0 * unit(random);
        }
        const auto target = engine.fakeTargets().inject(t);
        if (t.kind == ATK_RealAton || t.kind == ATK_Sart)
            target->pinAttribute(TA_Lost, i % 2 == 0);
    }
}

// One tick a second as the engine's thread ticks, among targets that keep reporting: each vessel
// reports every 10 s from where it has come to (untimed), so that the figure is that of targets
// under way, never of targets already lost or dropped.
void BM_EngineTick(benchmark::State& state)
{
    sim::FakeSdkManager engine;
    auto alerts = std::make_shared<sim::FakeAlertsManager>();
    engine.setAlertsManager(alerts);
    int64_t now = kStartMs;
    sim::FakeTargets& targets = engine.fakeTargets();
    targets.setClock([&] { return now; });
    const int count = static_cast<int>(state.range(0));
    populate(engine, count);
    std::vector<std::shared_ptr<ITarget>> all;
    targets.getAllAisTargets(all, nullptr);
    int64_t second = 0;
    for (auto _ : state) {
        now += 1000;
        ++second;
        state.PauseTiming();
        for (size_t i = static_cast<size_t>(second % 10); i < all.size(); i += 10) {
            auto* target = static_cast<sim::FakeTarget*>(all[i].get());
            QVariant kind, cog, sog;
            if (!target->getAttributeValue(TA_AisKind, kind))
                continue;
            sim::InjectedTarget report;
            report.id = target->id();
            report.kind = kind.toInt();
            target->getPosition(report.position);
            if (target->getAttributeValue(TA_Cog, cog) && target->getAttributeValue(TA_Sog, sog)) {
                report.cog = report.heading = cog.toDouble();
                report.sog = sog.toDouble();
            }
            targets.inject(report);
        }
        state.ResumeTiming();
        targets.tick(now);
    }
    // Vessels lost by the end (aids and SARTs answer a pinned state).
    size_t lost = 0;
    for (const auto& target : all) {
        QVariant kind, value;
        lost += target->getAttributeValue(TA_AisKind, kind) &&
                (kind.toInt() == ATK_ClassA || kind.toInt() == ATK_ClassB) &&
                target->getAttributeValue(TA_Lost, value) && value.toBool();
    }
    state.counters["targets"] = static_cast<double>(targets.count(ITarget::Ais));
    state.counters["lost"] = static_cast<double>(lost);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EngineTick)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The module started on the platform stand-ins, as the plug-in starts it.
struct StartedModule
{
    sim::Platform platform;
    std::shared_ptr<sim::FakeSdkWrapper> wrapper = std::make_shared<sim::FakeSdkWrapper>();
    std::shared_ptr<korvel::ecs::EcdisPlugin> plugin = std::make_shared<korvel::ecs::EcdisPlugin>();

    StartedModule()
    {
        sim::registerEngineQmlTypes();  // the main window's chart scenes
        platform.add(korvel::ids::kSdkWrapper, wrapper);
        platform.add(korvel::ids::kSensorManager, std::make_shared<sim::FakeSensorManager>());
        platform.remove(korvel::ids::kLogger);
        plugin->acceptInterfaceManager(platform.interfaceManager());
        plugin->allInterfacesIsRegistered();
        // Its own worker would run passes beside the measured ones.
        if (auto* targets = korvel::ecs::App::GetInstance()->GetTargets())
            targets->stop();
    }
};

void BM_MonitoringPass(benchmark::State& state)
{
    StartedModule module;
    populate(*module.wrapper->manager(), static_cast<int>(state.range(0)));
    korvel::ecs::vessel::Targets targets(std::chrono::hours(24), nullptr);
    for (auto _ : state)
        targets.processTargets();
    // A pass that ended early (a service missing) measures nothing.
    const auto alerts = module.platform.alertsManager();
    if (!alerts || alerts->count("rectify", 3043) == 0)
        state.SkipWithError("the monitoring pass did not reach the capacity alerts");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MonitoringPass)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_AisDecodeSample(benchmark::State& state)
{
    QFile file(QStringLiteral(ECS_SHARED_DATA_DIR "/nmea/sample.aivdm"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("shared data not found: ../shared/data/nmea/sample.aivdm");
        return;
    }
    std::vector<std::string> lines;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('!'))
            lines.push_back(line.toStdString());
    }
    size_t messages = 0;
    for (auto _ : state) {
        sim::ais::Decoder decoder;
        for (int round = 0; round < 100; ++round)
            for (const std::string& line : lines)
                messages += decoder.decode(line) ? 1 : 0;
    }
    state.counters["messages"] = benchmark::Counter(double(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AisDecodeSample)->Unit(benchmark::kMillisecond);

void BM_AisDecodePositions(benchmark::State& state)
{
    std::mt19937 random(18);
    std::vector<std::string> lines;
    for (int i = 0; i < 10000; ++i) {
        const bool classB = i % 5 == 0;
        ulvaric::nmea::Bits bits;
        bits.append(classB ? 18 : 1, 6);
        bits.append(0, 2);
        bits.append(200000000u + i, 30);
        bits.append(classB ? 0 : 0, classB ? 8 : 4);
        if (!classB)
            bits.append(0, 8);
        bits.append(random() % 300, 10);
        bits.append(1, 1);
        bits.append(static_cast<uint32_t>(int(kLon * 600000) + int(random() % 20000)) & 0xfffffff, 28);
        bits.append(static_cast<uint32_t>(int(kLat * 600000) + int(random() % 20000)) & 0x7ffffff, 27);
        bits.append(random() % 3600, 12);
        bits.append(random() % 360, 9);
        bits.append(random() % 60, 6);
        bits.append(0, classB ? 29 : 25);
        unsigned fill = 0;
        const std::string payload = bits.armoured(fill);
        lines.push_back(ulvaric::nmea::withChecksum("AIVDM,1,1,,A," + payload + "," + std::to_string(fill), '!'));
    }
    size_t messages = 0;
    for (auto _ : state) {
        sim::ais::Decoder decoder;
        for (const std::string& line : lines)
            messages += decoder.decode(line) ? 1 : 0;
    }
    state.counters["messages"] = benchmark::Counter(double(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AisDecodePositions)->Unit(benchmark::kMillisecond);

}  // namespace
