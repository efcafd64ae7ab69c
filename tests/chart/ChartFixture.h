#pragma once
// A fresh application core with settings in a temporary tree, the chart engine stand-in and a
// chart window loaded from QML as the engine's first root object.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTouchDevice>
#include <QTouchEvent>
#include <QWheelEvent>
#include <QQmlApplicationEngine>
#include <QThreadPool>

#include <memory>
#include <string>

#include "FakeApplicationSettings.h"
#include "FakeLogger.h"
#include "FakeSdkManager.h"
#include "SceneFBO.h"
#include "chart/StateMachine.h"
#include "common/CoreReset.h"
#include "common/TestSupport.h"
#include "chart/TolvekWindow.h"
#include "core/App.h"
#include "core/Log.h"

namespace charttest {

using testsupport::freshApp;

inline const char* const kBothScenes = R"(
import QtQuick 2.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
TolvekWindow {
    objectName: "EcsWindow"
    width: 800; height: 600
    SceneFBO { objectName: "main"; x: 0; y: 0; width: 600; height: 600 }
    SceneFBO { objectName: "overview"; x: 600; y: 0; width: 200; height: 200 }
}
)";

inline const char* const kMainOnly = R"(
import QtQuick 2.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
TolvekWindow {
    objectName: "EcsWindow"
    width: 800; height: 600
    SceneFBO { objectName: "main"; x: 0; y: 0; width: 600; height: 600 }
}
)";

// Input as a scene item gets it, and where an item pixel lies on the chart.
inline void mouse(QQuickItem* item, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, pos, button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(item, &event);
}

inline void wheel(QQuickItem* item, QPointF pos, QPoint delta)
{
    QWheelEvent event(pos, pos, QPoint(), delta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(item, &event);
}

inline void touch(QQuickItem* item, QEvent::Type type, const QList<QPointF>& points)
{
    static QTouchDevice* device = QTest::createTouchDevice();
    QList<QTouchEvent::TouchPoint> list;
    int id = 0;
    for (const QPointF& p : points) {
        QTouchEvent::TouchPoint point(id++);
        point.setPos(p);
        point.setState(type == QEvent::TouchBegin ? Qt::TouchPointPressed
                       : type == QEvent::TouchEnd ? Qt::TouchPointReleased
                                                  : Qt::TouchPointMoved);
        list << point;
    }
    QTouchEvent event(type, device, Qt::NoModifier, Qt::TouchPointStates(), list);
    QCoreApplication::sendEvent(item, &event);
}

// A scene item's scale and centre as its engine scene has them.
inline double sceneScale(sim::SceneFBO* item)
{
    double s = 0;
    item->fakeScene()->getScale(s);
    return s;
}

inline QGeoCoordinate sceneCentre(sim::SceneFBO* item)
{
    QGeoCoordinate c;
    item->fakeScene()->getCenter(c);
    return c;
}

inline QPointF geoAt(sim::SceneFBO* item, QPointF pixel)
{
    QPointF geo;
    item->fakeScene()->convertPoint(ISDKScene::ItemToGeo, pixel, geo);
    return geo;
}

struct ChartEnv
{
    std::shared_ptr<sim::FakeLogger> logger = std::make_shared<sim::FakeLogger>();
    std::shared_ptr<sim::FakeSdkManager> sdk = std::make_shared<sim::FakeSdkManager>();
    sim::FakeApplicationSettings paths;
    korvel::ecs::App* app = nullptr;
    korvel::ecs::gui::TolvekWindow* window = nullptr;

    // `initialize` false leaves the core without settings and GUI root.
    explicit ChartEnv(bool withSdk = true, bool initialize = true)
    {
        korvel::logger::LOG::setLogger(logger);
        sim::registerEngineQmlTypes();
        korvel::ecs::gui::registerTolvekWindowQmlType();
        app = freshApp();
        if (withSdk)
            app->setSdkManager(sdk);
        if (initialize) {
            app->Initialize(korvel::ecs::App::Zintra_VARUVO, paths.getApplicationPaths());
            // The start-up's pool work (the route store's load) logs what it misses: let it end
            // here, not after a test has cleared the log to see what it does itself.
            EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(testsupport::scaled(10000)));
        }
    }

    ~ChartEnv()
    {
        testsupport::releaseCore();
        korvel::logger::LOG::setLogger({});
    }

    // Loads the window as root object 0 (anything the GUI root opened is closed first).
    korvel::ecs::gui::TolvekWindow* load(const char* qml = kBothScenes)
    {
        QQmlApplicationEngine* engine = app->getEngine();
        for (QObject* root : engine->rootObjects())
            delete root;
        testsupport::takeQtWarnings();
        engine->loadData(QByteArray(qml));
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
        const auto roots = engine->rootObjects();
        window = roots.isEmpty() ? nullptr : qobject_cast<korvel::ecs::gui::TolvekWindow*>(roots.first());
        return window;
    }

    // The start-up as the window runs it when its context exists, without OpenGL.
    void startUp(QOpenGLContext* context = nullptr)
    {
        QMetaObject::invokeMethod(window, "onOpenGLContextCreated", Qt::DirectConnection,
                                  Q_ARG(QOpenGLContext*, context));
        // The GUI's start starts the route store's load too: the same reason as above.
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(testsupport::scaled(10000)));
    }

    sim::SceneFBO* item(const char* name) const
    {
        return window ? window->findChild<sim::SceneFBO*>(QLatin1String(name)) : nullptr;
    }

    bool logged(const std::string& text, int severity) const { return logger->contains(text, severity); }

    // Every line logged, one per row, for a failure's message.
    std::string logText() const
    {
        std::string all;
        for (const auto& line : logger->lines())
            all += line.text + "\n";
        return all;
    }

    int count(const std::string& text) const
    {
        int n = 0;
        for (const auto& line : logger->lines())
            if (line.text.find(text) != std::string::npos)
                ++n;
        return n;
    }
};

}  // namespace charttest
