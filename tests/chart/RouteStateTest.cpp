// The route editing tool on a started window: input on the main scene goes to the route
// editor through the engine's edit layer; the overview stays the viewing state's.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHoverEvent>
#include <QSignalSpy>
#include <QStyleHints>

#include "ChartFixture.h"
#include "routes/FakeRoutesDatabase.h"
#include "routes/FakeRoutesDatabaseManager.h"
#include "FakeSDKScene.h"
#include "chart/RouteState.h"
#include "common/RouteFixture.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "planning/EditorFixture.h"
#include "planning/RoutesEditModel.h"
#include "planning/RoutesListModel.h"
#include "routes/Routes.h"
#include "sdk/IRouteEdit.h"
#include "common/TestSupport.h"

// Drives the route tool with synthetic mouse, hover, wheel and touch events and checks the outcome
// in the editable route, in the copy the fake database holds and in the highlight of the scene's
// snapshot. The fixture brings up the window, hands a route to the editor and activates the tool.
// Tests turn waypoints into pixels, send events there and compare the new positions with what the
// scene gives for the same pixels. The editor can stay busy after the input returns, so idle()
// belongs between an edit and the check of its result.
ECS_STARTS_THREADS;

namespace {

using charttest::mouse;
using charttest::touch;
using charttest::wheel;
using korvel::ecs::gui::RoutesEditModel;
using korvel::ecs::gui::RouteState;
using korvel::ecs::gui::StateType;
using korvel::ecs::gui::TolvekWindow;

void hover(QQuickItem* item, QPointF pos)
{
    // Old and new position are the same, so the event carries no movement of its own. sendEvent
    // delivers it before returning, and callers can check the scene at once.
    QHoverEvent event(QEvent::HoverMove, pos, pos);
    QCoreApplication::sendEvent(item, &event);
}

// A started window centred on a three-waypoint route under edit, the route tool active.
struct RouteStateTest : ::testing::Test
{
    charttest::ChartEnv env;
    std::shared_ptr<sim::FakeRoutesDatabaseManager> database = std::make_shared<sim::FakeRoutesDatabaseManager>();
    sim::SceneFBO* main = nullptr;
    sim::SceneFBO* overview = nullptr;
    // Stays null until SetUp() has got past loading the window; idle() relies on that.
    RoutesEditModel* editor = nullptr;
    RouteState* state = nullptr;
    // Shared with the editor, so edits show up here without fetching the route again.
    std::shared_ptr<Route> edited;

    void SetUp() override
    {
        // The database has to be in place before the window loads and the application starts.
        env.app->setRoutesDatabaseManager(database);
        ASSERT_TRUE(env.load());
        main = env.item("main");
        overview = env.item("overview");
        // No scene survey: neither its timer nor own ship's fixes start one.
        env.window->stopSceneInfoCollection();
        env.startUp();
        // Fixed centre and scale keep the pixel offsets used in the tests meaningful: 100 pixels
        // off a waypoint has to be clear of the route.
        main->fakeScene()->setCenter(QGeoCoordinate(54.5, 3.1));
        main->fakeScene()->setScale(200000);
        editor = korvel::ecs::lookup::guiRoot()->routesEditModel();
        ASSERT_TRUE(editor);
        editor->initialize();
        auto route = editortest::straightRoute(L"R1", 3);
        ASSERT_TRUE(env.app->GetRoutes()->addRoute(route));
        editor->setEditRoute(route);
        // Setting the edit route leaves work running; the editable route is fetched once that has
        // ended.
        idle();
        edited = editor->editableRoute();
        ASSERT_TRUE(edited);
        ASSERT_TRUE(env.window->activateState(StateType::Route));
        state = env.window->stateMachine()->findChild<RouteState*>();
        ASSERT_TRUE(state);
        ASSERT_TRUE(state->editLayer());
    }

    // gtest runs this even when SetUp() stopped at a failed assertion, so idle() must cope with an
    // editor that was not set yet.
    void TearDown() override { idle(); }

    void idle()
    {
        // A timeout is recorded as a failure but does not stop the test, so later checks may then
        // fail as a consequence.
        EXPECT_TRUE(routetest::waitUntil([this] { return !editor || !editor->isBusy(); }));
    }

