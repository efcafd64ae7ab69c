// One host event 14 (sensor data) through the plug-in: acceptance check, unpacking and
// dispatch to the sensor intake. On the main thread it is handled at once; from a foreign
// thread it is queued to the main thread, whose latency is measured at 500 events/s.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include "common/CoreReset.h"
#include "FakeSensorManager.h"
#include "Platform.h"
#include "core/App.h"
#include "plugin/EcdisPlugin.h"
#include "plugin/EventHandOver.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sensors/SensorEvents.h"
#include "sensors/Sensors.h"

namespace {

using Clock = std::chrono::steady_clock;
using korvel::ecs::App;

// A bound, started module on the in-process platform, for the length of one benchmark.
struct BoundModule
{
    sim::Platform platform;
    std::shared_ptr<korvel::ecs::EcdisPlugin> plugin = std::make_shared<korvel::ecs::EcdisPlugin>();
    std::any payload;
    korvel::event_dispatch::EventIdentity identity = korvel::event_dispatch::EventIdentity::empty();

    BoundModule()
    {
        platform.add(korvel::ids::kSensorManager, std::make_shared<sim::FakeSensorManager>());
        // The benchmark measures the event path, not the log lines.
        platform.remove(korvel::ids::kLogger);
        plugin->acceptInterfaceManager(platform.interfaceManager());
        plugin->allInterfacesIsRegistered();

        korvel::sensors::SensorDataEvent event;
        event.dataType = korvel::sensors::SensorDatatype::GnssLatLon;
        event.data = std::make_shared<korvel::sensors::GnssLatLon>();
        event.source = "GPS1";
        payload = event;
    }
    ~BoundModule()
    {
        plugin.reset();
        testsupport::drainEvents();
    }
    korvel::ecs::sensorsProc::Sensors* sensors() const { return App::GetInstance()->GetSensors(); }
};

void BM_Event14_MainThread(benchmark::State& state)
{
    BoundModule module;
    if (!module.sensors()) {
        state.SkipWithError("the sensor intake was not created");
        return;
    }
    int64_t handled = 0;
    QObject::connect(module.sensors(), &korvel::ecs::sensorsProc::Sensors::sensorDataReceived, [&] { ++handled; });
    for (auto _ : state) {
        if (module.plugin->isEventAcceptable(14))
            module.plugin->onEvent(14, module.identity, module.payload);
    }
    state.SetItemsProcessed(handled);
}
BENCHMARK(BM_Event14_MainThread);

// Iteration time = from the foreign thread's onEvent to the receiver on the main thread.
void BM_Event14_ForeignThreadLatency(benchmark::State& state)
{
    BoundModule module;
    if (!module.sensors()) {
        state.SkipWithError("the sensor intake was not created");
        return;
    }
    std::atomic<int64_t> handled{0};
    Clock::time_point handledAt;
    QObject::connect(module.sensors(), &korvel::ecs::sensorsProc::Sensors::sensorDataReceived, [&] {
        handledAt = Clock::now();
        handled.fetch_add(1);
    });

    std::mutex mutex;
    std::condition_variable wake;
    Clock::time_point deadline;
    Clock::time_point postedAt;
    bool request = false;
    bool stop = false;
    std::thread poster([&] {
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            wake.wait(lock, [&] { return request || stop; });
            if (stop)
                return;
            const auto when = deadline;
            lock.unlock();
            std::this_thread::sleep_until(when);
            const auto t0 = Clock::now();
            if (module.plugin->isEventAcceptable(14))
                module.plugin->onEvent(14, module.identity, module.payload);
            lock.lock();
            postedAt = t0;
            request = false;
            wake.notify_all();
        }
    });

    // 500 events/s: one every 2 ms.
    auto next = Clock::now();
    for (auto _ : state) {
        next += std::chrono::milliseconds(2);
        const int64_t before = handled.load();
        {
            std::lock_guard<std::mutex> lock(mutex);
            deadline = next;
            request = true;
        }
        wake.notify_all();
        while (handled.load() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The poster stores its time stamp just after onEvent returns.
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return !request; });
        state.SetIterationTime(std::chrono::duration<double>(handledAt - postedAt).count());
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_all();
    poster.join();
    state.counters["events"] = static_cast<double>(handled.load());
}
// Two seconds of events: the manual time is the latency alone, far below the pacing.
BENCHMARK(BM_Event14_ForeignThreadLatency)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What the intake costs the main thread at a sustained rate (events per second, the argument):
// a foreign thread posts event 14 evenly for one second per iteration while the main thread runs
// its event loop. Goals: at most 0.5 % of a core at 500/s, at most 4 µs per event at 2000/s.
void BM_Event14_MainThreadCpu(benchmark::State& state)
{
    BoundModule module;
    if (!module.sensors()) {
        state.SkipWithError("the sensor intake was not created");
        return;
    }
    std::atomic<int64_t> handled{0};
    QObject::connect(module.sensors(), &korvel::ecs::sensorsProc::Sensors::sensorDataReceived,
                     [&] { handled.fetch_add(1); });
    // Rate 0: the module's main thread with no event at all, for reference.
    const int64_t rate = state.range(0);
    const auto period = std::chrono::nanoseconds(rate > 0 ? 1000000000 / rate : 2000000000);
    double cpu = 0.0;
    double wall = 0.0;
    int64_t posted = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(1);
        std::thread poster([&] {
            for (auto next = start; rate > 0 && next < end; next += period) {
                std::this_thread::sleep_until(next);
                if (module.plugin->isEventAcceptable(14))
                    module.plugin->onEvent(14, module.identity, module.payload);
                ++posted;
            }
        });
        const double cpu0 = threadCpuSeconds();
        QEventLoop loop;
        QTimer::singleShot(1000 + 2 * korvel::ecs::EventHandOver::kIntervalMs, &loop, &QEventLoop::quit);
        loop.exec();
        cpu += threadCpuSeconds() - cpu0;
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        poster.join();
    }
    state.counters["events"] = static_cast<double>(handled.load());
    state.counters["main_cpu_pct"] = 100.0 * cpu / wall;
    state.counters["us_per_event"] = handled.load() > 0 ? 1e6 * cpu / static_cast<double>(handled.load()) : 0.0;
    if (handled.load() != posted)
        state.SkipWithError("events were lost");
}
BENCHMARK(BM_Event14_MainThreadCpu)->Arg(0)->Arg(500)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
