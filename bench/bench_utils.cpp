#include <benchmark/benchmark.h>

#include "core/utils/EcsUtils.h"

namespace {

// Position texts are made for every row of the route, logbook and target tables.
void BM_LatLonToStr(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const double v = -89.9 + i * 0.017977;
            benchmark::DoNotOptimize(ecsUtils::latToStr(v));
            benchmark::DoNotOptimize(ecsUtils::lonToStr(v * 2));
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_LatLonToStr)->Unit(benchmark::kMillisecond);

}  // namespace
