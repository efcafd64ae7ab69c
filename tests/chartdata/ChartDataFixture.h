#pragma once
// A core bound to the host stand-ins whose chart engine writes to a temporary chart storage,
// a logbook that keeps the installation journal, and a temporary media root.
#include <functional>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <QQmlApplicationEngine>

#include "FakeLogBook.h"
#include "SceneFBO.h"
#include "common/TestSupport.h"
#include "core/App.h"
#include "common/ExchangeSetFixture.h"
#include "common/HostFixture.h"
#include "core/utils/SystemPaths.h"

namespace chartdatatest {

inline korvel::ecs::SystemPaths withMediaRoot(const QString& root)
{
    korvel::ecs::SystemPaths paths = korvel::ecs::SystemPaths::current();
    paths.mediaRoot = root;
    return paths;
}

// Processes events until `done` holds; false after the timeout.
inline bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer deadline(testsupport::scaled(ms));
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

struct ChartDataEnv : testsupport::HostEnv
{
    QTemporaryDir dataRoot;
    QTemporaryDir mediaDir;
    QString media = mediaDir.path();
    korvel::ecs::ScopedSystemPaths paths{withMediaRoot(mediaDir.path())};
    std::shared_ptr<sim::FakeLogBook> logbook = std::make_shared<sim::FakeLogBook>();

    explicit ChartDataEnv(bool engine = true) : HostEnv(true, engine)
    {
        sdk->fakeSencManager().setDataRoot(dataRoot.path());
        app->setLogBook(logbook);
    }

    sim::FakeSencManager& senc() { return sdk->fakeSencManager(); }

    // The journal lines of the last record.
    QStringList journalLines() const
    {
        const auto records = logbook->encInstalls();
        if (records.empty())
            return {};
        QStringList lines;
        const auto document = QJsonDocument::fromJson(QByteArray::fromStdString(records.back().text));
        for (const QJsonValue& line : document.object().value("results").toArray())
            lines << line.toString();
        return lines;
    }
};

// The core's engine shows a small window with the scene items "main" and "overview" in place of
// the main window (which needs the engine's QML types); null when it does not load.
inline QObject* loadChartScenes(QQmlApplicationEngine* engine)
{
    if (!engine)
        return nullptr;
    if (engine->rootObjects().isEmpty()) {
        sim::registerEngineQmlTypes();
        engine->loadData(R"(
            import QtQuick 2.15
            import QtQuick.Window 2.15
            import SDKQMLGL 1.0
            Window {
                width: 300; height: 100
                SceneFBO { objectName: "main"; width: 200; height: 100 }
                SceneFBO { objectName: "overview"; x: 200; width: 100; height: 100 }
            })");
    }
    return engine->rootObjects().isEmpty() ? nullptr : engine->rootObjects().first();
}

inline sim::FakeSDKScene* sceneIn(QObject* window, const char* name)
{
    auto* item = window ? window->findChild<sim::SceneFBO*>(name) : nullptr;
    return item ? item->fakeScene() : nullptr;
}

// Initialises the env's core with that small window and hands its "main" scene to the chart
// manager, as the chart window does. Null when the window did not load.
inline sim::FakeSDKScene* coreWithMainScene(ChartDataEnv& env)
{
    env.initializeCore();
    QObject* window = loadChartScenes(env.app->getEngine());
    testsupport::takeQtWarnings();
    sim::FakeSDKScene* scene = sceneIn(window, "main");
    if (!scene)
        return nullptr;
    env.senc().setScenes({scene, nullptr});
    env.logger->clear();
    return scene;
}

}  // namespace chartdatatest
