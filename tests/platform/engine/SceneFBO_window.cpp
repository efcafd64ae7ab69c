// The scene item drawing in a real window (xcb under Xvfb, OpenGL from Mesa).
#include <gtest/gtest.h>

#include <atomic>

#include <QOpenGLContext>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "EngineFixture.h"
#include "SceneFBO.h"
#include "TargetsFixture.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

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

// Loads the QML into a view from a temporary file; null on failure.
std::unique_ptr<QQuickView> showScene(QTemporaryDir& dir, const char* qml)
{
    const QString path = dir.filePath("Scene.qml");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write(qml);
    file.close();
    auto view = std::make_unique<QQuickView>();
    view->setSource(QUrl::fromLocalFile(path));
    if (view->status() != QQuickView::Ready)
        return nullptr;
    return view;
}

const char* const kFullQml = R"(
import QtQuick 2.15
import SDKQMLGL 1.0
SceneFBO {
    objectName: "main"
    width: 400; height: 400
}
)";

// The item of kFullQml in a window of its own.
class SceneFBOWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        sim::registerEngineQmlTypes();
        testsupport::takeQtWarnings();
    }

    void loadFullScene()
    {
        view = showScene(dir, kFullQml);
        ASSERT_TRUE(view);
        item = qobject_cast<SceneFBO*>(view->rootObject());
        ASSERT_TRUE(item);
    }

    void showAndWaitForAFrame(QSignalSpy& frames)
    {
        view->show();
        ASSERT_TRUE(testsupport::waitExposed(view.get()));
        ASSERT_TRUE(frames.count() > 0 || frames.wait(testsupport::scaled(5000)));
    }

    QTemporaryDir dir;
    std::unique_ptr<QQuickView> view;
    SceneFBO* item = nullptr;
};

}  // namespace

TEST_F(SceneFBOWindow, CreatesAContextAndDrawsItsBackground)
{
    ASSERT_TRUE(dir.isValid());
    view = showScene(dir, kQml);
    ASSERT_TRUE(view);
    item = view->rootObject()->findChild<SceneFBO*>("main");
    ASSERT_TRUE(item);
    IScene* scene = item;

    // Wired as the chart window wires its scenes: on the render thread.
    QObject::connect(
        view.get(), &QQuickWindow::sceneGraphInitialized, view.get(),
        [&] { scene->setOpenGLContext(view->openglContext()); }, Qt::DirectConnection);
    QObject::connect(
        view.get(), &QQuickWindow::beforeRendering, view.get(), [&] { scene->onBeforeRendering(); },
        Qt::DirectConnection);
    QObject::connect(
        view.get(), &QQuickWindow::afterRendering, view.get(), [&] { scene->onAfterRendering(); },
        Qt::DirectConnection);
    QSignalSpy frames(item, &SceneFBO::frameRendered);
    ASSERT_NO_FATAL_FAILURE(showAndWaitForAFrame(frames));

    ASSERT_NE(view->openglContext(), nullptr);
    EXPECT_TRUE(view->openglContext()->isValid());
    EXPECT_EQ(item->openGLContext(), view->openglContext());
    EXPECT_EQ(item->openGLContextCalls(), 1);
    EXPECT_GE(item->framesRendered(), 1);
    EXPECT_GE(item->beforeRenderingCalls(), 1);
    EXPECT_GE(item->afterRenderingCalls(), 1);
    EXPECT_GE(frames.at(0).at(0).toDouble(), 0.0);

    const QImage image = view->grabWindow();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).rgb(), SceneFBO::backgroundColor().rgb());
    // Outside the item the window's own colour stays.
    EXPECT_EQ(image.pixelColor(5, 5).rgb(), QColor(Qt::black).rgb());

    // A new scale asks for a new frame.
    const int drawn = item->framesRendered();
    frames.clear();
    item->setChartScale(item->chartScale() / 2);
    ASSERT_TRUE(frames.count() > 0 || frames.wait(testsupport::scaled(5000)));
    EXPECT_GT(item->framesRendered(), drawn);

    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