    QPointF pixelOf(const QGeoCoordinate& position) const
    {
        QPointF item;
        // Geographic points travel as x = longitude, y = latitude, the reverse of the
        // QGeoCoordinate constructor. geoOf() swaps them back.
        main->fakeScene()->convertPoint(ISDKScene::GeoToItem, QPointF(position.longitude(), position.latitude()), item);
        return item;
    }
    // Computed from the waypoint's present position at every call. A test that moves the waypoint
    // must keep the starting pixel in a variable first.
    QPointF waypointPixel(size_t i) const { return pixelOf(edited->waypoints[i].position); }
    QGeoCoordinate geoOf(QPointF pixel) const
    {
        const QPointF p = charttest::geoAt(main, pixel);
        return QGeoCoordinate(p.y(), p.x());
    }
    void click(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(main, QEvent::MouseButtonPress, at, button);
        mouse(main, QEvent::MouseButtonRelease, at, button);
    }
};

TEST_F(RouteStateTest, ThePickRectangleFollowsTheResolution)
{
    QRectF rect;
    ASSERT_TRUE(state->getGeoRect(main, QPointF(300, 300), rect));
    // The rectangle reaches 15 pixels each way from the pointer: 300 - 15 = 285 and 300 + 15 =
    // 315. Screen y grows downwards, so (285, 315) is the south-west corner, which gives the
    // rectangle its x and y.
    const QGeoCoordinate corner = geoOf(QPointF(285, 315));
    EXPECT_DOUBLE_EQ(rect.x(), corner.longitude());
    EXPECT_DOUBLE_EQ(rect.y(), corner.latitude());
    EXPECT_NEAR(rect.width(), geoOf(QPointF(315, 285)).longitude() - corner.longitude(), 1e-12);

    // A rectangle that cannot be built picks nothing.
    main->fakeScene()->setConvertKindFailing(ISDKScene::ItemToGeo, true);
    std::shared_ptr<RouteElement> element;
    // Only the item-to-geo direction fails here. waypointPixel() converts the other way and still
    // lands on the waypoint, so the miss comes from the rectangle alone.
    EXPECT_FALSE(state->checkHoverRouteObject(main, waypointPixel(0), element));
    main->fakeScene()->setConvertKindFailing(ISDKScene::ItemToGeo, false);
    EXPECT_TRUE(state->checkHoverRouteObject(main, waypointPixel(0), element));
    EXPECT_EQ(element->kind, RouteElement::WaypointKind);
}

TEST_F(RouteStateTest, WaypointsWinOverLegs)
{
    std::shared_ptr<RouteElement> element;
    // The middle waypoint is also the end of both legs, so waypoint and legs all lie under the
    // pointer here.
    ASSERT_TRUE(state->checkHoverRouteObject(main, waypointPixel(1), element));
    EXPECT_EQ(element->kind, RouteElement::WaypointKind);
    EXPECT_EQ(element->number, 1u);
    const QPointF onLeg = (waypointPixel(1) + waypointPixel(2)) / 2;
    ASSERT_TRUE(state->checkHoverRouteObject(main, onLeg, element));
    EXPECT_EQ(element->kind, RouteElement::LegKind);
    // A leg carries the number of the waypoint it starts from: the one between waypoints 1 and 2
    // is leg 1.
    EXPECT_EQ(element->number, 1u);
    EXPECT_FALSE(state->checkHoverRouteObject(main, waypointPixel(1) + QPointF(0, 100), element));
}

TEST_F(RouteStateTest, HoverHighlightsWhatLiesUnderThePointer)
{
    const int refreshed = main->fakeScene()->refreshCount();
    hover(main, waypointPixel(2));
    const auto shown = main->fakeScene()->snapshot();
    ASSERT_TRUE(shown.editHighlight);
    EXPECT_EQ(*shown.editHighlight, edited->waypoints[2].position);
    // The highlight also has to cause a redraw, hence the refresh count taken before the hover.
    EXPECT_GT(main->fakeScene()->refreshCount(), refreshed);
    hover(main, waypointPixel(2) + QPointF(0, 120));
    EXPECT_FALSE(main->fakeScene()->snapshot().editHighlight);
}

TEST_F(RouteStateTest, ClicksInsertOnLegsAndOnFreeWater)
{
    QSignalSpy selected(editor, &RoutesEditModel::selectWp);
    // Press and release on one waypoint: selected twice, not moved.
    const QGeoCoordinate before = edited->waypoints[1].position;
    click(waypointPixel(1));
    // One signal comes from the press and one from the release.
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(edited->waypoints[1].position, before);

    // Rounded first, so that the clicked pixel and the expected position agree; a fraction of a
    // pixel lost on the way would exceed the 1e-9 degree tolerance.
    const QPointF onLeg = RouteState::rounded((waypointPixel(0) + waypointPixel(1)) / 2);
    click(onLeg);
    idle();
    ASSERT_EQ(edited->waypoints.size(), 4u);
    // The new waypoint goes between 0 and 1 and takes index 1; the former last waypoint moves from
    // 2 to 3, which is why the next step starts from waypoint 3.
    EXPECT_NEAR(edited->waypoints[1].position.longitude(), geoOf(onLeg).longitude(), 1e-9);

    // Beyond the last waypoint the route grows at its end.
    const QPointF beyond = RouteState::rounded(waypointPixel(3) + QPointF(60, 70));
    click(beyond);
    idle();
    ASSERT_EQ(edited->waypoints.size(), 5u);
    EXPECT_NEAR(edited->waypoints[4].position.latitude(), geoOf(beyond).latitude(), 1e-9);
}

TEST_F(RouteStateTest, ADraggedWaypointIsCommittedOnRelease)
{
    // Set to a cleared status so that the reset to RCS_NotChecked after the drag can be seen.
    edited->checkStatus = RCS_Clear;
    const QPointF from = RouteState::rounded(waypointPixel(1));
    const QPointF to = from + QPointF(30, 40);
    mouse(main, QEvent::MouseButtonPress, from);
    mouse(main, QEvent::MouseMove, from + QPointF(10, 10));
    mouse(main, QEvent::MouseMove, to);
    EXPECT_EQ(state->draggedElement()->kind, RouteElement::WaypointKind);
    mouse(main, QEvent::MouseButtonRelease, to);
    idle();
    EXPECT_FALSE(state->draggedElement());
    EXPECT_NEAR(edited->waypoints[1].position.latitude(), geoOf(to).latitude(), 1e-9);
    EXPECT_EQ(edited->checkStatus, RCS_NotChecked);
    Route stored;
    // The stored route is read back under the editable route's own name, showing that the release
    // saved the move as well as applying it.
    ASSERT_TRUE(database->database()->readRoute(L"EditableRoute_R1", stored));
    EXPECT_EQ(stored.waypoints[1].position, edited->waypoints[1].position);
    EXPECT_FALSE(main->fakeScene()->snapshot().editHighlight);

    // A dragged leg moves only the highlight.
    const auto route = *edited;
    const QPointF onLeg = (waypointPixel(1) + waypointPixel(2)) / 2;
    mouse(main, QEvent::MouseButtonPress, onLeg);
    mouse(main, QEvent::MouseMove, onLeg + QPointF(20, 0));
    mouse(main, QEvent::MouseMove, onLeg + QPointF(40, 0));
    // Proves that the drag was taken up; otherwise the unchanged route below would say nothing.
    ASSERT_TRUE(main->fakeScene()->snapshot().editHighlight);
    mouse(main, QEvent::MouseButtonRelease, onLeg + QPointF(40, 0));
    idle();
    // Compared with a copy taken by value before the drag, since the shared route would always
    // equal itself. An empty text means no difference.
    EXPECT_EQ(routetest::difference(*edited, route), "");
}

TEST_F(RouteStateTest, TheDeleteButtonDeletesTheRightClickedWaypoint)
{
    QSignalSpy shown(env.window, &TolvekWindow::showCustomButton);
    QSignalSpy hidden(env.window, &TolvekWindow::hideCustomButton);
    click((waypointPixel(0) + waypointPixel(1)) / 2, Qt::RightButton);
    EXPECT_EQ(shown.count(), 0);
    hover(main, waypointPixel(2));
    click(waypointPixel(2), Qt::RightButton);
    ASSERT_EQ(shown.count(), 1);
    // Argument 1 of the signal is the button's label.
    EXPECT_EQ(shown.front().at(1).toString(), "Delete");
    EXPECT_TRUE(state->deleteButtonShown());
    ASSERT_TRUE(main->fakeScene()->snapshot().editHighlight);
    // Stands in for the user pressing the button.
    emit env.window->customButtonClicked();
    idle();
    EXPECT_EQ(edited->waypoints.size(), 2u);
    EXPECT_FALSE(state->deleteButtonShown());
    EXPECT_FALSE(main->fakeScene()->snapshot().editHighlight) << "no ring where the waypoint was";

    // A wheel turn, a press and a switch of tools hide it.
    for (int way = 0; way < 3; ++way) {
        click(waypointPixel(1), Qt::RightButton);
        ASSERT_TRUE(state->deleteButtonShown());
        // Taken anew in every pass, as the spy keeps counting across all three. Switching the tool
        // off comes last because the right click opening each pass needs it active.
        const int before = hidden.count();
        if (way == 0)
            wheel(main, QPointF(10, 10), QPoint(0, 120));
        else if (way == 1)
            mouse(main, QEvent::MouseButtonPress, QPointF(10, 10));
        else
            env.window->deactivateState();
        EXPECT_FALSE(state->deleteButtonShown()) << way;
        EXPECT_GT(hidden.count(), before) << way;
        if (way == 1)  // released far away: no click, which would insert a waypoint
            mouse(main, QEvent::MouseButtonRelease, QPointF(400, 400));
    }
    // With the button hidden, its signal must delete nothing: the two remaining waypoints stay.
    emit env.window->customButtonClicked();
    EXPECT_EQ(edited->waypoints.size(), 2u);
}

TEST_F(RouteStateTest, ATouchDragMovesAWaypointOrPans)
{
    const QPointF from = RouteState::rounded(waypointPixel(2));
    const QPointF to = from + QPointF(0, 50);
    touch(main, QEvent::TouchBegin, {from});
    touch(main, QEvent::TouchUpdate, {from + QPointF(0, 10)});
    touch(main, QEvent::TouchUpdate, {to});
    touch(main, QEvent::TouchEnd, {to});
    idle();
    EXPECT_NEAR(edited->waypoints[2].position.latitude(), geoOf(to).latitude(), 1e-9);
    Route stored;
    ASSERT_TRUE(database->database()->readRoute(L"EditableRoute_R1", stored));
    EXPECT_EQ(stored.waypoints[2].position, edited->waypoints[2].position);

    QGeoCoordinate centre;
    main->fakeScene()->getCenter(centre);
    // Away from the route, so the same one-finger gesture finds no waypoint to take hold of and
    // moves the chart instead.
    const QPointF water(40, 40);
    touch(main, QEvent::TouchBegin, {water});
    touch(main, QEvent::TouchUpdate, {water + QPointF(0, 10)});
    touch(main, QEvent::TouchUpdate, {water + QPointF(0, 60)});
    touch(main, QEvent::TouchEnd, {water + QPointF(0, 60)});
    QGeoCoordinate panned;
    main->fakeScene()->getCenter(panned);
    EXPECT_NE(panned, centre);
    // The finger lifted from free water must not insert a waypoint as a mouse click there does.
    EXPECT_EQ(edited->waypoints.size(), 3u);
}

TEST_F(RouteStateTest, ClickingAnEventMarkOpensItsPage)
{
    editor->startEventMarkEdit(1);
    // While event marks of waypoint 1 are being edited, this call adds a mark to that waypoint and
    // not a new waypoint to the route.
    editor->insertWaypoint(0, QGeoCoordinate(54.48, 3.15));
    editor->stopEventMarkEdit();
    ASSERT_EQ(edited->waypoints[1].eventMarks.size(), 1u);
    auto* list = korvel::ecs::lookup::guiRoot()->routesListModel();
    ASSERT_TRUE(list);
    click(pixelOf(QGeoCoordinate(54.48, 3.15)));
    EXPECT_EQ(list->widgetMode(), 7);
    // The page opens for the waypoint that owns the mark, the index given to startEventMarkEdit().
    EXPECT_EQ(editor->eventModel()->waypointIndex(), 1);
}

TEST_F(RouteStateTest, TheOverviewStaysTheViewingStates)
{
    QSignalSpy menu(env.window, &TolvekWindow::openRadialMenu);
    click(QPointF(100, 100), Qt::RightButton);
    // Checked before the overview gets its clicks, so the count speaks for the main scene alone.
    EXPECT_EQ(menu.count(), 0);
    mouse(overview, QEvent::MouseButtonPress, QPointF(100, 100), Qt::RightButton);
    mouse(overview, QEvent::MouseButtonRelease, QPointF(100, 100), Qt::RightButton);
    // On the main chart a left click on free water would add a waypoint.
    mouse(overview, QEvent::MouseButtonPress, QPointF(100, 100));
    mouse(overview, QEvent::MouseButtonRelease, QPointF(100, 100));
    EXPECT_EQ(edited->waypoints.size(), 3u);
}

}  // namespace
