// ERBL and the loupe chosen from the radial menu of the real main window, driven by mouse input
// on the display. With ECS_SCREENSHOT_DIR set, each step leaves a picture there.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "ChartFixture.h"
#include "FakeLayers.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "sensors/OwnShip.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;

using testsupport::centreOf;
using testsupport::radialButton;

namespace {

const QGeoCoordinate kShip(54.49, 2.95);

}  // namespace

TEST(ChartToolsWindow, ErblAndTheLoupeFromTheRadialMenu)
{
    // Qt reads this when the first window sets up its rendering, so it must come before the
    // fixture creates the GUI. The basic loop renders on the GUI thread.
    qputenv("QSG_RENDER_LOOP", "basic");
    // Drops warnings left from before, so that the check at the end covers this test alone.
    testsupport::takeQtWarnings();
    ChartEnv env;
    auto* window = qobject_cast<TolvekWindow*>(env.app->GetGui()->getQuickWindow(0));
    ASSERT_TRUE(window);
    ASSERT_TRUE(testsupport::waitExposed(window));
    // Input sent before the viewing state is entered would not find the state that opens the
    // radial menu.
    ASSERT_TRUE(testsupport::waitFor([&] { return window->getCurrentStateType() == StateType::Viewing; }, 20000));
    auto* main = qobject_cast<sim::SceneFBO*>(env.app->GetGui()->getScene(QStringLiteral("main"), 0));
    auto* overview = qobject_cast<sim::SceneFBO*>(env.app->GetGui()->getScene(QStringLiteral("overview"), 0));
    ASSERT_TRUE(main && overview);
    main->fakeScene()->setCenter(kShip);
    main->fakeScene()->setScale(20000);
    // Where the overview would follow own ship.
    overview->fakeScene()->setCenter(kShip);
    overview->fakeScene()->setScale(80000);
    env.app->GetOwnShip()->SetPosition(kShip.latitude(), kShip.longitude(), 0, 0, 0, 0);
    env.app->GetOwnShip()->setHdg(80.0, 0.0);
    // Taken from the main scene's item, not from the window, whose middle would be shifted by
    // whatever else the window shows.
    const QPoint centre = centreOf(main);

    // ERBL: a click measures from own ship, a drag between two chart points.
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, centre);
    QQuickItem* erbl = radialButton(window, QStringLiteral("ERBL"));
    ASSERT_TRUE(erbl && erbl->isVisible());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(erbl));
    ASSERT_EQ(window->getCurrentStateType(), StateType::ERBL);
    auto* layer = dynamic_cast<sim::FakeErblLayer*>(main->fakeScene()->layer(2));
    ASSERT_TRUE(layer);
    // 150 pixels to the right of the centre and 100 above it, as y grows downwards.
    const QPoint target = centre + QPoint(150, -100);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, target);
    EXPECT_TRUE(layer->isVisible());
    // The origin is own ship's position and not the clicked one, and the heading is the 80 degrees
    // set above.
    EXPECT_NEAR(layer->origin.latitude(), kShip.latitude(), 1e-9);
    EXPECT_DOUBLE_EQ(layer->heading, 80.0);
    EXPECT_TRUE(layer->point.isValid());
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "erbl-from-own-ship"));

    // 200 pixels left of the centre and 120 below it, so its latitude differs from that of own
    // ship at the centre.
    const QPoint from = centre + QPoint(-200, 120);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window, from + QPoint(30 * step, -15 * step));
    // The tenth move ended at the same offset, 30 * 10 and -15 * 10, so the release adds no
    // further movement.
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint(300, -150));
    // Holds when the origin is unset or lies off own ship's latitude; either way the measurement
    // no longer starts from the ship.
    EXPECT_FALSE(layer->origin.isValid() && std::abs(layer->origin.latitude() - kShip.latitude()) < 1e-9);
    // A line between two chart points has no ship's heading to refer to, which the layer shows as
    // NaN. An equality check would fail, since NaN equals nothing.
    EXPECT_TRUE(std::isnan(layer->heading));
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "erbl-between-points"));

    // The loupe: the overview shows the chart under the cursor magnified, outlined on the main chart.
    // Taken before the loupe starts: its first cursor move may come with the click that starts it.
    double overviewScale = 0;
    overview->fakeScene()->getScale(overviewScale);
    QGeoCoordinate overviewCentre;
    overview->fakeScene()->getCenter(overviewCentre);
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, centre);
    QQuickItem* loupe = radialButton(window, QStringLiteral("Loupe"));
    ASSERT_TRUE(loupe && loupe->isVisible());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(loupe));
    ASSERT_EQ(window->getCurrentStateType(), StateType::Loupe);
    // Choosing the loupe leaves the ERBL state, which must hide its layer.
    EXPECT_FALSE(layer->isVisible());
    const QPoint looked = centre + QPoint(120, 60);
    QTest::mouseMove(window, centre + QPoint(100, 50));
    QTest::mouseMove(window, looked);
    // The cursor is in window coordinates and has to be mapped to the item first. The result holds
    // longitude in x and latitude in y, hence the comparison with y below.
    const QPointF lookedGeo = charttest::geoAt(main, main->mapFromScene(looked));
    QGeoCoordinate loupeCentre;
    // Polled because the overview may be recentred later than the mouse move; on a timeout the
    // message shows the last centre read.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return overview->fakeScene()->getCenter(loupeCentre) &&
                   std::abs(loupeCentre.latitude() - lookedGeo.y()) < 1e-6;
        },
        5000))
        << loupeCentre.toString().toStdString();
    double best = 0;
    double loupeScale = 0;
    ASSERT_TRUE(overview->fakeScene()->getBestScale(best));
    overview->fakeScene()->getScale(loupeScale);
    // The loupe shows the overview at that scene's own best scale, whatever scale it had before.
    EXPECT_DOUBLE_EQ(loupeScale, best);
    auto* contour = dynamic_cast<sim::FakeLoupeContourLayer*>(main->fakeScene()->layer(6));
    ASSERT_TRUE(contour);
    EXPECT_TRUE(contour->isVisible());
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "loupe"));

    // Leaving the loupe puts the overview back.
    window->deactivateState();
    // Compared with the values read before the loupe was chosen, not with the constants set at the
    // top, since the overview may have changed in between.
    double restored = 0;
    overview->fakeScene()->getScale(restored);
    EXPECT_DOUBLE_EQ(restored, overviewScale);
    QGeoCoordinate restoredCentre;
    overview->fakeScene()->getCenter(restoredCentre);
    EXPECT_NEAR(restoredCentre.latitude(), overviewCentre.latitude(), 1e-9);
    EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
}