TEST_F(SceneFBOWindow, DrawsTheChartNorthUpAndOwnShipWhereItIs)
{
    ASSERT_NO_FATAL_FAILURE(loadFullScene());
    sim::FakeSDKScene* scene = item->fakeScene();
    EXPECT_EQ(scene->name(), "main");
    scene->setChartStore(enginetest::testStore());
    ASSERT_TRUE(scene->setCenter(QGeoCoordinate(10.05, 20.05)));
    ASSERT_TRUE(scene->setScale(300000));  // both charts in view
    const QGeoCoordinate ship(10.02, 20.03);
    scene->setPortrayalParameter(PP_OwnShipPosition, QVariant::fromValue(ship));
    QSignalSpy frames(item, &SceneFBO::frameRendered);
    ASSERT_NO_FATAL_FAILURE(showAndWaitForAFrame(frames));

    QImage image = view->grabWindow();
    const auto colourAt = [&](const QGeoCoordinate& at) {
        QPointF pixel;
        EXPECT_TRUE(scene->convertPoint(ISDKScene::GeoToItem, QPointF(at.longitude(), at.latitude()), pixel));
        return image.pixelColor(pixel.toPoint());
    };
    const sim::ScenePalette& day = sim::scenePalette(0);
    EXPECT_EQ(colourAt(QGeoCoordinate(10.08, 20.05)), day.land);  // north: near the top
    EXPECT_EQ(colourAt(QGeoCoordinate(10.05, 20.09)), day.veryShallow);
    EXPECT_EQ(colourAt(QGeoCoordinate(10.12, 20.05)), day.deep);
    EXPECT_EQ(colourAt(ship), day.ownShip);

    // Night palette on the next frame.
    frames.clear();
    scene->setSceneParameter(SP_Palette, 2);
    ASSERT_TRUE(frames.count() > 0 || frames.wait(testsupport::scaled(5000)));
    image = view->grabWindow();
    EXPECT_EQ(colourAt(QGeoCoordinate(10.08, 20.05)), sim::scenePalette(2).land);
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

// On the framebuffer as in a picture: an area is filled by its outline. Two triangles whose
// bounding boxes cover most of the cell: points inside a box but outside its triangle keep the
// deep water under them.
TEST_F(SceneFBOWindow, AreasAreFilledByTheirOutlineNotTheirBoundingBox)
{
    ASSERT_NO_FATAL_FAILURE(loadFullScene());
    sim::FakeSDKScene* scene = item->fakeScene();
    QString error;
    const auto store = enginetest::storeOfCell(R"({"type": "FeatureCollection",
  "cell": {"name": "ZZ9TRIA1", "edition": 1, "update": 0, "compilationScale": 20000,
           "bounds": {"south": 10.0, "west": 20.0, "north": 10.1, "east": 20.1}},
  "features": [
    {"type": "Feature", "id": 1, "properties": {"class": "DEPARE", "DRVAL1": 30.0, "DRVAL2": 50.0},
     "geometry": {"type": "Polygon", "coordinates": [[[20.0,10.0],[20.1,10.0],[20.1,10.1],[20.0,10.1],[20.0,10.0]]]}},
    {"type": "Feature", "id": 2, "properties": {"class": "DEPARE", "DRVAL1": 0.0, "DRVAL2": 5.0},
     "geometry": {"type": "Polygon", "coordinates": [[[20.0,10.0],[20.1,10.0],[20.0,10.1],[20.0,10.0]]]}},
    {"type": "Feature", "id": 3, "properties": {"class": "LNDARE"},
     "geometry": {"type": "Polygon", "coordinates": [[[20.1,10.1],[20.06,10.1],[20.1,10.06],[20.1,10.1]]]}}
  ]})",
                                               &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    scene->setChartStore(store);
    ASSERT_TRUE(scene->setCenter(QGeoCoordinate(10.05, 20.05)));
    ASSERT_TRUE(scene->setScale(120000));
    QSignalSpy frames(item, &SceneFBO::frameRendered);
    ASSERT_NO_FATAL_FAILURE(showAndWaitForAFrame(frames));

    const QImage image = view->grabWindow();
    const sim::ScenePalette& day = sim::scenePalette(0);
    const struct
    {
        double lat, lon;
        QColor colour;
    } points[] = {
        {10.02, 20.02, day.veryShallow},  // inside the shallow triangle
        {10.05, 20.08, day.deep},  // inside its box only
        {10.09, 20.09, day.land},  // inside the land triangle
        {10.065, 20.065, day.deep},  // inside both boxes, in neither triangle
    };
    for (const auto& point : points) {
        SCOPED_TRACE(testing::Message() << point.lat << " " << point.lon);
        QPointF pixel;
        ASSERT_TRUE(scene->convertPoint(ISDKScene::GeoToItem, QPointF(point.lon, point.lat), pixel));
        EXPECT_TRUE(testsupport::similarColour(image.pixelColor(pixel.toPoint()), point.colour))
            << image.pixelColor(pixel.toPoint()).name().toStdString() << " for " << point.colour.name().toStdString();
    }
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

TEST_F(SceneFBOWindow, InputGoesToTheInstalledCallbacksOnly)
{
    ASSERT_NO_FATAL_FAILURE(loadFullScene());
    IScene* scene = item;
    EXPECT_EQ(scene->item(), item);
    view->show();
    ASSERT_TRUE(testsupport::waitExposed(view.get()));

    QList<QPoint> presses;
    QList<QPoint> hovers;
    int wheels = 0;
    scene->setMouseEventCallback([&](IScene* from, QMouseEvent* event) {
        EXPECT_EQ(from, scene);
        if (event->type() == QEvent::MouseButtonPress)
            presses.append(event->pos());
    });
    scene->setWheelEventCallback([&](IScene*, QWheelEvent*) { ++wheels; });
    scene->setHoverEventCallback([&](IScene*, QHoverEvent* event) { hovers.append(event->pos()); });

    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 80));
    QTest::mouseMove(view.get(), QPoint(130, 90));
    QWheelEvent wheel(QPointF(100, 100), view->mapToGlobal(QPoint(100, 100)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    EXPECT_EQ(presses, QList<QPoint>{QPoint(120, 80)});
    EXPECT_EQ(wheels, 1);
    EXPECT_TRUE(hovers.contains(QPoint(130, 90)));

    scene->setMouseEventCallback({});
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(presses.size(), 1);
}

// The chart is redrawn at a bounded rate for what the sensors move (a heading at 10 Hz, a thousand
// targets reporting), on the display's pace: at the next half-second of the wall clock (a whole
// second for targets alone), a little after the views' own tick. What the officer does anywhere in
// the window is drawn at once. The pace runs on an injected clock; the gathered redraw comes on the
// item's own timer.
TEST_F(SceneFBOWindow, SensorDrivenChangesAreGatheredTheOfficersInputIsDrawnAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(loadFullScene());
    // Read on the render thread, in the renderer's synchronize.
    std::atomic<qint64> now{1'000'000};
    item->setClock([&now] { return now.load(); });
    QSignalSpy frames(item, &SceneFBO::frameRendered);
    ASSERT_NO_FATAL_FAILURE(showAndWaitForAFrame(frames));
    QTRY_VERIFY(!item->redrawGathering());
    sim::FakeSDKScene* scene = item->fakeScene();
    const auto settled = [&] { QCoreApplication::processEvents(); };

    // Targets alone wait for the next whole second.
    now = 1'000'100;
    const int first = item->redrawsRequested();
    scene->contentChanged(sim::FakeSDKScene::TargetsChanged);
    settled();
    EXPECT_EQ(item->redrawsRequested(), first);
    EXPECT_TRUE(item->redrawGathering());
    EXPECT_EQ(item->redrawDue(), 1'001'000 + SceneFBO::kPaceLagMs);

    // Own ship and the view bring it to the next half-second; however many, they are gathered.
    for (int i = 0; i < 20; ++i) {
        scene->contentChanged(sim::FakeSDKScene::TargetsChanged);
        scene->contentChanged(sim::FakeSDKScene::OwnShipChanged);
        scene->setRotation(i);  // the module's heading-up view follows the heading
    }
    settled();
    EXPECT_EQ(item->redrawsRequested(), first);
    EXPECT_EQ(item->redrawDue(), 1'000'500 + SceneFBO::kPaceLagMs);

    // One redraw takes all of them, and is drawn (here just after the half-second, as on a frame
    // of the views).
    frames.clear();
    now = 1'000'505;
    QTRY_COMPARE_WITH_TIMEOUT(item->redrawsRequested(), first + 1, 5000);
    EXPECT_FALSE(item->redrawGathering());
    EXPECT_TRUE(frames.count() > 0 || frames.wait(testsupport::scaled(5000)));

    // A heading that comes just after that redraw waits for the next half-second, not a frame of
    // its own at once.
    now += 5;
    scene->contentChanged(sim::FakeSDKScene::OwnShipChanged);
    settled();
    EXPECT_EQ(item->redrawDue(), 1'001'000 + SceneFBO::kPaceLagMs);
    EXPECT_TRUE(item->redrawGathering());
    now = item->redrawDue();
    QTRY_COMPARE_WITH_TIMEOUT(item->redrawsRequested(), first + 2, 5000);

    // A press on the chart: what follows it is drawn at once, whatever its kind.
    static_cast<IScene*>(item)->setMouseEventCallback([](IScene*, QMouseEvent*) {});
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    for (const int change : {int(sim::FakeSDKScene::TargetsChanged), int(sim::FakeSDKScene::OwnShipChanged)}) {
        const int before = item->redrawsRequested();
        scene->contentChanged(static_cast<sim::FakeSDKScene::Change>(change));
        settled();
        EXPECT_EQ(item->redrawsRequested(), before + 1) << change;
    }
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));

    // A second after the officer let go, the sensors' changes are gathered again.
    now += SceneFBO::kInputMs;
    const int before = item->redrawsRequested();
    scene->contentChanged(sim::FakeSDKScene::OwnShipChanged);
    scene->contentChanged(sim::FakeSDKScene::TargetsChanged);
    settled();
    EXPECT_EQ(item->redrawsRequested(), before);
    EXPECT_TRUE(item->redrawGathering());

    // A key (a zoom key, a button beside the chart) is the officer's input too.
    QTest::keyClick(view.get(), Qt::Key_Plus);
    scene->setScale(25000.0);
    settled();
    EXPECT_EQ(item->redrawsRequested(), before + 1);
    EXPECT_FALSE(item->redrawGathering());
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

