// The scene item drawing in a real window (xcb under Xvfb, OpenGL from Mesa).
#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "SceneFBO.h"
#include "common/TestSupport.h"

using sim::SceneFBO;

namespace {

const char* const kQml = R"(
import QtQuick 2.15
import SDKQMLGL 1.0
Rectangle {
    width: 320; height: 240
    color: "black"
    SceneFBO {
        objectName: "main"
        anchors.fill: parent
        anchors.margins: 20
    }
}
)";

}  // namespace

TEST(SceneFBOWindow, CreatesAContextAndDrawsItsBackground)
{
    // The types must be registered before the view loads the QML, or its import of SDKQMLGL fails.
    sim::registerEngineQmlTypes();
    testsupport::takeQtWarnings();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Scene.qml");
    {
        // The inner scope closes the file, so its text is on disk before the view reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kQml);
    }

    QQuickView view;
    // A local file loads synchronously, so the status can be checked at once.
    view.setSource(QUrl::fromLocalFile(path));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    auto* item = view.rootObject()->findChild<SceneFBO*>("main");
    ASSERT_TRUE(item);
    IScene* scene = item;

    // Wired as the chart window wires its scenes: on the render thread.
    QObject::connect(&view, &QQuickWindow::sceneGraphInitialized, &view,
                     [&] { scene->setOpenGLContext(view.openglContext()); },
                     Qt::DirectConnection);
    // With a threaded render loop, an automatic connection would queue this call to the GUI
    // thread, where the view lives, and it would miss its place in the frame.
    QObject::connect(&view, &QQuickWindow::beforeRendering, &view,
                     [&] { scene->onBeforeRendering(); }, Qt::DirectConnection);
    QObject::connect(&view, &QQuickWindow::afterRendering, &view,
                     [&] { scene->onAfterRendering(); }, Qt::DirectConnection);
    // The spy is set up before the window is shown, so the first frame is counted too.
    QSignalSpy frames(item, &SceneFBO::frameRendered);

    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The count is looked at first because wait() only notices a new signal, and a frame may
    // already have come during the exposure wait.
    ASSERT_TRUE(frames.count() > 0 || frames.wait(5000));

    ASSERT_NE(view.openglContext(), nullptr);
    EXPECT_TRUE(view.openglContext()->isValid());
    EXPECT_EQ(item->openGLContext(), view.openglContext());
    EXPECT_EQ(item->openGLContextCalls(), 1);
    EXPECT_GE(item->framesRendered(), 1);
    EXPECT_GE(item->beforeRenderingCalls(), 1);
    EXPECT_GE(item->afterRenderingCalls(), 1);
    EXPECT_GE(frames.at(0).at(0).toDouble(), 0.0);

    const QImage image = view.grabWindow();
    ASSERT_FALSE(image.isNull());
    // With margins of 20 in a 320 by 240 window the item covers 20..300 by 20..220, so the centre
    // (160, 120) lies inside it and (5, 5) in the margin.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).rgb(),
              SceneFBO::backgroundColor().rgb());
    // Outside the item the window's own colour stays.
    EXPECT_EQ(image.pixelColor(5, 5).rgb(), QColor(Qt::black).rgb());

    // A new scale asks for a new frame.
    const int drawn = item->framesRendered();
    // Cleared before the scale changes, so frames counted for the first drawing cannot satisfy the
    // wait below.
    frames.clear();
    item->setChartScale(item->chartScale() / 2);
    ASSERT_TRUE(frames.count() > 0 || frames.wait(5000));
    EXPECT_GT(item->framesRendered(), drawn);

    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}
