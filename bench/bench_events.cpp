// One host event 14 (sensor data) through the plug-in: acceptance check, unpacking and
// dispatch to the sensor intake. On the main thread it is handled at once; from a foreign
// thread it is queued to the main thread, whose latency is measured at 500 events/s.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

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

// One second of the main thread's event loop (and the hand-over's two wake-ups after it) while a
// foreign thread posts `rate` events evenly, none for 0; the main thread's CPU seconds and the
// window's wall seconds.
std::pair<double, double> mainThreadWindow(BoundModule& module, int64_t rate, int64_t& posted)
{
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(1);
    std::thread poster([&] {
        if (rate <= 0)
            return;
        const auto period = std::chrono::nanoseconds(1000000000 / rate);
        for (auto next = start; next < end; next += period) {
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
    const double cpu = threadCpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    poster.join();
    return {cpu, wall};
}

// What the intake costs the main thread at a sustained rate (events per second, the argument).
// Each iteration runs the main thread's loop for a window without events and one with them; the
// started module's main thread spends its own share in both (its timers), so the difference is
// the intake's. The first window, in which the intake makes what it makes once, is not counted.
// Iteration time: the intake's main-thread CPU per second of events. Goals: at most 0.5 % of a
// core at 500/s, at most 4 us per event at 2000/s.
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
    const int64_t rate = state.range(0);
    int64_t posted = 0;
    mainThreadWindow(module, rate, posted);
    if (handled.load() != posted) {
        state.SkipWithError("events were lost");
        return;
    }
    handled = 0;
    posted = 0;
    int64_t none = 0;
    double busy = 0.0, idle = 0.0, busyWall = 0.0, idleWall = 0.0;
    for (auto _ : state) {
        const auto [idleCpu, idleSeconds] = mainThreadWindow(module, 0, none);
        const auto [busyCpu, busySeconds] = mainThreadWindow(module, rate, posted);
        idle += idleCpu;
        idleWall += idleSeconds;
        busy += busyCpu;
        busyWall += busySeconds;
        // The idle share over the busy window's length, taken off.
        state.SetIterationTime(std::max(0.0, busyCpu - idleCpu / idleSeconds * busySeconds));
    }
    const double intake = busy - idle / idleWall * busyWall;
    state.counters["events"] = static_cast<double>(handled.load());
    state.counters["main_cpu_pct"] = 100.0 * busy / busyWall;
    state.counters["idle_cpu_pct"] = 100.0 * idle / idleWall;
    state.counters["intake_cpu_pct"] = 100.0 * intake / busyWall;
    state.counters["us_per_event"] = handled.load() > 0 ? 1e6 * intake / static_cast<double>(handled.load()) : 0.0;
    if (handled.load() != posted)
        state.SkipWithError("events were lost");
}
BENCHMARK(BM_Event14_MainThreadCpu)->Arg(500)->Arg(2000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
