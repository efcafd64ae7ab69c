// The zoom rectangle chosen from the radial menu and a user marker placed and dragged, in the
// real main window, driven by mouse input on the display. With ECS_SCREENSHOT_DIR set, each
// step leaves a picture there.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "ChartFixture.h"
#include "FakeLayers.h"
#include "FakeServices.h"
#include "common/QuickItems.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "userobjects/MarkersModel.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;

using testsupport::centreOf;
using testsupport::radialButton;

namespace {

// Both scenes are centred on this point before the first click, so the middle of the chart stands
// for a known position.
const QGeoCoordinate kCentre(54.49, 2.95);

// The offset is multiplied by the step before it is divided by ten, so the tenth move lands
// exactly on the end point: for an offset of (120, 80) the moves reach (12, 8), (24, 16) and so on
// up to (120, 80).
void drag(QQuickWindow* window, QPoint from, QPoint to)
{
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window, from + (to - from) * step / 10);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
}

}  // namespace

TEST(MarkerAndZoomToolsWindow, ZoomRectangleAndAMarkerDrag)
{
    // Qt reads this variable when it sets up its render loop, so it has to be set before the first
    // window exists. The basic loop renders on the GUI thread.
    qputenv("QSG_RENDER_LOOP", "basic");
    testsupport::takeQtWarnings();
    auto markers = std::make_shared<sim::FakeMarkersDatabase>();
    ChartEnv env(true, false);
    // The database goes in before Initialize, and the test keeps its own pointer to read back what
    // the marker drag stored.
    env.app->setMarkersDatabase(markers);
    env.app->Initialize(korvel::ecs::App::Zintra_VARUVO, env.paths.getApplicationPaths());
    auto* window = qobject_cast<TolvekWindow*>(env.app->GetGui()->getQuickWindow(0));
    ASSERT_TRUE(window);
    ASSERT_TRUE(testsupport::waitExposed(window));
    ASSERT_TRUE(testsupport::waitFor([&] { return window->getCurrentStateType() == StateType::Viewing; }, 20000));
    auto* main = qobject_cast<sim::SceneFBO*>(env.app->GetGui()->getScene(QStringLiteral("main"), 0));
    auto* overview = qobject_cast<sim::SceneFBO*>(env.app->GetGui()->getScene(QStringLiteral("overview"), 0));
    ASSERT_TRUE(main && overview);
    main->fakeScene()->setCenter(kCentre);
    main->fakeScene()->setScale(40000);
    overview->fakeScene()->setCenter(kCentre);
    overview->fakeScene()->setScale(160000);
    const QPoint centre = centreOf(main);

    // Zoom: a rectangle dragged downwards, as wide as a third of the chart, zooms in threefold.
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, centre);
    QQuickItem* zoom = radialButton(window, QStringLiteral("Zoom"));
    ASSERT_TRUE(zoom && zoom->isVisible());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centreOf(zoom));
    ASSERT_EQ(window->getCurrentStateType(), StateType::ZoomTool);
    auto* rectangle = dynamic_cast<sim::FakeZoomToolLayer*>(main->fakeScene()->layer(CLT_ZoomTool));
    ASSERT_TRUE(rectangle);
    const int width = static_cast<int>(main->width() / 3);
    // The two halves are split so that an odd width loses nothing to integer division: 333 gives
    // 166 to the left and 167 to the right. With 60 pixels above and below the centre the
    // rectangle is 120 high.
    const QPoint from = centre - QPoint(width / 2, 60);
    const QPoint to = centre + QPoint(width - width / 2, 60);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    // Written out instead of calling drag(), because the rectangle and its picture have to be
    // looked at while the button is still down.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window, from + (to - from) * step / 10);
    EXPECT_EQ(rectangle->rectangle.size(), 4u);
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "zoom-rectangle"));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    double scale = 0;
    main->fakeScene()->getScale(scale);
    // The expected scale uses the truncated width: on a chart 1000 pixels wide, 333 pixels give
    // 13320, not exactly a third of 40000.
    EXPECT_NEAR(scale, 40000.0 * width / main->width(), 1.0);
    EXPECT_TRUE(rectangle->rectangle.empty());

    // A marker placed by a click, then dragged: the model and the layer follow; the overview
    // is back where it was once the mouse is released.
    ASSERT_TRUE(window->activateState(StateType::UserMarker));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    korvel::ecs::gui::MarkersModel* model = env.app->GetGui()->markersModel();
    ASSERT_TRUE(model);
    ASSERT_EQ(model->rowCount(), 1);
    QGeoCoordinate overviewBefore;
    overview->fakeScene()->getCenter(overviewBefore);
    const QPoint dropped = centre + QPoint(120, 80);
    drag(window, centre, dropped);
    // The drop point is in window pixels and is mapped into the chart item first. The result holds
    // longitude in x and latitude in y.
    const QPointF geo = charttest::geoAt(main, main->mapFromScene(dropped));
    EXPECT_NEAR(model->markers().at(0).position.latitude(), geo.y(), 1e-9);
    EXPECT_NEAR(markers->markers().at(0).position.longitude(), geo.x(), 1e-9);
    auto* layer = dynamic_cast<sim::FakeMarkersLayer*>(main->fakeScene()->layer(CLT_Markers));
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->markers.size(), 1u);
    EXPECT_NEAR(layer->markers.front().position.latitude(), geo.y(), 1e-9);
    QGeoCoordinate overviewAfter;
    overview->fakeScene()->getCenter(overviewAfter);
    EXPECT_EQ(overviewAfter, overviewBefore);
    EXPECT_TRUE(testsupport::screenshotIfAsked(window, "marker-dragged"));
    EXPECT_EQ(testsupport::takeQtWarnings().join("\n").toStdString(), "");
}
