/*
 * Checks how the viewing state turns mouse, wheel, touch and hover events on the two scene items
 * into panning, zooming, picking, the cursor read-out and the radial menu. All tests but the last
 * build a Viewing fixture with both scenes at a known centre and scale, send events or call the
 * state directly, and read the outcome from the fake scenes, the window's signals and the log. The
 * state remembers a gesture from one event to the next, so the order of events matters: the first
 * step of a drag or pinch only records a start, and later steps act on it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QGuiApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTouchDevice>
#include <QTouchEvent>
#include <QWheelEvent>

#include "ChartFixture.h"
#include "chart/AppModeManager.h"
#include "chart/RadarModeManager.h"
#include "chart/IState.h"
#include "chart/ViewingState.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using charttest::geoAt;
using charttest::mouse;
using charttest::touch;
using charttest::wheel;
using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;
using korvel::ecs::gui::ViewingState;

using charttest::sceneCentre;
using charttest::sceneScale;

namespace {

// A started window over the shipped chart: both scenes in the sound at 1:40 000, north up.
struct Viewing
{
    ChartEnv env;
    sim::SceneFBO* main = nullptr;
    sim::SceneFBO* overview = nullptr;
    ViewingState* state = nullptr;

    Viewing()
    {
        if (!env.load())
            return;
        main = env.item("main");
        overview = env.item("overview");
        for (sim::SceneFBO* item : {main, overview}) {
            item->fakeScene()->setCenter(QGeoCoordinate(54.5, 3.0));
            item->fakeScene()->setScale(40000);
        }
        env.window->stateMachine()->initialize();
        state = env.window->stateMachine()->findChild<ViewingState*>();
    }

    bool ready() const { return main && overview && state; }
};

void expectNear(QPointF a, QPointF b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
}

}  // namespace

TEST(ViewingStateTest, ClickIsAMoveBelowTheStartDragDistance)
{
    Viewing v;
    ASSERT_TRUE(v.ready());
    QSignalSpy radial(v.env.window, &TolvekWindow::openRadialMenu);
    // Taken from the platform, so the cases are built around it instead of a fixed number of
    // pixels.
    const int d = QGuiApplication::styleHints()->startDragDistance();
    const struct
    {
        // The distance is the sum of both axes, not the straight line. With d = 10 the fourth case
        // releases at 104, 105, and 4 + 5 = 9 is still a click; the last releases at 105, 105, and
        // 5 + 5 = 10 is a drag, though the straight line is only about 7.
        QPointF release;
        bool click;
    } cases[] = {
        {QPointF(100, 100), true},
        {QPointF(100.4, 99.6), true},  // rounded to the press pixel
        {QPointF(100 + d - 1, 100), true},
        {QPointF(100 + (d - 1) / 2, 100 + d - 1 - (d - 1) / 2), true},
        {QPointF(100 + d, 100), false},  // exactly the distance is a drag
        {QPointF(100 + d / 2, 100 + d - d / 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release.x() * 1000 + c.release.y());
        radial.clear();
        mouse(v.main, QEvent::MouseButtonPress, QPointF(100, 100), Qt::RightButton);
        mouse(v.main, QEvent::MouseButtonRelease, c.release, Qt::RightButton);
        EXPECT_EQ(radial.count(), c.click ? 1 : 0);
        if (c.click && radial.count() == 1) {
            // The menu opens at the rounded release pixel, not at the press: with d = 10 the third
            // case reports 109, 100.
            EXPECT_EQ(radial.at(0).at(0).toPointF(), QPointF(std::round(c.release.x()), std::round(c.release.y())));
        }
    }
}

TEST(ViewingStateTest, DragPansFromTheSecondStepWithTheChartUnderThePointer)
{
    Viewing v;
    ASSERT_TRUE(v.ready());
    QSignalSpy cursor(v.env.window, &TolvekWindow::cursorGeoPositionChanged);
    const QGeoCoordinate start = sceneCentre(v.main);
    // The position grabbed by the press. The pan is right if this same position ends up under the
    // pointer at 320, 260.
    const QPointF grabbed = geoAt(v.main, QPointF(200, 300));

    mouse(v.main, QEvent::MouseButtonPress, QPointF(200, 300));
    mouse(v.main, QEvent::MouseMove, QPointF(200, 300));
    // The first step only records where the drag started.
    EXPECT_EQ(sceneCentre(v.main), start);
    EXPECT_EQ(cursor.count(), 0);

    mouse(v.main, QEvent::MouseMove, QPointF(260, 250));
    // A double click is one more move.
    mouse(v.main, QEvent::MouseButtonDblClick, QPointF(320, 260));
    mouse(v.main, QEvent::MouseButtonRelease, QPointF(320, 260));
    EXPECT_NE(sceneCentre(v.main), start);
    // Within a tenth of a pixel (about 1e-4 degrees here).
    expectNear(geoAt(v.main, QPointF(320, 260)), grabbed, 1e-5);
    // The second move and the double click report; the first step and the release do not.
    EXPECT_EQ(cursor.count(), 2);

    // After the release the next drag starts afresh.
    const QGeoCoordinate after = sceneCentre(v.main);
    // A lone move is a first step again and only records its start. Were the old start kept, the
    // chart would jump by the way from 320, 260 to 10, 10.
    mouse(v.main, QEvent::MouseMove, QPointF(10, 10));
    EXPECT_EQ(sceneCentre(v.main), after);
}

TEST(ViewingStateTest, WheelZoomsAboutThePointer)
{
    Viewing v;
    ASSERT_TRUE(v.ready());
    const struct
    {
        QPoint delta;
        // Either wheel axis zooms, 120 being one notch. Zooming in divides the scale number: 40
        // 000 / 1.1 is about 36 364, while 40 000 / 0.9 is about 44 444.
        double factor;
    } cases[] = {{QPoint(0, 120), 1.1}, {QPoint(0, -120), 0.9}, {QPoint(120, 0), 1.1}, {QPoint(-120, 0), 0.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delta.x() + c.delta.y() * 1000);
        for (sim::SceneFBO* item : {v.main, v.overview}) {
            // Read anew for each notch, as in and out do not cancel: 1.1 * 0.9 = 0.99.
            const double before = sceneScale(item);
            const QPointF under = geoAt(item, QPointF(150, 80));
            wheel(item, QPointF(150, 80), c.delta);
            EXPECT_NEAR(sceneScale(item), before / c.factor, before * 1e-9);
            expectNear(geoAt(item, QPointF(150, 80)), under, 1e-7);
        }
    }
}

TEST(ViewingStateTest, RadarModeKeepsTheMainScaleAndIgnoresPinch)
{
    Viewing v;
    ASSERT_TRUE(v.ready());
    ASSERT_TRUE(v.env.app->GetAppModeManager()->activateMode(korvel::ecs::AppModeManager::Radar));
    auto* radar = dynamic_cast<korvel::ecs::RadarModeManager*>(
        v.env.app->GetAppModeManager()->getManager(korvel::ecs::AppModeManager::Radar));
    ASSERT_TRUE(radar);
    const double overviewBefore = sceneScale(v.overview);
    // The wheel steps the radar range instead of zooming.
    wheel(v.main, QPointF(100, 100), QPoint(0, 120));
    wheel(v.overview, QPointF(100, 100), QPoint(0, 120));
    EXPECT_EQ(radar->range(), 1.5);
    // Radar mode changes the wheel on the main scene alone; the overview still zooms by one notch.
    EXPECT_NEAR(sceneScale(v.overview), overviewBefore / 1.1, 1e-6);
    // Read after the wheel, so what is compared below is the effect of the pinch alone.
    const double mainBefore = sceneScale(v.main);

    touch(v.main, QEvent::TouchBegin, {QPointF(100, 100), QPointF(200, 100)});
    touch(v.main, QEvent::TouchUpdate, {QPointF(100, 100), QPointF(200, 100)});
    // Outside radar mode, fingers going from 100 to 200 pixels apart would halve the scale.
    touch(v.main, QEvent::TouchUpdate, {QPointF(50, 100), QPointF(250, 100)});
    EXPECT_DOUBLE_EQ(sceneScale(v.main), mainBefore);
}

TEST(ViewingStateTest, PinchZoomsByTheRatioOfFingerDistancesAboutTheMidpoint)
{
    Viewing v;
    ASSERT_TRUE(v.ready());
    const double before = sceneScale(v.main);
    touch(v.main, QEvent::TouchBegin, {QPointF(100, 100), QPointF(200, 100)});
    // The first update with two fingers only records their distance.
    touch(v.main, QEvent::TouchUpdate, {QPointF(100, 100), QPointF(200, 100)});
    EXPECT_DOUBLE_EQ(sceneScale(v.main), before);
    const QPointF under = geoAt(v.main, QPointF(150, 200));
    // The distance is still 100, so the ratio is 1 and nothing zooms. The midpoint drops from 150,
    // 100 to 150, 200; as the position under it was read before this step, the last check would
    // also fail if two fingers dragged the chart.
    touch(v.main, QEvent::TouchUpdate, {QPointF(100, 200), QPointF(200, 200)});
    touch(v.main, QEvent::TouchUpdate, {QPointF(50, 200), QPointF(250, 200)});
    // The fingers end 200 pixels apart after 100, a ratio of 2, so 40 000 becomes 20 000.
    EXPECT_NEAR(sceneScale(v.main), before / 2.0, before * 1e-9);
    expectNear(geoAt(v.main, QPointF(150, 200)), under, 1e-7);
}

TEST(ViewingStateTest, LongPressOpensTheRadialMenuOnMainOnly)
{
    Viewing v;
    ASSERT_TRUE(v.ready());
    QSignalSpy radial(v.env.window, &TolvekWindow::openRadialMenu);

    // Held: the menu opens at the touch-begin position; lifting afterwards is no tap.
    touch(v.main, QEvent::TouchBegin, {QPointF(120, 130)});
    EXPECT_TRUE(testsupport::waitFor([&] { return radial.count() == 1; }, 2000));
    EXPECT_EQ(radial.at(0).at(0).toPointF(), QPointF(120, 130));
    // The long press has used up this touch, so lifting a pixel away must not open the menu a
    // second time; the count of 1 at the end covers it.
    touch(v.main, QEvent::TouchEnd, {QPointF(121, 131)});

    // Moved: no long press, the chart is dragged instead.
    const QGeoCoordinate start = sceneCentre(v.main);
    touch(v.main, QEvent::TouchBegin, {QPointF(120, 130)});
    touch(v.main, QEvent::TouchUpdate, {QPointF(140, 130)});
    touch(v.main, QEvent::TouchUpdate, {QPointF(180, 130)});
    // Waits with the event loop running, so a long press that the move had not called off would
    // fire now.
    QTest::qWait(400);
    touch(v.main, QEvent::TouchEnd, {QPointF(180, 130)});
    EXPECT_NE(sceneCentre(v.main), start);

    // The overview ignores a long press.
    touch(v.overview, QEvent::TouchBegin, {QPointF(20, 20)});
    QTest::qWait(400);
    touch(v.overview, QEvent::TouchEnd, {QPointF(20, 20)});
    EXPECT_EQ(radial.count(), 1);
}

TEST(ViewingStateTest, HoverShowsThePaletteCursorAndReportsThePosition)
{
    Viewing v;
    ASSERT_TRUE(v.ready());
    QSignalSpy cursor(v.env.window, &TolvekWindow::cursorGeoPositionChanged);
    auto* ecs = v.env.app->GetSettings()->ecsSettings();

    const struct
    {
        // 7 has no folder of its own and falls back to Day.
        int palette;
        const char* folder;
    } palettes[] = {{2, "Night"}, {1, "Dusk"}, {0, "Day"}, {7, "Day"}};
    for (const auto& p : palettes) {
        SCOPED_TRACE(p.palette);
        ecs->setSetting(korvel::ecs::settings::EcsSettings::SYSTEM_DISPLAY_PALETTE, p.palette, false);
        QHoverEvent enter(QEvent::HoverEnter, QPointF(10.4, 20.6), QPointF());
        QCoreApplication::sendEvent(v.main, &enter);
        const QCursor shown = v.main->cursor();
        // Both pictures are brought to ARGB32 because images in different formats can compare
        // unequal. The hot spot is the middle of the 48 by 48 cursor.
        const QImage expected =
            QImage(QStringLiteral(":/common/images/CursorIcons/%1/cursor_cross.png").arg(QLatin1String(p.folder)))
                .scaled(48, 48)
                .convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown.pixmap().toImage().convertToFormat(QImage::Format_ARGB32), expected);
        EXPECT_EQ(shown.hotSpot(), QPoint(24, 24));
    }
    ASSERT_EQ(cursor.count(), 4);
    const auto coordinate = cursor.last().at(0).value<QGeoCoordinate>();
    // The position is read at the rounded pixel: 10.4, 20.6 becomes 10, 21.
    expectNear(QPointF(coordinate.longitude(), coordinate.latitude()), geoAt(v.main, QPointF(10, 21)));
    // No own-ship position yet: no bearing or distance to show.
    EXPECT_TRUE(std::isnan(cursor.last().at(1).toDouble()));
    EXPECT_TRUE(std::isnan(cursor.last().at(2).toDouble()));
}

TEST(ViewingStateTest, PickSquareFollowsTheChartRotation)
{
    Viewing v;
    ASSERT_TRUE(v.ready());
    // 20 pixels at scale factor 1, scaled with the GUI.
    const double h = std::trunc(20 * v.env.app->GetGui()->scaleFactor());
    // At a GUI scale factor of 1.25 the half side would be 25 pixels; fractions are cut off, not
    // rounded.
    EXPECT_EQ(v.state->pickHalfSize(), static_cast<unsigned>(h));
    const struct
    {
        // The two corners stay opposite each other and turn clockwise on the screen with the
        // chart: the first is top right at 0, bottom right at 90 and bottom left at 180 degrees.
        double rotation;
        QPointF first;
        QPointF second;
    } cases[] = {
        {0.0, QPointF(300 + h, 300 - h), QPointF(300 - h, 300 + h)},
        {90.0, QPointF(300 + h, 300 + h), QPointF(300 - h, 300 - h)},
        {180.0, QPointF(300 - h, 300 + h), QPointF(300 + h, 300 - h)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        v.main->fakeScene()->setRotation(c.rotation);
        QGeoCoordinate first;
        QGeoCoordinate second;
        ASSERT_TRUE(v.state->createRectangleGeometry(v.main, QPointF(300, 300), first, second));
        QPointF p1;
        QPointF p2;
        v.main->fakeScene()->convertPoint(ISDKScene::GeoToItem, QPointF(first.longitude(), first.latitude()), p1);
        v.main->fakeScene()->convertPoint(ISDKScene::GeoToItem, QPointF(second.longitude(), second.latitude()), p2);
        expectNear(p1, c.first, 1e-6);
        expectNear(p2, c.second, 1e-6);
    }
    v.main->fakeScene()->setRotation(0.0);
    // The pick asks the engine for the objects inside that square.
    std::list<std::shared_ptr<IChartObject>> objects;
    EXPECT_TRUE(v.state->getObjectsFromScene(v.main, QPointF(300, 300), objects));
}

TEST(ViewingStateTest, MissingPiecesAreLoggedAndChangeNothing)
{
    Viewing v;
    ASSERT_TRUE(v.ready());
    const QGeoCoordinate start = sceneCentre(v.main);

    // A failed plane conversion leaves the centre.
    v.main->fakeScene()->setConvertKindFailing(ISDKScene::GeoToPlane, true);
    v.state->moveScene(v.main->fakeScene(), 10, 10);
    EXPECT_TRUE(v.env.logged("CoordinateTransfrom failure", 1));
    EXPECT_EQ(sceneCentre(v.main), start);
    v.main->fakeScene()->setConvertKindFailing(ISDKScene::GeoToPlane, false);

    v.main->setSdkSceneAbsent(true);
    wheel(v.main, QPointF(10, 10), QPoint(0, 120));
    EXPECT_TRUE(v.env.logged("sdk scene is nullptr", 4));
    std::list<std::shared_ptr<IChartObject>> objects;
    EXPECT_FALSE(v.state->getObjectsFromScene(v.main, QPointF(10, 10), objects));
    EXPECT_TRUE(v.env.logged("sdk scene nullptr", 4));
    QGeoCoordinate out;
    EXPECT_FALSE(v.state->scenePosToGeoCoordinate(nullptr, QPointF(), out));
    EXPECT_TRUE(v.env.logged("scene is nullptr", 4));
    // A null item gives false and leaves the output as it was, still invalid.
    EXPECT_FALSE(out.isValid());
    v.main->setSdkSceneAbsent(false);
    // The wheel turned while the scene was absent is lost, not made up for once it is back.
    EXPECT_DOUBLE_EQ(sceneScale(v.main), 40000);
}

TEST(ViewingStateTest, StateOutsideAMachineOrCore)
{
    ChartEnv env(false, false);
    QObject notAMachine;
    // A parent that is not a state machine counts as none. The state must still get through
    // initialize(), activate() and deactivate(), each of which logs what it lacks.
    ViewingState state(&notAMachine);
    EXPECT_TRUE(env.logged("parent is nullptr", 4));
    EXPECT_FALSE(state.initialize());
    EXPECT_TRUE(env.logged("settings nullptr", 4));
    // Without a GUI to ask for its scale factor, the half side stays at the unscaled 20 pixels.
    EXPECT_EQ(state.pickHalfSize(), 20u);
    EXPECT_FALSE(state.activate());
    EXPECT_TRUE(env.logged("window nullptr", 4));
    state.deactivate();
    EXPECT_TRUE(env.logged("sceneControls nullptr", 4));
    EXPECT_EQ(state.getStateType(), StateType::Viewing);
}
