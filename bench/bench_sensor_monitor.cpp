// The sensors page's sentence monitor under the host's trace. BM_TraceMonitorAppend: one
// formatted trace of a sentence with CR LF to escape, as a host thread calls it (escape, bounded
// append under the monitor lock, change signal), alone (0) or while the page's getter copies
// the full monitor without pause on another thread (1). BM_TraceMonitorGetter: the page's
// getter while a host thread traces 400 lines/s, twice the rate of a fast sensor. Goal: a line
// costs far less than the 5 ms between lines at 200 lines/s, and the getter stays well inside
// a frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "sensors/SensorsListModel.h"

namespace {

using korvel::ecs::gui::SensorsListModel;

const std::string kSentence = "$GPGGA,120000.00,5400.0000,N,00300.0000,E,1,08,0.9,5.0,M,46.0,M,,*47\r\n";

// A full monitor, as after the first two seconds of a fast sensor.
void fill(SensorsListModel& model)
{
    for (int i = 0; i < SensorsListModel::kMonitorLines; ++i)
        model.traceCallback()->formatedTrace(kSentence);
}

void BM_TraceMonitorAppend(benchmark::State& state)
{
    SensorsListModel model;
    size_t changes = 0;
    QObject::connect(&model, &SensorsListModel::monitorFormatedChanged, [&changes] { ++changes; });
    fill(model);
    std::atomic<bool> stop{false};
    std::atomic<size_t> reads{0};
    std::thread page;
    if (state.range(0) == 1) {
        page = std::thread([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                benchmark::DoNotOptimize(model.getFormatedMonitor());
                reads.fetch_add(1, std::memory_order_relaxed);
            }
        });
    }
    const auto callback = model.traceCallback();
    for (auto _ : state)
        callback->formatedTrace(kSentence);
    stop = true;
    if (page.joinable())
        page.join();
    state.SetItemsProcessed(state.iterations());
    state.counters["page_reads"] = double(reads.load());
    benchmark::DoNotOptimize(changes);
}
BENCHMARK(BM_TraceMonitorAppend)->Arg(0)->Arg(1)->UseRealTime();

void BM_TraceMonitorGetter(benchmark::State& state)
{
    SensorsListModel model;
    fill(model);
    std::atomic<bool> stop{false};
    std::thread host([&] {
        const auto callback = model.traceCallback();
        auto next = std::chrono::steady_clock::now();
        while (!stop.load(std::memory_order_relaxed)) {
            callback->formatedTrace(kSentence);
            next += std::chrono::microseconds(2500);
            std::this_thread::sleep_until(next);
        }
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(model.getFormatedMonitor());
    stop = true;
    host.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceMonitorGetter)->UseRealTime();

}  // namespace
