/*
 * Drives the zoom tool with synthetic mouse and touch events in a fake window of two scenes, then
 * reads back the scale, the centre and the drawn rectangle. The Zoom struct loads the window,
 * gives both scenes a known view and activates the tool; a test asserts ready() before anything
 * else, because construction can stop half-way. Input enters through a scene item, and the outcome
 * is read from the fake scene and its zoom layer. One test calls processZoom directly, to reach a
 * state that a plain drag does not produce.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ChartFixture.h"
#include "chart/StateMachine.h"
#include "chart/ZoomToolState.h"
#include "sdk/CustomLayers.h"
#include "FakeLayers.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using charttest::geoAt;
using charttest::mouse;
using charttest::touch;
using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;
using korvel::ecs::gui::ZoomToolState;

using charttest::sceneCentre;
using charttest::sceneScale;

namespace {

// The main scene 1000 × 800 pixels.
const char* const kWideMain = R"(
import QtQuick 2.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
TolvekWindow {
    objectName: "EcsWindow"
    width: 1200; height: 800
    SceneFBO { objectName: "main"; x: 0; y: 0; width: 1000; height: 800 }
    SceneFBO { objectName: "overview"; x: 1000; y: 0; width: 200; height: 200 }
}
)";

// A constructor cannot use gtest's ASSERT macros, so a failed load or activation simply returns
// early. The pointers not yet set stay null, and ready() turns that into a failed assertion in the
// test body.
struct Zoom
{
    ChartEnv env;
    sim::SceneFBO* main = nullptr;
    sim::SceneFBO* overview = nullptr;
    ZoomToolState* state = nullptr;

    Zoom()
    {
        if (!env.load(kWideMain))
            return;
        main = env.item("main");
        overview = env.item("overview");
        env.startUp();
        for (sim::SceneFBO* item : {main, overview}) {
            item->fakeScene()->setCenter(QGeoCoordinate(54.5, 3.0));
            item->fakeScene()->setScale(40000);
        }
        if (!env.window->activateState(StateType::ZoomTool))
            return;
        state = env.window->stateMachine()->findChild<ZoomToolState*>();
    }

    bool ready() const { return main && overview && state && layer(); }

    sim::FakeZoomToolLayer* layer() const
    {
        // Null when the scene was not found, and also when the layer is absent or of another type,
        // so callers may dereference it only after ready() held.
        return main ? dynamic_cast<sim::FakeZoomToolLayer*>(main->fakeScene()->layer(CLT_ZoomTool)) : nullptr;
    }

    void drag(sim::SceneFBO* item, QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(item, QEvent::MouseButtonPress, from, button);
        mouse(item, QEvent::MouseMove, (from + to) / 2, button);
        mouse(item, QEvent::MouseMove, to, button);
        mouse(item, QEvent::MouseButtonRelease, to, button);
    }
};

}  // namespace

TEST(ZoomToolTest, ReleaseZoomsByTheRectangleAgainstTheScene)
{
    // The expected factor is the larger of width / 1000 and height / 800. For 400 × 100 that is
    // 0.4 against 0.125, for 100 × 400 it is 0.1 against 0.5, and for the square 0.4 against 0.5.
    // Dragging upwards inverts it: 1 / 0.4 takes the scale from 40000 to 100000. The last two rows
    // are long enough in one direction but 49 pixels in the other, which is enough to prevent the
    // zoom.
    const struct
    {
        const char* name;
        QPointF from;
        QPointF to;
        double factor;  // new scale / old; 0: no zoom
    } cases[] = {
        {"400 × 100 downwards zooms in by the width", {100, 100}, {500, 200}, 0.4},
        {"400 × 100 upwards zooms out", {100, 300}, {500, 200}, 1 / 0.4},
        {"100 × 400 uses the height", {100, 100}, {200, 500}, 0.5},
        {"a square uses the height", {100, 100}, {500, 500}, 0.5},
        {"49 pixels high does nothing", {100, 100}, {500, 149}, 0},
        {"49 pixels wide does nothing", {100, 100}, {149, 500}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each row, so the scale is 40000 again and no rectangle is left from the
        // row before.
        Zoom z;
        ASSERT_TRUE(z.ready());
        z.drag(z.main, c.from, c.to);
        if (c.factor == 0) {
            EXPECT_EQ(sceneScale(z.main), 40000);
            EXPECT_EQ(z.layer()->rectangle.size(), 4u);  // still drawn
            continue;
        }
        EXPECT_NEAR(sceneScale(z.main), 40000 * c.factor, 1e-6);
        // Centred on the rectangle's middle as converted after the scale change: back at the
        // old centre with the new scale, the new centre lies under the middle pixel.
        const QGeoCoordinate centre = sceneCentre(z.main);
        z.main->fakeScene()->setCenter(QGeoCoordinate(54.5, 3.0));
        QPointF pixel;
        ASSERT_TRUE(z.main->fakeScene()->convertPoint(ISDKScene::GeoToItem,
                                                      QPointF(centre.longitude(), centre.latitude()), pixel));
        // For the first row the middle pixel is (300, 150). Using the centre from before the scale
        // change would put the result elsewhere.
        EXPECT_NEAR(pixel.x(), ((c.from + c.to) / 2).x(), 1e-6);
        EXPECT_NEAR(pixel.y(), ((c.from + c.to) / 2).y(), 1e-6);
        EXPECT_TRUE(z.layer()->rectangle.empty());
    }
}

TEST(ZoomToolTest, TheRectangleIsDrawnFromFourCornersWhileDragging)
{
    Zoom z;
    ASSERT_TRUE(z.ready());
    mouse(z.main, QEvent::MouseButtonPress, {100, 100});
    mouse(z.main, QEvent::MouseMove, {300, 250});
    ASSERT_EQ(z.layer()->rectangle.size(), 4u);
    // The corners run around the rectangle from the press point, so index 2 is the one under the
    // cursor.
    const QPointF corners[] = {{100, 100}, {300, 100}, {300, 250}, {100, 250}};
    for (int i = 0; i < 4; ++i) {
        const QPointF geo = geoAt(z.main, corners[i]);
        EXPECT_NEAR(z.layer()->rectangle[i].longitude(), geo.x(), 1e-9);
        EXPECT_NEAR(z.layer()->rectangle[i].latitude(), geo.y(), 1e-9);
    }
    // An unconvertible corner keeps what was drawn.
    z.main->fakeScene()->setConvertKindFailing(ISDKScene::ItemToGeo, true);
    mouse(z.main, QEvent::MouseMove, {400, 400});
    z.main->fakeScene()->setConvertKindFailing(ISDKScene::ItemToGeo, false);
    // Index 2 would have moved to (400, 400) had the failed move been applied. Conversion works
    // again by now, as the expected value is also computed from the scene.
    EXPECT_NEAR(z.layer()->rectangle[2].longitude(), geoAt(z.main, {300, 250}).x(), 1e-9);
}

TEST(ZoomToolTest, OtherInputKeepsTheViewingBehaviour)
{
    Zoom z;
    ASSERT_TRUE(z.ready());
    QSignalSpy radial(z.env.window, &TolvekWindow::openRadialMenu);

    // A left click neither zooms nor opens anything.
    mouse(z.main, QEvent::MouseButtonPress, {200, 200});
    mouse(z.main, QEvent::MouseButtonRelease, {200, 200});
    EXPECT_EQ(sceneScale(z.main), 40000);

    // A right-button drag draws, but its release does not zoom; a right click opens the menu.
    z.drag(z.main, {100, 100}, {500, 200}, Qt::RightButton);
    EXPECT_EQ(z.layer()->rectangle.size(), 4u);
    EXPECT_EQ(sceneScale(z.main), 40000);
    mouse(z.main, QEvent::MouseButtonPress, {200, 200}, Qt::RightButton);
    mouse(z.main, QEvent::MouseButtonRelease, {200, 200}, Qt::RightButton);
    // The spy has been listening since before the left click and the right-button drag, so a count
    // of one also shows that neither of them opened the menu.
    EXPECT_EQ(radial.count(), 1);

    // A drag on the overview pans it and draws nothing.
    z.layer()->clearRectangle();
    const QGeoCoordinate before = sceneCentre(z.overview);
    z.drag(z.overview, {50, 50}, {150, 120});
    EXPECT_NE(sceneCentre(z.overview), before);
    EXPECT_TRUE(z.layer()->rectangle.empty());

    // A tap picks and does not zoom.
    touch(z.main, QEvent::TouchBegin, {QPointF(300, 300)});
    touch(z.main, QEvent::TouchEnd, {QPointF(300, 300)});
    EXPECT_EQ(sceneScale(z.main), 40000);
}

TEST(ZoomToolTest, ASceneWithoutSizeIsNotZoomed)
{
    Zoom z;
    ASSERT_TRUE(z.ready());
    mouse(z.main, QEvent::MouseButtonPress, {100, 100});
    z.main->setWidth(0);
    z.main->setHeight(0);
    // From the press at (100, 100) this is the 400 × 100 span that zooms by 0.4 in the table
    // above, so here the zero size is what stops it.
    z.state->processZoom(z.main, {500, 200});
    EXPECT_EQ(sceneScale(z.main), 40000);
    EXPECT_EQ(sceneCentre(z.main), QGeoCoordinate(54.5, 3.0));
}

TEST(ZoomToolTest, OneFingerDragZoomsOnRelease)
{
    Zoom z;
    ASSERT_TRUE(z.ready());
    touch(z.main, QEvent::TouchBegin, {QPointF(100, 100)});
    touch(z.main, QEvent::TouchUpdate, {QPointF(300, 150)});
    touch(z.main, QEvent::TouchUpdate, {QPointF(500, 200)});
    // Checked before the finger lifts, because a successful zoom empties the rectangle. The path
    // matches the first mouse row, hence the same factor and a final scale of 16000.
    EXPECT_EQ(z.layer()->rectangle.size(), 4u);
    touch(z.main, QEvent::TouchEnd, {QPointF(500, 200)});
    EXPECT_NEAR(sceneScale(z.main), 40000 * 0.4, 1e-6);
}
