/*
 * Checks how the main chart and the overview turn and re-centre as own ship's position, heading
 * and course change. Apart from the leg bearing test, the tests build a Motion, which applies
 * settings, starts the window and centres both scenes on one start point. They then change own
 * ship or a setting and read back the scene's centre, its rotation or own ship's pixel. A test has
 * to assert ready() before it uses the pointers in Motion, since a chart that fails to load leaves
 * them null. The leg bearing is a static function and is called directly with a fake voyage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QQuickItem>

#include "ChartFixture.h"
#include "chart/MotionModeStrategies.h"
#include "chart/StateMachine.h"
#include "core/Interfaces.h"
#include "korvel/routes/Route.h"
#include "sdk/IVoyageParameters.h"
#include "sensors/OwnShip.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using charttest::ChartEnv;
using charttest::geoAt;
using korvel::ecs::gui::MainSceneMotionModeStrategy;
using korvel::ecs::gui::OverviewSceneMotionModeStrategy;
using korvel::ecs::gui::StateType;
using korvel::ecs::settings::EcsSettings;

using charttest::sceneCentre;

namespace {

using testsupport::kNaN;

// A started window (main 600 × 600, overview 200 × 200) over the shipped chart, with the
// settings given applied before the strategies are made.
struct Motion
{
    ChartEnv env;
    // This pointer and the ones below, except ecs, stay null when the chart does not load; ready()
    // tells the test so.
    sim::SceneFBO* main = nullptr;
    sim::SceneFBO* overview = nullptr;
    EcsSettings* ecs = nullptr;
    korvel::ecs::vessel::OwnShip* ship = nullptr;
    MainSceneMotionModeStrategy* mainStrategy = nullptr;
    OverviewSceneMotionModeStrategy* overviewStrategy = nullptr;
    // Tests compare the centre with this value to show that the chart was left alone.
    const QGeoCoordinate start{54.5, 3.0};

    // The settings are written before the window loads and starts. Centre and scale are set after
    // startUp(), so that whatever the start did to the view does not reach the test.
    explicit Motion(std::initializer_list<std::pair<EcsSettings::E_EcsSettings, QVariant>> settings = {})
    {
        ecs = env.app->GetSettings()->ecsSettings();
        for (const auto& [key, value] : settings)
            ecs->setSetting(key, value, false);
        if (!env.load())
            return;
        main = env.item("main");
        overview = env.item("overview");
        env.startUp();
        for (sim::SceneFBO* item : {main, overview}) {
            item->fakeScene()->setCenter(start);
            item->fakeScene()->setScale(40000);
        }
        ship = env.app->GetOwnShip();
        mainStrategy = env.window->mainMotionStrategy();
        overviewStrategy = env.window->overviewMotionStrategy();
    }

    bool ready() const { return main && overview && ship && mainStrategy && overviewStrategy; }

    void set(EcsSettings::E_EcsSettings key, const QVariant& value) { ecs->setSetting(key, value, false); }

    // Puts own ship where the item pixel lies now.
    void shipAt(sim::SceneFBO* item, QPointF pixel)
    {
        // The pixel is converted with the view as it is at this moment. If the new position then
        // makes the chart move, own ship no longer lies at that pixel. The point holds longitude
        // in x and latitude in y, hence the swapped order in the next call.
        const QPointF geo = geoAt(item, pixel);
        ship->SetPosition(geo.y(), geo.x(), 0, 0, 0, 0);
    }

    QPointF shipPixel(sim::SceneFBO* item) const
    {
        const QGeoCoordinate p = ship->position();
        // Starting from NaN makes a conversion that writes nothing fail the comparison in
        // expectPixel, as no NaN is near a number.
        QPointF pixel(kNaN, kNaN);
        item->fakeScene()->convertPoint(ISDKScene::GeoToItem, QPointF(p.longitude(), p.latitude()), pixel);
        return pixel;
    }

    static double rotation(sim::SceneFBO* item) { return item->fakeScene()->getRotation(); }
};

// The scene's plane is taken about its centre: a placing is exact to a fraction of a pixel.
void expectPixel(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.2);
    EXPECT_NEAR(actual.y(), expected.y(), 0.2);
}

void expectSameRotation(double actual, double expected)
{
    // The remainder brings the difference into -180 to 180, so equal directions written
    // differently match: 110 and -250 differ by 360, which becomes 0.
    EXPECT_NEAR(std::remainder(actual - expected, 360.0), 0.0, 1e-9) << actual << " vs " << expected;
}

}  // namespace

TEST(MainMotionTest, TrueMotionTurnsAndRecentresOnlyOutsideTheResetRectangle)
{
    // Reset rectangle at 10 %: (60, 60) to (540, 540).
    const struct
    {
        const char* name;
        // The values used in these tests are 0 for north up, 1 for course stabilised up, 2 for
        // course up, 3 for leg up and 4 for an arbitrary rotation that is kept.
        int orientation;
        bool tracking;
        // NaN means that no heading is given to own ship at all.
        double heading;
        QPointF ship;
        double rotation;
        bool recentred;
    } cases[] = {
        {"north up, tracking off", 0, false, kNaN, {10, 300}, 0, false},
        {"course up, tracking off", 2, false, 30, {10, 300}, -30, false},
        {"north up, inside", 0, true, kNaN, {200, 300}, 0, false},
        {"north up, on the edge", 0, true, kNaN, {60, 300}, 0, false},
        {"north up, outside", 0, true, kNaN, {10, 300}, 0, true},
        {"course up, outside", 2, true, 30, {10, 300}, -30, true},
        {"arbitrary keeps everything", 4, true, 30, {10, 300}, 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Motion m(
            {{EcsSettings::CHART_ORIENTATION, c.orientation}, {EcsSettings::OWNSHIP_TRACKING_ENABLED, c.tracking}});
        ASSERT_TRUE(m.ready());
        // The arbitrary case starts turned by 12° and has to keep it; the others start from 0.
        m.main->fakeScene()->setRotation(12);
        if (c.orientation != 4)
            m.main->fakeScene()->setRotation(0);
        // The position is worked out before the heading is given, because a heading can turn the
        // chart and shift its pixels. In the course up case that tracks, a ship 290 pixels left of
        // the centre is at about x = 49 after the turn by 30°, still outside the edge at 60.
        const QPointF geo = geoAt(m.main, c.ship);
        if (!std::isnan(c.heading))
            m.ship->setHdg(c.heading, 0);
        m.ship->SetPosition(geo.y(), geo.x(), 0, 0, 0, 0);
        expectSameRotation(Motion::rotation(m.main), c.rotation);
        const QGeoCoordinate centre = sceneCentre(m.main);
        if (c.recentred) {
            EXPECT_NEAR(centre.latitude(), geo.y(), 1e-9);
            EXPECT_NEAR(centre.longitude(), geo.x(), 1e-9);
        } else {
            EXPECT_EQ(centre, m.start);
        }
    }
}

TEST(MainMotionTest, ResetRectangleFollowsTheEdgeSettingAndTheItemSize)
{
    Motion m;
    ASSERT_TRUE(m.ready());
    // The rectangle starts at the edge percentage of the item's size and loses that percentage on
    // both sides: 25 % of 600 gives 150, and 600 - 2 × 150 leaves 300. At 75 % the same sum gives
    // a start of 450 and a size of -300, which covers 150 to 450 again.
    const struct
    {
        int edge;
        QRectF rect;
        bool centreInside;
        bool leftInside;  // pixel (100, 300)
    } cases[] = {
        {10, {60, 60, 480, 480}, true, true},
        {25, {150, 150, 300, 300}, true, false},
        // Nothing is inside: the chart is re-centred at every update.
        {50, {300, 300, 0, 0}, false, false},
        // A negative size is taken as its mirror: 75 behaves like 25.
        {75, {450, 450, -300, -300}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        m.set(EcsSettings::RESET_DISPLAY_EDGE_PERCENT, c.edge);
        EXPECT_EQ(m.mainStrategy->resetRect(), c.rect);
        m.shipAt(m.main, {300, 300});
        // The method answers true when own ship lies inside the rectangle, as both expected
        // columns show, so a caller must not read it the other way round.
        EXPECT_EQ(m.mainStrategy->isOwnshipOutOfResetBorder(m.ship), c.centreInside);
        m.shipAt(m.main, {100, 300});
        EXPECT_EQ(m.mainStrategy->isOwnshipOutOfResetBorder(m.ship), c.leftInside);
    }
    m.set(EcsSettings::RESET_DISPLAY_EDGE_PERCENT, 10);
    // Width and height are used separately: 10 % of 400 gives 40 at the left, while the top stays
    // at 60.
    m.main->setWidth(400);
    EXPECT_EQ(m.mainStrategy->resetRect(), QRectF(40, 60, 320, 480));
}

// A page opened below the chart takes its lower half: own ship, in sight before and now outside
// the chart or at its edge, is centred again, with tracking off too; where it is still well in
// sight, or where the officer had moved the chart away from it, the chart stays.
TEST(MainMotionTest, AChartMadeLowerKeepsOwnShipInSight)
{
    // The engine keeps the centre: at 600 × 300 the old pixel (x, y) is at (x, y - 150).
    const struct
    {
        const char* name;
        bool tracking;
        QPointF ship;  // at 600 × 600
        // Worked through for the rows: 500 moves to 350, past the new height of 300; 350 moves to
        // 200, inside the band from 30 to 270; 700 was already below the old height of 600, so own
        // ship is not fetched back.
        bool recentred;
    } cases[] = {
        {"below the new foot", false, {300, 500}, true},     {"below the new foot, tracking", true, {300, 500}, true},
        {"at the new foot's edge", false, {300, 430}, true},  // 280 of 300: in the 10 % band
        {"still well in sight", false, {300, 350}, false},   {"not in sight before", false, {300, 700}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Motion m({{EcsSettings::OWNSHIP_TRACKING_ENABLED, c.tracking}});
        ASSERT_TRUE(m.ready());
        const QPointF geo = geoAt(m.main, c.ship);
        m.ship->SetPosition(geo.y(), geo.x(), 0, 0, 0, 0);
        // Placing own ship must not have moved the chart already, or the check after the resize
        // would prove nothing.
        ASSERT_EQ(sceneCentre(m.main), m.start);
        m.main->setHeight(300);
        // Lets work queued by the resize run before the centre is read.
        QCoreApplication::processEvents();
        const QGeoCoordinate centre = sceneCentre(m.main);
        if (c.recentred) {
            EXPECT_NEAR(centre.latitude(), geo.y(), 1e-9);
            EXPECT_NEAR(centre.longitude(), geo.x(), 1e-9);
        } else {
            EXPECT_EQ(centre, m.start);
        }
    }
}

TEST(MainMotionTest, CourseStabilisedTurnsOnlyBeyondTheDeviation)
{
    Motion m({{EcsSettings::CHART_ORIENTATION, 1}, {EcsSettings::RESET_DISPLAY_HDG_STAB_DEVIATION, 10}});
    ASSERT_TRUE(m.ready());
    // The steps build on one another and cannot be reordered, since a heading is compared with the
    // one the chart was last turned to. After 100, the heading 110 differs by just 10 and changes
    // nothing; 110.1 turns the chart. From 179, the heading 181 is 2° away and is ignored, while
    // 200 is 21° away and is followed.
    const struct
    {
        double heading;
        double rotation;
    } steps[] = {
        {100, -100},     {110, -100},  // exactly the deviation
        {110.1, -110.1}, {179, -179}, {181, -179},  // 2° across south is 2°, not 358°
        {200, -200},     {0, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.heading);
        m.ship->setHdg(s.heading, 0);
        expectSameRotation(Motion::rotation(m.main), s.rotation);
    }
}

TEST(MainMotionTest, HeadingFallsBackToCourseThenNorth)
{
    Motion m({{EcsSettings::CHART_ORIENTATION, 2}});
    ASSERT_TRUE(m.ready());
    // A rotation other than 0 makes the first expectation show a real turn to north, taken when
    // neither heading nor course has been given.
    m.main->fakeScene()->setRotation(25);
    m.shipAt(m.main, {300, 300});
    expectSameRotation(Motion::rotation(m.main), 0);
    m.ship->setCog(40);
    expectSameRotation(Motion::rotation(m.main), -40);
    // The course of 40 is still set here, so the turn to -70 shows that heading goes before
    // course.
    m.ship->setHdg(70, 0);
    expectSameRotation(Motion::rotation(m.main), -70);
}

TEST(MainMotionTest, RelativeMotionKeepsOwnShipAtTheFixingPosition)
{
    const struct
    {
        const char* name;
        int orientation;
        bool tracking;
        double heading;
        double rotation;
    } cases[] = {
        {"north up", 0, true, 250, 0},
        {"course stabilised up", 1, true, 250, -250},
        {"course up", 2, true, 250, -250},
        {"course up to the east", 2, true, 80, -80},
        {"leg up without a voyage", 3, true, 250, 0},
        {"arbitrary, tracking off", 4, false, 250, 12},
    };
    // The fixing position is an offset from the centre, x to the right and y upwards: (100, 50) on
    // a 600 × 600 chart is pixel (300 + 100, 300 - 50) = (400, 250). The last case keeps own ship
    // there with tracking off as well, which course up in the next test does not do.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Motion m({{EcsSettings::MOTION_MODE, 1},
                  {EcsSettings::CHART_ORIENTATION, c.orientation},
                  {EcsSettings::OWNSHIP_TRACKING_ENABLED, c.tracking},
                  {EcsSettings::FIXING_POSITION_X, 100},
                  {EcsSettings::FIXING_POSITION_Y, 50}});
        ASSERT_TRUE(m.ready());
        m.main->fakeScene()->setRotation(12);
        m.ship->setHdg(c.heading, 0);
        // Two far apart starting pixels have to end at the same place, so the result cannot come
        // from where own ship happened to be.
        for (QPointF at : {QPointF(10, 20), QPointF(500, 580)}) {
            m.shipAt(m.main, at);
            expectPixel(m.shipPixel(m.main), {400, 250});
        }
        expectSameRotation(Motion::rotation(m.main), c.rotation);
        EXPECT_EQ(m.mainStrategy->strategyName().startsWith("relativeMotion"), true);
    }
}

TEST(MainMotionTest, RelativeMotionCentresOnOwnShipOrStaysWithTrackingOff)
{
    Motion m({{EcsSettings::MOTION_MODE, 1}, {EcsSettings::OWNSHIP_TRACKING_ENABLED, true}});
    ASSERT_TRUE(m.ready());
    const QGeoCoordinate ship(54.51, 3.02);
    m.ship->SetPosition(ship.latitude(), ship.longitude(), 0, 0, 0, 0);
    // With no fixing position given, own ship itself becomes the centre.
    EXPECT_EQ(sceneCentre(m.main), ship);

    m.set(EcsSettings::OWNSHIP_TRACKING_ENABLED, false);
    m.set(EcsSettings::CHART_ORIENTATION, 2);
    // The chart is put back at the start after tracking is switched off. The heading that follows
    // still turns it, but the centre stays: turning does not depend on tracking.
    m.main->fakeScene()->setCenter(m.start);
    m.ship->setHdg(45, 0);
    expectSameRotation(Motion::rotation(m.main), -45);
    EXPECT_EQ(sceneCentre(m.main), m.start);
}

TEST(MainMotionTest, SettingsChooseTheStrategyButMoveNothingUntilOwnShipChanges)
{
    Motion m({{EcsSettings::OWNSHIP_TRACKING_ENABLED, true}});
    ASSERT_TRUE(m.ready());
    EXPECT_EQ(m.mainStrategy->strategyName(), "trueMotion_NorthUp");
    // The heading is given while north up is in force. If the switch to course up below acted at
    // once, the chart would stand at -90 and not at 0.
    m.ship->setHdg(90, 0);
    m.shipAt(m.main, {300, 300});

    m.set(EcsSettings::CHART_ORIENTATION, 2);
    EXPECT_EQ(m.mainStrategy->strategyName(), "trueMotion_CourseUp");
    expectSameRotation(Motion::rotation(m.main), 0);
    // Invalid values keep the strategy chosen before.
    m.set(EcsSettings::MOTION_MODE, 2);
    m.set(EcsSettings::CHART_ORIENTATION, 5);
    EXPECT_EQ(m.mainStrategy->strategyName(), "trueMotion_CourseUp");
    // The turn to -91 shows that course up still does the work, not just that its name was kept.
    m.ship->setHdg(91, 0);
    expectSameRotation(Motion::rotation(m.main), -91);

    // Leg up in true motion without a voyage turns north up and stays there.
    m.set(EcsSettings::MOTION_MODE, 0);
    m.set(EcsSettings::CHART_ORIENTATION, 3);
    EXPECT_EQ(m.mainStrategy->strategyName(), "trueMotion_LegUp");
    // The fall back to north up happens on this update, not when the setting was written, which is
    // why the name is checked before and after.
    m.ship->setHdg(92, 0);
    expectSameRotation(Motion::rotation(m.main), 0);
    EXPECT_EQ(m.mainStrategy->strategyName(), "trueMotion_NorthUp");
    // In relative motion it stays leg up, north up until a voyage runs.
    m.set(EcsSettings::MOTION_MODE, 1);
    m.ship->setHdg(93, 0);
    EXPECT_EQ(m.mainStrategy->strategyName(), "relativeMotion_LegUp");
}

TEST(MainMotionTest, AnInvalidPositionLeavesTheCentreAlone)
{
    // Covers true motion (0) and relative motion (1). Heading and course trigger updates too, so
    // they are sent after the NaN position to show that none of them moves the centre.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Motion m({{EcsSettings::MOTION_MODE, mode}, {EcsSettings::OWNSHIP_TRACKING_ENABLED, true}});
        ASSERT_TRUE(m.ready());
        m.ship->SetPosition(kNaN, kNaN, 0, 0, 0, 0);
        m.ship->setHdg(30, 0);
        m.ship->setCog(30);
        EXPECT_EQ(sceneCentre(m.main), m.start);
    }
}

namespace {

// Stands in for the parameters of a running voyage. It answers for the next waypoint alone; for
// other codes it returns false and leaves the caller's value untouched.
struct FakeParameters : IVoyageParameters
{
    // Held as a variant so that a test can also hand over something that is not a number.
    QVariant next;
    bool given = true;
    bool getAttributeValue(int code, QVariant& value) const override
    {
        if (code != VP_NextWaypoint || !given)
            return false;
        value = next;
        return true;
    }
    bool timeToWaypoint(int, int64_t&) const override { return false; }
    void activeEventMarks(std::vector<unsigned>&) const override {}
};

// Route and parameters are null until a test sets them, which gives the cases of a voyage that is
// active but has nothing to read.
struct FakeVoyage : korvel::ecs::IVoyageState
{
    bool active = true;
    std::shared_ptr<Route> route;
    std::shared_ptr<FakeParameters> parameters;
    bool isVoyageActivated() const override { return active; }
    std::shared_ptr<Route> getVoyage() const override { return route; }
    std::shared_ptr<IVoyageParameters> lastVoyageParameters() const override { return parameters; }
    QMetaObject::Connection followVoyageActivated(QObject*, std::function<void(bool)>) override { return {}; }
    Arrival arrival() const override { return {}; }
};

}  // namespace

TEST(LegBearingTest, TheLegIsFromTheWaypointBeforeTheNextToTheNext)
{
    auto route = std::make_shared<Route>();
    for (const QGeoCoordinate& p : {QGeoCoordinate(54.0, 3.0), QGeoCoordinate(54.1, 3.0), QGeoCoordinate(54.1, 3.2)}) {
        Waypoint wp;
        wp.position = p;
        route->waypoints.push_back(wp);
    }
    // The first leg runs due north, so its bearing is 0, the same as the answer when no leg can be
    // found. The second leg runs almost due east, and the last line of the test makes sure its
    // bearing is well away from 0.
    const double secondLeg = route->waypoints[1].position.azimuthTo(route->waypoints[2].position);
    const struct
    {
        const char* name;
        bool active;
        bool withRoute;
        bool withParameters;
        // Index of the waypoint ahead: 1 means the leg from waypoint 0 to 1, and 2 the leg from 1
        // to 2. With 0 there is no waypoint before it, and 3 is past the end of a three-point
        // route; both give 0.
        QVariant next;
        double bearing;
    } cases[] = {
        {"no voyage", false, true, true, 1, 0},
        {"no route held", true, false, true, 1, 0},
        {"no parameters", true, true, false, 1, 0},
        {"first leg", true, true, true, 1, route->waypoints[0].position.azimuthTo(route->waypoints[1].position)},
        {"second leg", true, true, true, 2, secondLeg},
        {"next index 0", true, true, true, 0, 0},
        {"beyond the route", true, true, true, 3, 0},
        {"not a number", true, true, true, QStringLiteral("x"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVoyage voyage;
        voyage.active = c.active;
        if (c.withRoute)
            voyage.route = route;
        if (c.withParameters) {
            voyage.parameters = std::make_shared<FakeParameters>();
            voyage.parameters->next = c.next;
        }
        // Starts as the opposite of what is expected, so a function that never wrote the flag
        // would be noticed.
        bool active = !c.active;
        EXPECT_NEAR(MainSceneMotionModeStrategy::currentLegBearing(&voyage, &active), c.bearing, 1e-9);
        EXPECT_EQ(active, c.active);
    }
    EXPECT_EQ(MainSceneMotionModeStrategy::currentLegBearing(nullptr), 0.0);
    EXPECT_GT(secondLeg, 80.0);
}

// Overview

TEST(OverviewMotionTest, TrackingKeepsOwnShipAThirdBelowTheCentreCourseUp)
{
    Motion m;
    ASSERT_TRUE(m.ready());
    m.ship->setCog(250);
    m.shipAt(m.overview, {30, 40});
    m.set(EcsSettings::OVERVIEW_OWNSHIP_TRACKING_ENABLED, true);
    EXPECT_TRUE(m.overviewStrategy->isTracking());
    for (QPointF at : {QPointF(10, 20), QPointF(180, 190)}) {
        m.shipAt(m.overview, at);
        // A third of the height is taken in whole pixels: 200 / 3 gives 66, so own ship stands at
        // y = 166.
        expectPixel(m.shipPixel(m.overview), {100, 100 + 66});
        expectSameRotation(Motion::rotation(m.overview), -250);
    }
    m.overview->setHeight(300);
    // The new course brings the update that places own ship for the new height: 150 + 300 / 3 =
    // 250.
    m.ship->setCog(10);
    expectPixel(m.shipPixel(m.overview), {100, 150 + 100});
    expectSameRotation(Motion::rotation(m.overview), -10);

    // Course lost: tracking switches itself off and the overview stands north up.
    m.ship->setCog(kNaN);
    // The stored setting is checked as well as the strategy, because losing the course writes it
    // back to off. A missing position, in the next test, leaves it on.
    EXPECT_FALSE(m.ecs->getSetting(EcsSettings::OVERVIEW_OWNSHIP_TRACKING_ENABLED).toBool());
    EXPECT_FALSE(m.overviewStrategy->isTracking());
    expectSameRotation(Motion::rotation(m.overview), 0);
}

TEST(OverviewMotionTest, TrackingNeedsAPositionToStart)
{
    Motion m;
    ASSERT_TRUE(m.ready());
    m.ship->SetPosition(kNaN, kNaN, 0, 0, 0, 0);
    ASSERT_FALSE(m.ship->position().isValid());
    m.set(EcsSettings::OVERVIEW_OWNSHIP_TRACKING_ENABLED, true);
    EXPECT_FALSE(m.overviewStrategy->isTracking());
    EXPECT_TRUE(m.ecs->getSetting(EcsSettings::OVERVIEW_OWNSHIP_TRACKING_ENABLED).toBool());
    // A course without a position must not start tracking, so the overview stays where it was.
    m.ship->setCog(30);
    EXPECT_EQ(sceneCentre(m.overview), m.start);
    // The first position starts it: the track button has said "on" all along.
    m.shipAt(m.overview, {20, 20});
    EXPECT_TRUE(m.overviewStrategy->isTracking());
    expectPixel(m.shipPixel(m.overview), {100, 166});
}

TEST(OverviewMotionTest, LoupeTurnsCourseUpAndToolChangesResumeStoredTracking)
{
    Motion m;
    ASSERT_TRUE(m.ready());
    auto* machine = m.env.window->stateMachine();
    m.ship->setCog(40);
    m.shipAt(m.overview, {100, 100});

    ASSERT_TRUE(m.env.window->activateState(StateType::Loupe));
    EXPECT_TRUE(m.overviewStrategy->isLoupe());
    EXPECT_EQ(m.overview->fakeScene()->sceneParameter(0), QVariant(5));
    QStringList hidden;
    // Lists the calls in the order made and adds a word to those that show a group. The expected
    // list has no such word, so it also proves that these groups were hidden and that no others
    // were touched.
    for (const auto& entry : m.overview->fakeScene()->journal().entries("ISDKScene::setDisplayGroupVisible"))
        hidden << entry.args.at(0).toString() + (entry.args.at(1).toBool() ? " shown" : "");
    EXPECT_EQ(hidden, QStringList({"viewing_group.21040", "viewing_group.21030", "viewing_group.31010",
                                   "viewing_group.31011", "viewing_group.31030", "texts.51"}));
    m.ship->setCog(60);
    expectSameRotation(Motion::rotation(m.overview), -60);
    m.ship->setCog(kNaN);
    expectSameRotation(Motion::rotation(m.overview), 0);

    m.ship->setCog(60);
    // The course is valid again, so the return to north up comes from leaving the loupe and not
    // from a lost course.
    ASSERT_TRUE(m.env.window->activateState(StateType::ERBL));
    EXPECT_FALSE(m.overviewStrategy->isLoupe());
    expectSameRotation(Motion::rotation(m.overview), 0);

    // With tracking on, leaving the loupe or changing tools keeps tracking.
    m.set(EcsSettings::OVERVIEW_OWNSHIP_TRACKING_ENABLED, true);
    ASSERT_TRUE(m.overviewStrategy->isTracking());
    ASSERT_TRUE(m.env.window->activateState(StateType::Loupe));
    machine->deactivateState();
    EXPECT_TRUE(m.overviewStrategy->isTracking());
    expectSameRotation(Motion::rotation(m.overview), -60);
}

TEST(OverviewMotionTest, StoredTrackingTracksAfterStart)
{
    Motion m({{EcsSettings::OVERVIEW_OWNSHIP_TRACKING_ENABLED, true}});
    ASSERT_TRUE(m.ready());
    // The window's first viewing state must not have stopped it, nor a fix before a course.
    m.shipAt(m.overview, {20, 20});
    EXPECT_TRUE(m.overviewStrategy->isTracking());
    EXPECT_TRUE(m.ecs->getSetting(EcsSettings::OVERVIEW_OWNSHIP_TRACKING_ENABLED).toBool());
    m.ship->setCog(20);
    // Own ship is placed again now that a course is known. The pixel is taken from the overview as
    // it stands at the time, so the call below gives a new position once more.
    m.shipAt(m.overview, {20, 20});
    EXPECT_TRUE(m.overviewStrategy->isTracking());
    m.shipAt(m.overview, {20, 20});
    expectPixel(m.shipPixel(m.overview), {100, 166});
}