// The pointer moving over the chart is the officer's input: what it hovers (a waypoint, a marker,
// a point of an edited area) is highlighted under it at once. The hover Qt Quick sends again when
// an item changes under a resting pointer is not: it comes with frames, and would draw every
// heading at once.
TEST_F(SceneFBOWindow, APointerMovingIsInputAPointerAtRestIsNot)
{
    ASSERT_NO_FATAL_FAILURE(loadFullScene());
    // Read on the render thread, in the renderer's synchronize.
    std::atomic<qint64> now{1'000'000};
    item->setClock([&now] { return now.load(); });
    int hovers = 0;
    static_cast<IScene*>(item)->setHoverEventCallback([&](IScene*, QHoverEvent*) { ++hovers; });
    QSignalSpy frames(item, &SceneFBO::frameRendered);
    ASSERT_NO_FATAL_FAILURE(showAndWaitForAFrame(frames));
    QTRY_VERIFY(!item->redrawGathering());
    sim::FakeSDKScene* scene = item->fakeScene();
    // The module's call that moves the highlight.
    const auto highlightDrawnAtOnce = [&] {
        const int before = item->redrawsRequested();
        scene->contentChanged();
        QCoreApplication::processEvents();
        return item->redrawsRequested() == before + 1;
    };

    // Two steps: a move to where the pointer already is (an earlier case's press) is no move.
    QTest::mouseMove(view.get(), QPoint(180, 180));
    QTest::mouseMove(view.get(), QPoint(200, 200));
    ASSERT_GT(hovers, 0);
    EXPECT_TRUE(highlightDrawnAtOnce());

    // A second later the pointer rests where it was; a frame with a changed item brings Qt Quick's
    // hover again.
    now += SceneFBO::kInputMs;
    QTRY_VERIFY(!item->redrawGathering());
    hovers = 0;
    // The window swaps on the render thread: counted on this one, through a queued call.
    int swapped = 0;
    QObject counter;
    QObject::connect(view.get(), &QQuickWindow::frameSwapped, &counter, [&swapped] { ++swapped; });
    item->update();
    ASSERT_TRUE(testsupport::waitFor([&] { return swapped > 0; }));
    ASSERT_GT(hovers, 0);
    EXPECT_FALSE(highlightDrawnAtOnce());
    EXPECT_TRUE(item->redrawGathering());
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

// An alert the engine raises or clears with a target's change is on the chart with its row: the
// first picture after the alert shows it, not the one at the next whole second of the targets'
// pace. A target crosses ahead of own ship on a chart of its own; the pace clock stands still just
// before the pace point of a whole second (in the blink's on phase), so that no frame drawn for
// anything else takes a gathered change along and a gathered redraw comes a second later, while
// the picture is taken at once.
class TargetAlarmWindow : public SceneFBOWindow
{
protected:
    void showTheCrossing()
    {
        ASSERT_NO_FATAL_FAILURE(loadFullScene());
        item->setClock([this] { return now.load(); });
        ASSERT_TRUE(item->blinkOn());
        scene = item->fakeScene();
        scene->setChartStore(std::make_shared<sim::ChartStore>(std::vector<std::shared_ptr<sim::FakeChartDataSet>>{}));
        ASSERT_TRUE(
            scene->setCenterLatLon(enginetest::TargetsFixture::kOriginLat, enginetest::TargetsFixture::kOriginLon));
        ASSERT_TRUE(scene->setScale(50000));
        f.engine->aisManager()->setScenes({scene});
        // Own ship northbound at 12 kn, the target westbound from 0.5 NM east and north: a
        // collision in 2.5 min.
        f.report(kMmsi, 0.5, 0.5, 270, 12);
    }

    // After it shows: the last redraw at the clock's time.
    void settle()
    {
        QSignalSpy frames(item, &SceneFBO::frameRendered);
        ASSERT_NO_FATAL_FAILURE(showAndWaitForAFrame(frames));
        scene->contentChanged();
        QTRY_VERIFY(!item->redrawGathering());
    }

    // Pixels of that colour in the picture the window draws now.
    int pixels(const QColor& colour) const
    {
        const QImage image = view->grabWindow();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += testsupport::similarColour(image.pixelColor(x, y), colour, 40);
        return count;
    }

    static constexpr unsigned long kMmsi = 211000012;
    const sim::ScenePalette& day = sim::scenePalette(0);
    std::atomic<qint64> now{1'700'000'000'029};  // read on the render thread
    enginetest::TargetsFixture f;
    sim::FakeSDKScene* scene = nullptr;
};

TEST_F(TargetAlarmWindow, RaisedByTheEnginesTickingTheTargetIsRedInTheFirstFrameAfter)
{
    ASSERT_NO_FATAL_FAILURE(showTheCrossing());
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_GT(pixels(day.target), 0);
    ASSERT_EQ(pixels(day.red), 0);

    f.targets().startTicking(std::chrono::milliseconds(5));
    ASSERT_TRUE(testsupport::waitFor([&] { return f.alerts->count("raise", sim::kDangerousTargetAlertId) > 0; }));
    f.targets().stopTicking();  // the tick that raised it has told the scene
    QCoreApplication::processEvents();
    EXPECT_GT(pixels(day.red), 0);
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

TEST_F(TargetAlarmWindow, EndedTheTargetIsNoLongerRedInTheFirstFrameAfter)
{
    ASSERT_NO_FATAL_FAILURE(showTheCrossing());
    // Raised and acknowledged before the first frame: steady red, no blinking that draws again.
    f.tickAt(0);
    ASSERT_EQ(f.alerts->count("raise", sim::kDangerousTargetAlertId), 1u);
    f.alerts->acknowledge(f.alerts->createKey("", "CPA" + std::to_string(kMmsi), sim::kDangerousTargetAlertId));
    ASSERT_NO_FATAL_FAILURE(settle());
    ASSERT_GT(pixels(day.red), 0);

    // Ten minutes on it has passed.
    f.tickAt(10 * 60);
    ASSERT_EQ(f.alerts->count("rectify", sim::kDangerousTargetAlertId), 1u);
    EXPECT_EQ(pixels(day.red), 0);
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

// A frame the window draws for something else (a flashing alert, a value beside the chart) takes
// the gathered changes along once half their interval has passed since the last redraw, so that
// the chart's redraws cost no frames of their own; sooner, they wait for their own time.
TEST_F(SceneFBOWindow, AFrameDrawnAnywayTakesTheGatheredChangesAlong)
{
    ASSERT_NO_FATAL_FAILURE(loadFullScene());
    // Read on the render thread, in the renderer's synchronize.
    std::atomic<qint64> now{1'000'000};
    item->setClock([&now] { return now.load(); });
    QSignalSpy frames(item, &SceneFBO::frameRendered);
    ASSERT_NO_FATAL_FAILURE(showAndWaitForAFrame(frames));
    sim::FakeSDKScene* scene = item->fakeScene();
    QSignalSpy windowFrames(view.get(), &QQuickWindow::afterAnimating);
    const auto windowDrawsAFrame = [&] {
        windowFrames.clear();
        view->update();
        return windowFrames.count() > 0 || windowFrames.wait(testsupport::scaled(5000));
    };
    // Drawn on its pace, the last redraw at a whole second.
    scene->contentChanged(sim::FakeSDKScene::TargetsChanged);
    QCoreApplication::processEvents();
    now = item->redrawDue();
    QTRY_VERIFY(!item->redrawGathering());
    const int first = item->redrawsRequested();

    scene->contentChanged(sim::FakeSDKScene::TargetsChanged);
    QCoreApplication::processEvents();
    ASSERT_TRUE(item->redrawGathering());
    now += SceneFBO::kTargetsRedrawMs / 2 - 1;
    ASSERT_TRUE(windowDrawsAFrame());
    EXPECT_EQ(item->redrawsRequested(), first);
    EXPECT_TRUE(item->redrawGathering());

    now += 1;
    frames.clear();
    ASSERT_TRUE(windowDrawsAFrame());
    EXPECT_EQ(item->redrawsRequested(), first + 1);
    EXPECT_FALSE(item->redrawGathering());
    EXPECT_TRUE(frames.count() > 0 || frames.wait(testsupport::scaled(5000)));
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}

// The chart under the overlays is painted again when what it shows changes, a cell hidden in
// place among them: no frame shows a chart kept from before.
TEST_F(SceneFBOWindow, AHiddenCellLeavesTheChartAtTheNextFrame)
{
    ASSERT_NO_FATAL_FAILURE(loadFullScene());
    sim::FakeSDKScene* scene = item->fakeScene();
    const auto store = enginetest::testStore();
    scene->setChartStore(store);
    ASSERT_TRUE(scene->setCenter(QGeoCoordinate(10.05, 20.05)));
    ASSERT_TRUE(scene->setScale(300000));
    QSignalSpy frames(item, &SceneFBO::frameRendered);
    ASSERT_NO_FATAL_FAILURE(showAndWaitForAFrame(frames));
    QPointF pixel;
    ASSERT_TRUE(scene->convertPoint(ISDKScene::GeoToItem, QPointF(20.05, 10.08), pixel));
    const sim::ScenePalette& day = sim::scenePalette(0);
    ASSERT_EQ(view->grabWindow().pixelColor(pixel.toPoint()), day.land);

    for (const auto& cell : store->cellsByScale())
        cell->visible = false;
    frames.clear();
    scene->contentChanged();
    ASSERT_TRUE(frames.count() > 0 || frames.wait(testsupport::scaled(5000)));
    EXPECT_EQ(view->grabWindow().pixelColor(pixel.toPoint()), day.background);
    for (const auto& cell : store->cellsByScale())
        cell->visible = true;
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}
