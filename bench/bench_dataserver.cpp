// The data server's work on the main thread: the operator-action filter that sees every event
// of the main window ("per_event" under a storm of mouse moves, with one EVE written every 15 s
// of the injected clock), and the VDR screenshot taken every 15 s (grab and save a PNG of the X
// server's screen, which xvfb-run gives).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include "FakeSensorManager.h"
#include "common/CoreReset.h"
#include "common/HostFixture.h"
#include "core/App.h"
#include "core/utils/ImageFile.h"
#include "gui/GuiBase.h"
#include "korvel/sensors/SensorEvents.h"
#include "sensors/DataServer.h"

namespace {

using korvel::ecs::DataServer;

void BM_OperatorActionFilter(benchmark::State& state)
{
    korvel::ecs::App* app = testsupport::freshApp();
    auto manager = std::make_shared<sim::FakeSensorManager>();
    manager->setConfigs({testsupport::sensor("bnwas", korvel::sensors::SensorType::Bnwas)});
    app->setSensorManager(manager);

    // Each move is 1 ms later: one EVE in 15 000 events, as a steady hand on the trackball gives.
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    DataServer::Environment environment;
    environment.steadyClock = [&now] { return now; };
    DataServer server(environment);
    QObject window;
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    for (auto _ : state) {
        now += std::chrono::milliseconds(1);
        benchmark::DoNotOptimize(server.eventFilter(&window, &move));
    }
    state.counters["per_event"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["eves"] = static_cast<double>(manager->writes().size());
    testsupport::releaseCore();
}
BENCHMARK(BM_OperatorActionFilter);

// The VDR screenshot's part on the GUI thread: the grab of the whole screen.
void BM_VdrScreenshot(benchmark::State& state)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || korvel::ecs::gui::GuiBase::grabPrimaryScreen().isNull()) {
        state.SkipWithError("no screen to grab: run under xvfb-run");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(korvel::ecs::gui::GuiBase::grabPrimaryScreen());
    const QSize size = screen->size();
    state.SetLabel(std::to_string(size.width()) + "x" + std::to_string(size.height()));
}
BENCHMARK(BM_VdrScreenshot)->Unit(benchmark::kMillisecond);

// Its part on the data server's own thread: the grab encoded as PNG and written whole.
void BM_VdrScreenshotWrite(benchmark::State& state)
{
    const QImage shot = korvel::ecs::gui::GuiBase::grabPrimaryScreen();
    if (shot.isNull()) {
        state.SkipWithError("no screen to grab: run under xvfb-run");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("240305,140308,250.png");
    const korvel::ecs::AtomicWriter writer;
    for (auto _ : state)
        benchmark::DoNotOptimize(korvel::ecs::writeImage(writer, path, shot).ok);
}
BENCHMARK(BM_VdrScreenshotWrite)->Unit(benchmark::kMillisecond);

}  // namespace
