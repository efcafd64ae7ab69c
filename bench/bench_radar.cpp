// Radar settings: a whole settings map of 4 radars × 282 values taken in (events 47 and 56),
// and 1,000 single values from the radar component (event 57) with one listener on
// settingSaved, as the pages and the display modes listen. Goal: a map well under a frame
// (16 ms), a value in microseconds.
#include <benchmark/benchmark.h>

#include <QMetaEnum>

#include "common/HostFixture.h"
#include "targets/RadarSensorSettingsModel.h"

namespace {

using Radar = korvel::ecs::gui::RadarSensorSettingsModel;

// Every parameter of four radars and of the global entry, with the lists renamed on intake.
Radar::SettingsMap fullMap(int radars)
{
    const QMetaEnum keys = QMetaEnum::fromType<Radar::E_RadarSettings>();
    Radar::SettingsMap map;
    for (int radar = -1; radar < radars; ++radar) {
        QVariantMap& entry = map[radar];
        for (int i = 0; i < keys.keyCount(); ++i)
            entry.insert(QString::fromLatin1(keys.key(i)), keys.value(i));
        entry.insert("ONWA_pulse_list", QStringList{"SP", "MP", "LP"});
        entry.insert("ONWA_interference_rejection_list", QStringList{"IR_Off", "IR_1", "IR_2", "IR_3"});
        entry.insert("DisplayedName", QStringLiteral("Radar %1").arg(radar));
    }
    map[-1].insert("RadarHandlerType_list", QStringList{"Demo", "RTE", "ONWA KRA-1007"});
    map[-1].insert("RadarCurrentId", 1);
    return map;
}

void BM_RadarSettingsMap(benchmark::State& state)
{
    testsupport::HostEnv env;
    Radar model;
    const Radar::SettingsMap map = fullMap(4);
    int lists = 0;
    QObject::connect(&model, &Radar::radarsListChanged, &model, [&] { lists += model.getRadarsNames().size(); });
    for (auto _ : state) {
        model.setSettingsMap(map);
        benchmark::DoNotOptimize(lists);
    }
    env.dispatcher->clear();
}
BENCHMARK(BM_RadarSettingsMap)->Unit(benchmark::kMicrosecond);

void BM_RadarSetting(benchmark::State& state)
{
    testsupport::HostEnv env;
    Radar model;
    model.setSettingsMap(fullMap(4));
    int saved = 0;
    QObject::connect(&model, &Radar::settingSaved, &model,
                     [&](int, int, const QVariant& value) { saved += value.toInt(); });
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < 1000; ++i)
            model.setRadarSetting({i % 4, Radar::FilterGain + i % 6, round * 1000 + i});
        benchmark::DoNotOptimize(saved);
    }
}
BENCHMARK(BM_RadarSetting)->Unit(benchmark::kMicrosecond);

}  // namespace
