// The chart window in a real window (xcb under Xvfb, OpenGL from Mesa, basic render loop).
#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>

#include "ChartFixture.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using korvel::ecs::gui::GuiBase;
using korvel::ecs::gui::StateType;

namespace {

const char* const kShownWindow = R"(
import QtQuick 2.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
TolvekWindow {
    objectName: "EcsWindow"
    width: 800; height: 600
    visible: true
    color: "black"
    SceneFBO { objectName: "main"; x: 0; y: 0; width: 600; height: 600 }
    SceneFBO { objectName: "overview"; x: 600; y: 0; width: 200; height: 200 }
}
)";

}  // namespace

TEST(ChartWindowStartup, RunsOnceWhenTheContextExistsAndHooksRendering)
{
    // Chosen before the first window: rendering on this thread, deterministic.
    qputenv("QSG_RENDER_LOOP", "basic");
    testsupport::takeQtWarnings();
    ChartEnv env;
    QSignalSpy ready(env.app->GetGui(), &GuiBase::scenesReady);
    ASSERT_TRUE(env.load(kShownWindow));
    sim::SceneFBO* main = env.item("main");
    sim::SceneFBO* overview = env.item("overview");
    ASSERT_TRUE(main && overview);
    main->fakeScene()->setCenter(QGeoCoordinate(54.49, 2.95));
    main->fakeScene()->setScale(40000);

    ASSERT_TRUE(testsupport::waitExposed(env.window));
    ASSERT_TRUE(testsupport::waitFor([&] { return ready.count() == 1; }, 5000));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return main->framesRendered() > 0 && main->beforeRenderingCalls() > 0; }, 5000));
    EXPECT_EQ(main->openGLContextCalls(), 1);
    EXPECT_EQ(main->openGLContext(), env.window->openglContext());
    EXPECT_EQ(overview->openGLContext(), env.window->openglContext());
    EXPECT_EQ(main->fakeScene()->customLayers().size(), 18u);
    EXPECT_EQ(env.window->getCurrentStateType(), StateType::Viewing);

    // One hook call per frame and item, before and after (the frames are drawn on this thread).
    int frames = 0;
    QObject::connect(
        env.window, &QQuickWindow::beforeRendering, env.window, [&] { ++frames; }, Qt::DirectConnection);
    const int before = main->beforeRenderingCalls();
    const int overviewBefore = overview->beforeRenderingCalls();
    env.window->update();
    ASSERT_TRUE(testsupport::waitFor([&] { return frames >= 1; }, 5000));
    EXPECT_EQ(main->beforeRenderingCalls() - before, frames);
    EXPECT_EQ(overview->beforeRenderingCalls() - overviewBefore, frames);
    EXPECT_GT(main->afterRenderingCalls(), 0);

    // A later context binds the items again without a second start-up or doubled hooks.
    env.startUp(env.window->openglContext());
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(main->openGLContextCalls(), 2);
    const int again = main->beforeRenderingCalls();
    frames = 0;
    env.window->update();
    ASSERT_TRUE(testsupport::waitFor([&] { return frames >= 1; }, 5000));
    EXPECT_EQ(main->beforeRenderingCalls() - again, frames);

    // The window shows the chart: not one flat colour.
    const QImage shot = env.window->grabWindow();
    ASSERT_FALSE(shot.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 600; x += 7)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 3);
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}
