/*
 * Times saving the ECS settings and the common data, each in its own temporary directory. The
 * object is loaded before the loop, and a failed load skips the run.
 */
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "settings/CommonData.h"
#include "settings/EcsSettings.h"

namespace {

using korvel::ecs::settings::CommonData;
using korvel::ecs::settings::EcsSettings;

// A QML page's setSetting: store, announce, rewrite "ecs.json" atomically.
void BM_EcsSetSettingWithSave(benchmark::State& state)
{
    // Declared before the settings object, so the directory is removed only after that object is
    // destroyed.
    QTemporaryDir dir;
    EcsSettings ecs(dir.path() + "/");
    if (!ecs.loadSettings()) {
        state.SkipWithError("load failed");
        return;
    }
    int i = 0;
    // The value runs 1, 0, 1, so each call differs from the one before.
    for (auto _ : state)
        ecs.setSetting(EcsSettings::UNITS_DEPTH, ++i % 2);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EcsSetSettingWithSave)->Unit(benchmark::kMicrosecond);

// The 1 s common-state tick: arg 1 after a position change, arg 0 with nothing changed.
void BM_CommonDataTick(benchmark::State& state)
{
    QTemporaryDir dir;
    CommonData common(dir.path() + "/");
    if (!common.loadCommonData()) {
        state.SkipWithError("load failed");
        return;
    }
    const bool changed = state.range(0) != 0;
    double lat = 59.0;
    for (auto _ : state) {
        // Each step adds 1e-6 degrees of latitude, about 0.11 m, so no position repeats; recording
        // it is timed too.
        if (changed)
            common.recordPosition(lat += 1e-6, 30.0);
        common.saveCommonData();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommonDataTick)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
