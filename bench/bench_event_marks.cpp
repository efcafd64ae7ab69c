// Event marks: a press on the GUI thread, and a press to its stored mark with a screenshot of
// the whole screen (the redraw wait set to 0), over a started chart window and the SQLite
// stand-in. Run under Xvfb at 1920×1080 for a real grab.
#include <benchmark/benchmark.h>

#include <ctime>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include "FakeApplicationSettings.h"
#include "FakeLogBook.h"
#include "FakeSdkManager.h"
#include "SceneFBO.h"
#include "chart/TolvekWindow.h"
#include "common/CoreReset.h"
#include "core/App.h"
#include "core/Lookup.h"
#include "core/utils/SystemPaths.h"
#include "logbook/EventModel.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace {

using korvel::ecs::gui::EventModel;

const char* const kMarksWindow = R"(
import QtQuick 2.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
TolvekWindow {
    objectName: "EcsWindow"
    width: 1920; height: 1080
    SceneFBO { objectName: "main"; anchors.fill: parent }
}
)";

// A started core with its chart window, own ship at sea, the logbook stand-in and screenshots
// into a temporary directory.
struct MarksCore
{
    QTemporaryDir root;
    korvel::ecs::ScopedSystemPaths paths{korvel::ecs::SystemPaths::under(root.path())};
    std::shared_ptr<sim::FakeSdkManager> sdk = std::make_shared<sim::FakeSdkManager>();
    std::shared_ptr<sim::FakeLogBook> logbook = std::make_shared<sim::FakeLogBook>();
    sim::FakeApplicationSettings appPaths;
    korvel::ecs::App* app = nullptr;
    std::unique_ptr<EventModel> model;
    int ended = 0;  // captures that have ended

    explicit MarksCore(bool screenshots)
    {
        QDir().mkpath(QFileInfo(korvel::ecs::SystemPaths::current().screenshotsDir).path());
        sim::registerEngineQmlTypes();
        korvel::ecs::gui::registerTolvekWindowQmlType();
        app = testsupport::freshApp();
        app->setSdkManager(sdk);
        app->setLogBook(logbook);
        app->Initialize(korvel::ecs::App::Zintra_VARUVO, appPaths.getApplicationPaths());
        QQmlApplicationEngine* engine = app->getEngine();
        for (QObject* root : engine->rootObjects())
            delete root;
        engine->loadData(kMarksWindow);
        QObject* window = engine->rootObjects().isEmpty() ? nullptr : engine->rootObjects().first();
        if (!window)
            return;
        QMetaObject::invokeMethod(window, "onOpenGLContextCreated", Qt::DirectConnection,
                                  Q_ARG(QOpenGLContext*, nullptr));
        if (auto* ship = korvel::ecs::lookup::ownShip())
            ship->SetPosition(54.49, 2.94, 0, 0, 0, 0);
        if (auto* settings = korvel::ecs::lookup::settings())
            settings->ecsSettings()->setSetting(korvel::ecs::settings::EcsSettings::EVENT_MARKS_SAVE_SCREENSHOT,
                                                screenshots, false);
        model = std::make_unique<EventModel>();
        model->setScreenshotWait(std::chrono::milliseconds(0));
        QObject::connect(model.get(), &EventModel::markCaptured, [this] { ++ended; });
    }
    ~MarksCore()
    {
        model.reset();
        testsupport::releaseCore();
    }

    // Runs the event loop until `count` captures have ended; false after a minute.
    bool captured(int count) const
    {
        QElapsedTimer timer;
        timer.start();
        while (ended < count) {
            if (timer.elapsed() > 60000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        return true;
    }
};

double threadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

// The press to its stored mark, with the screen grabbed and saved as PNG.
void BM_EventCapture(benchmark::State& state)
{
    MarksCore core(true);
    if (!core.model) {
        state.SkipWithError("chart window did not start");
        return;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    int presses = 0;
    for (auto _ : state) {
        core.model->addEventMark();
        if (!core.captured(++presses)) {
            state.SkipWithError("capture did not end");
            return;
        }
    }
    const bool grabbed = !QDir(korvel::ecs::SystemPaths::current().screenshotsDir).isEmpty();
    state.SetLabel(QStringLiteral("%1x%2, %3")
                       .arg(screen ? screen->size().width() : 0)
                       .arg(screen ? screen->size().height() : 0)
                       .arg(grabbed ? "grabbed" : "no grab")
                       .toStdString());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventCapture)->Unit(benchmark::kMillisecond)->Iterations(10);

// What a press costs the GUI thread: the own-ship values, the echo depth and the scene taken,
// the capture handed to its thread.
void BM_EventPressOnTheGuiThread(benchmark::State& state)
{
    MarksCore core(false);
    if (!core.model) {
        state.SkipWithError("chart window did not start");
        return;
    }
    double cpu = 0;
    int presses = 0;
    for (auto _ : state) {
        const double before = threadCpuUs();
        core.model->addEventMark();
        cpu += threadCpuUs() - before;
        ++presses;
        state.PauseTiming();
        core.captured(presses);
        state.ResumeTiming();
    }
    state.counters["guiCpuUs"] = benchmark::Counter(cpu / presses);
}
BENCHMARK(BM_EventPressOnTheGuiThread)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
