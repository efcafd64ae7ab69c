// The engine stand-in's voyage: starts and stops answered by host events from the manager's own
// thread, the parameters along a route with a turn, the active event marks, the depths at the
// waypoints and the voyage on the main scene.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <mutex>
#include <thread>

#include "ActiveVoyage.h"
#include "EngineFixture.h"
#include "FakeSDKScene.h"
#include "FakeSdkManager.h"
#include "ScenePainter.h"
#include "sdk/StartVoyageResult.h"
#include "common/TestSupport.h"

// Checks a simulated voyage engine at two levels. The ActiveVoyageTest cases drive one
// ActiveVoyage directly: a route and a first waypoint go in, each step hands it an own-ship
// snapshot, and the resulting parameters are read back by attribute code. The VoyageManagerTest
// cases go through the routes manager, where a start is answered by an event on another thread, so
// the fixture collects events under a mutex and waits for them before it asserts. An ActiveVoyage
// carries its progress from step to step: cases that need a clean start build a new one, while
// those about passing a waypoint reuse one and depend on the order of their steps.
ECS_STARTS_THREADS;

namespace {

using sim::ActiveVoyage;
using sim::FakeVoyageParameters;

// Metres in a nautical mile. Expected values are worked out in metres and the engine answers in
// miles, so the checks multiply or divide by this.
constexpr double kVoyageNm = 1852.0;

// The corridor is lopsided on purpose: 0.15 NM (277.8 m) to starboard but 0.05 NM (92.6 m) to
// port. A mix-up of the sides therefore changes the result of a check, as with 100 m to port,
// which is outside, and 200 m to starboard, which is inside.
Waypoint at(double lat, double lon, int geometry = 0)
{
    Waypoint wp;
    wp.position = QGeoCoordinate(lat, lon);
    wp.legGeometry = geometry;
    wp.turnRadius = 0.1;
    wp.xtdStarboard = 0.15;
    wp.xtdPort = 0.05;
    return wp;
}

// East along 54° N from 3.0° to 3.1° E, then north to 54.1° N: a 90° turn to port at WP 2,
// whose wheel-over line lies 0.1 NM × tan 45° = 185.2 m before it.
std::shared_ptr<Route> corner(int geometry = 0)
{
    auto route = std::make_shared<Route>();
    route->uid = L"corner";
    route->name = L"Corner";
    route->waypoints = {at(54.0, 3.0, geometry), at(54.0, 3.1, geometry), at(54.1, 3.1, geometry)};
    return route;
}

// Azimuth is in degrees clockwise from north, so 0 moves north, 90 east, 180 south and 270 west.
QGeoCoordinate moved(const QGeoCoordinate& from, double metres, double azimuth)
{
    return from.atDistanceAndAzimuth(metres, azimuth);
}

sim::OwnShipSnapshot shipAt(const QGeoCoordinate& position, double sog = 10.0, double cog = 90.0)
{
    sim::OwnShipSnapshot ship;
    ship.position = position;
    ship.sog = sog;
    ship.cog = cog;
    return ship;
}

// A null parameters object and a refused code both give an invalid QVariant, which converts to 0
// or false. Where the absence of a value is the point, check isValid() and not the converted
// number.
QVariant value(const IVoyageParametersSP& p, int code)
{
    QVariant v;
    return p && p->getAttributeValue(code, v) ? v : QVariant();
}

// Advances the voyage by one position and returns what it computed. A refusal is recorded as a
// test failure without ending the test, and value() copes with the null that may then come back.
// The clock is an argument, so arrival times do not depend on when the test runs.
std::shared_ptr<FakeVoyageParameters> step(ActiveVoyage& voyage, const sim::OwnShipSnapshot& ship,
                                           const VoyagePredictParameters* predict = nullptr, qint64 now = 0)
{
    std::shared_ptr<FakeVoyageParameters> out;
    EXPECT_TRUE(voyage.parameters(ship, predict, now, out));
    return out;
}

TEST(ActiveVoyageTest, ParametersAlongARouteWithATurn)
{
    const QGeoCoordinate wp1(54.0, 3.0), wp2(54.0, 3.1), wp3(54.1, 3.1), middle(54.0, 3.05);
    const double leg1 = wp1.distanceTo(wp2), leg2 = wp2.distanceTo(wp3);
    struct Case
    {
        const char* where;
        QGeoCoordinate position;
        int next;
        // Equal to next on the last leg, where no waypoint follows the turn.
        int afterTurn;  // code 21
        // Positive to starboard of the leg, negative to port.
        double crossTrackNm;
        bool inside;
        bool turning;
        double toEndMetres;
    };
    // The turn counts from the wheel-over line, 185.2 m before WP 2: at 300 m it has not begun, at
    // 100 m it has. It still counts 100 m past the waypoint and is over at 1 km. Past the end the
    // remaining distance stays at 0 and does not turn negative.
    const Case cases[] = {
        {"off the start, on the line", moved(wp1, 500, 270), 1, 2, 0.0, true, false, 500 + leg1 + leg2},
        {"mid leg, 200 m to starboard", moved(middle, 200, 180), 1, 2, 200 / kVoyageNm, true, false, leg1 / 2 + leg2},
        {"mid leg, 100 m to port", moved(middle, 100, 0), 1, 2, -100 / kVoyageNm, false, false, leg1 / 2 + leg2},
        {"300 m before the turn", moved(wp2, 300, 270), 1, 2, 0.0, true, false, 300 + leg2},
        {"100 m before the turn", moved(wp2, 100, 270), 1, 2, 0.0, true, true, 100 + leg2},
        {"100 m into the last leg", moved(wp2, 100, 0), 2, 2, 0.0, true, true, leg2 - 100},
        {"1 km into the last leg", moved(wp2, 1000, 0), 2, 2, 0.0, true, false, leg2 - 1000},
        {"past the end", moved(wp3, 200, 0), 2, 2, 0.0, true, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // A new voyage for each case, since progress made at one position would otherwise affect
        // the next.
        ActiveVoyage voyage(corner(), 0);
        // The course stays at the default 90° even on the last leg, which runs at 0°. A course
        // across the leg still lets the voyage be taken up there; a course against it does not, as
        // ATakenUpRouteStartsAtTheLegOwnShipIsOn shows.
        const auto p = step(voyage, shipAt(c.position));
        EXPECT_EQ(value(p, VP_NextWaypoint).toInt(), c.next);
        EXPECT_EQ(value(p, VP_AfterTurn).toInt(), c.afterTurn);
        EXPECT_NEAR(value(p, VP_CrossTrack).toDouble(), c.crossTrackNm, 2 / kVoyageNm);
        EXPECT_EQ(value(p, VP_InsideXtd).toBool(), c.inside);
        EXPECT_EQ(value(p, VP_Turning).toBool(), c.turning);
        // The slack is half a percent of the last leg plus 2 m, about 58 m, because the expected
        // lengths come from QGeoCoordinate and the engine measures differently.
        EXPECT_NEAR(value(p, VP_DistanceToEnd).toDouble() * kVoyageNm, c.toEndMetres, 0.005 * leg2 + 2);
        // Types as the engine gives them.
        EXPECT_EQ(value(p, VP_NextWaypoint).userType(), QMetaType::Int);
        EXPECT_EQ(value(p, VP_InsideXtd).userType(), QMetaType::Bool);
        EXPECT_EQ(value(p, VP_CrossTrack).userType(), QMetaType::Double);
    }
}

TEST(ActiveVoyageTest, WheelOverLineCoursesAndTimes)
{
    const QGeoCoordinate wp2(54.0, 3.1);
    ActiveVoyage voyage(corner(), 0);
    const qint64 now = 1'700'000'000'000;
    auto p = step(voyage, shipAt(moved(wp2, 300, 270), 10.0), nullptr, now);
    EXPECT_NEAR(value(p, VP_DistanceToWheelOver).toDouble() * kVoyageNm, 300 - 185.2, 2);
    EXPECT_NEAR(value(p, VP_CurrentLegCourse).toDouble(), 90.0, 0.1);
    EXPECT_NEAR(value(p, VP_NextLegCourse).toDouble(), 0.0, 0.1);
    EXPECT_NEAR(value(p, VP_NextLegLength).toDouble(), QGeoCoordinate(54.1, 3.1).distanceTo(wp2) / kVoyageNm, 0.03);
    // 10 kn: 5.144 m/s.
    const double speed = 10 * kVoyageNm / 3600;
    EXPECT_NEAR(value(p, VP_TimeToWheelOverMs).toInt(), (300 - 185.2) / speed * 1000, 500);
    const int toEnd = value(p, VP_TimeToEndMs).toInt();
    EXPECT_NEAR(toEnd, value(p, VP_DistanceToEnd).toDouble() * kVoyageNm / speed * 1000, 2);
    // The expected sum goes through the same unsigned long as the attribute, so both sides wrap
    // alike where that type has only 32 bits.
    EXPECT_EQ(value(p, VP_EtaMs).value<unsigned long>(), static_cast<unsigned long>(now + toEnd));
    EXPECT_EQ(value(p, VP_EtaSeconds).value<qint64>(), (now + toEnd) / 1000);
    int64_t ms = 0;
    // Waypoints are counted from 0. Index 0 lies behind the ship and index 3 is beyond the three
    // of this route; both are refused, and only 1 and 2 have a time.
    EXPECT_FALSE(p->timeToWaypoint(0, ms)) << "passed";
    ASSERT_TRUE(p->timeToWaypoint(1, ms));
    EXPECT_NEAR(ms, 300 / speed * 1000, 500);
    ASSERT_TRUE(p->timeToWaypoint(2, ms));
    EXPECT_NEAR(ms, toEnd, 2);
    EXPECT_FALSE(p->timeToWaypoint(3, ms));

    // Stopped: no times at all.
    p = step(voyage, shipAt(moved(wp2, 300, 270), 0.0));
    // Without speed there is no finite time, so these attributes have to be missing altogether and
    // not zero or huge.
    for (int code : {VP_TimeToWheelOverMs, VP_TimeToEndMs, VP_EtaMs, VP_EtaSeconds})
        EXPECT_FALSE(value(p, code).isValid()) << code;
    EXPECT_FALSE(p->timeToWaypoint(2, ms));

    // On the last leg there is no next one.
    p = step(voyage, shipAt(moved(wp2, 1000, 0), 10.0, 0.0));
    EXPECT_FALSE(value(p, VP_NextLegCourse).isValid());
    EXPECT_FALSE(value(p, VP_NextLegLength).isValid());
    EXPECT_FALSE(p->timeToWaypoint(1, ms)) << "passed";
}

TEST(ActiveVoyageTest, ThePredictedRunLeavesTheCorridor)
{
    const QGeoCoordinate middle(54.0, 3.05);
    struct Case
    {
        double runNm;
        // With NaN the 0.2 NM run follows own ship's 180° and leaves the corridor, just as an
        // explicit 180° does; on 90° the same run stays on the line.
        double cog;  // of the prediction; NaN takes own ship's
        bool inside;
    };
    // Starboard limit 0.15 NM; own ship heads south on the line.
    const Case cases[] = {
        {0.0, 180.0, true}, {0.1, 180.0, true}, {0.2, 180.0, false}, {0.2, 90.0, true}, {0.2, qQNaN(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.runNm << " NM on " << c.cog);
        ActiveVoyage voyage(corner(), 0);
        VoyagePredictParameters predict;
        predict.predictedRunNm = c.runNm;
        predict.cog = c.cog;
        const auto p = step(voyage, shipAt(middle, 10.0, 180.0), &predict);
        // The prediction must not leak into the present state: own ship itself is on the line in
        // every case.
        EXPECT_TRUE(value(p, VP_InsideXtd).toBool());
        EXPECT_EQ(value(p, VP_PredictedInsideXtd).toBool(), c.inside);
    }
}

// A leg stored without cross-track limits is still a corridor: own ship's allowed deviation.
TEST(ActiveVoyageTest, ALegWithoutLimitsKeepsOwnShipsAllowedDeviation)
{
    auto route = corner();
    for (Waypoint& wp : route->waypoints)
        wp.xtdPort = wp.xtdStarboard = 0.0;
    // A leg takes its limits from the waypoint it starts at, so this sets the starboard limit of
    // the first leg and leaves its port side without one.
    route->waypoints[0].xtdStarboard = 0.15;
    struct Case
    {
        const char* what;
        double offMetres;  // north, to port on the first leg
        double deviationNm;  // own ship's allowed deviation, both sides
        bool inside;
    };
    // The deviation of 0.0108 NM is 20 m: 15 m to port is inside and 50 m outside. With neither a
    // limit nor a deviation nothing bounds that side, so 50 m is inside. To starboard the stored
    // 0.15 NM (277.8 m) wins over the 20 m, so 200 m is still inside.
    const Case cases[] = {
        {"within own ship's deviation", 15, 0.0108, true},
        {"beyond it", 50, 0.0108, false},
        {"no deviation either", 50, qQNaN(), true},
        {"to starboard, the leg's own limit", -200, 0.0108, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActiveVoyage voyage(route, 0);
        auto ship = shipAt(moved(QGeoCoordinate(54.0, 3.05), std::abs(c.offMetres), c.offMetres > 0 ? 0 : 180));
        ship.deviationPort = ship.deviationStarboard = c.deviationNm;
        EXPECT_EQ(value(step(voyage, ship), VP_InsideXtd).toBool(), c.inside);
    }
}

TEST(ActiveVoyageTest, CrossTrackIsToStarboardOnBothGeometries)
{
    for (int geometry : {0, 1}) {
        SCOPED_TRACE(geometry);
        // Westbound this time: south of the line is port.
        auto route = corner(geometry);
        // Reverses the first leg, and dropping the third waypoint leaves a route of that single
        // leg. The expected offset is then -80 m, since port is now to the south.
        std::swap(route->waypoints[0], route->waypoints[1]);
        route->waypoints.pop_back();
        ActiveVoyage voyage(route, 0);
        const auto p = step(voyage, shipAt(moved(QGeoCoordinate(54.0, 3.05), 80, 180), 10.0, 270.0));
        EXPECT_NEAR(value(p, VP_CrossTrack).toDouble(), -80 / kVoyageNm, 2 / kVoyageNm);
        EXPECT_TRUE(value(p, VP_InsideXtd).toBool()) << "80 m within the port limit of 92.6 m";
    }
}

TEST(ActiveVoyageTest, OneWaypointNoPositionAndAChosenStart)
{
    // With one waypoint there is no leg: it is both the next waypoint and the one after the turn,
    // cross track has no value, and own ship counts as inside the corridor. The distance to the
    // end is then the straight line to it, about 650 m here.
    auto single = corner();
    single->waypoints.resize(1);
    ActiveVoyage alone(single, 0);
    auto p = step(alone, shipAt(QGeoCoordinate(54.0, 2.99)));
    EXPECT_EQ(value(p, VP_NextWaypoint).toInt(), 0);
    EXPECT_EQ(value(p, VP_AfterTurn).toInt(), 0);
    EXPECT_TRUE(value(p, VP_InsideXtd).toBool());
    EXPECT_FALSE(value(p, VP_CrossTrack).isValid());
    EXPECT_NEAR(value(p, VP_DistanceToEnd).toDouble() * kVoyageNm, QGeoCoordinate(54.0, 2.99).distanceTo({54.0, 3.0}),
                5);

    std::shared_ptr<FakeVoyageParameters> out;
    ActiveVoyage voyage(corner(), 2);
    // Both an empty coordinate and one with a NaN latitude are refused, and the out-value is left
    // untouched.
    EXPECT_FALSE(voyage.parameters(shipAt(QGeoCoordinate()), nullptr, 0, out));
    EXPECT_FALSE(voyage.parameters(shipAt(QGeoCoordinate(qQNaN(), 3.0)), nullptr, 0, out));
    EXPECT_EQ(out, nullptr);
    // Steering to the last waypoint from the first leg: the next leg is measured from there.
    p = step(voyage, shipAt(QGeoCoordinate(54.0, 3.05)));
    // The chosen start holds although the ship is on the first leg, and the two refused positions
    // before it have not disturbed it.
    EXPECT_EQ(value(p, VP_NextWaypoint).toInt(), 2);
}

// A near reversal at H2: its bisector runs close along the first leg, so a ship a little to the
// outside of that leg lies beyond it while still far from the turn.
std::shared_ptr<Route> hairpin()
{
    // The return leg heads about 274°, nearly opposite to the 90° of the first one. The limits of
    // 0.1 NM (185.2 m) on both sides keep a ship 122 m north of the first leg within its corridor.
    auto route = std::make_shared<Route>();
    route->name = L"Hairpin";
    route->waypoints = {at(54.4890, 2.9300), at(54.4890, 2.9700), at(54.4905, 2.9310)};
    for (Waypoint& wp : route->waypoints)
        wp.xtdPort = wp.xtdStarboard = 0.1;
    return route;
}

TEST(ActiveVoyageTest, AHairpinAheadIsPassedOnlyAtTheTurn)
{
    // One voyage serves the whole test, so switching to the return leg too early at any position
    // would show in the steps after it.
    ActiveVoyage voyage(hairpin(), 0);
    const QGeoCoordinate h2(54.4890, 2.9700), h3(54.4905, 2.9310);
    const double leg2 = h2.distanceTo(h3);
    // 122 m north of the first leg, inside its corridor, eastbound towards H2.
    for (double lon = 2.9330; lon < 2.9550; lon += 0.0015) {
        SCOPED_TRACE(lon);
        const QGeoCoordinate here(54.4901, lon);
        const auto p = step(voyage, shipAt(here, 10.0, 90.0));
        EXPECT_EQ(value(p, VP_NextWaypoint).toInt(), 1);
        // The distance is measured from the ship's place along the first leg, hence its longitude
        // on the leg's latitude, plus the whole return leg.
        EXPECT_NEAR(value(p, VP_DistanceToEnd).toDouble() * kVoyageNm,
                    QGeoCoordinate(54.4890, lon).distanceTo(h2) + leg2, 20);
        EXPECT_NEAR(value(p, VP_CurrentLegCourse).toDouble(), 90.0, 0.1);
    }
    // Round the turn and westbound on the return leg.
    for (const auto& [position, cog] :
         {std::pair<QGeoCoordinate, double>{moved(h2, 60, 30), 0.0}, {moved(h2, 400, 276), 274.0}}) {
        // First 60 m from H2 while still turning on a northerly course, then 400 m along the
        // return leg and close to its direction. Both must have moved on to the last waypoint.
        const auto p = step(voyage, shipAt(position, 10.0, cog));
        EXPECT_EQ(value(p, VP_NextWaypoint).toInt(), 2);
    }
}

// Own ship at 10 kn on a course, and the waypoint the voyage should steer for from there.
struct VoyageTestShipOn
{
    const char* where;
    QGeoCoordinate position;
    double cog;
    int next;
};

// Advances the voyage as well as reading it, so repeated calls on the same voyage build on each
// other.
int voyageTestNextWaypoint(ActiveVoyage& voyage, const VoyageTestShipOn& ship)
{
    return value(step(voyage, shipAt(ship.position, 10.0, ship.cog)), VP_NextWaypoint).toInt();
}

// Taken up where own ship is: on a later leg, sailing along it.
TEST(ActiveVoyageTest, ATakenUpRouteStartsAtTheLegOwnShipIsOn)
{
    const QGeoCoordinate wp2(54.0, 3.1);
    // Taking up the later leg needs both a position within its corridor and a course that is not
    // against it. Southbound fails on the course, and 500 m off fails on the 277.8 m limit.
    // Heading north while still on the first leg is not enough either.
    const VoyageTestShipOn cases[] = {
        {"1 km into the last leg, northbound", moved(wp2, 1000, 0), 0.0, 2},
        {"1 km into the last leg, southbound", moved(wp2, 1000, 0), 180.0, 1},
        {"1 km into the last leg, 500 m off it", moved(moved(wp2, 1000, 0), 500, 90), 0.0, 1},
        {"on the first leg", QGeoCoordinate(54.0, 3.05), 0.0, 1},
    };
    for (const VoyageTestShipOn& c : cases) {
        SCOPED_TRACE(c.where);
        ActiveVoyage voyage(corner(), 0);
        EXPECT_EQ(voyageTestNextWaypoint(voyage, c), c.next);
    }
}

// The officer steers back to a waypoint already passed: it holds until own ship passes it again.
// While it lies astern the figures are those of the way back to it: its real distance and time,
// no turn at it ahead, and own ship's own place on the route for the distance to the end.
TEST(ActiveVoyageTest, AnEarlierWaypointChosenHoldsUntilPassedAgain)
{
    const QGeoCoordinate wp2(54.0, 3.1), wp3(54.1, 3.1);
    const double leg2 = wp2.distanceTo(wp3);
    const double speed = 10.0 * kVoyageNm / 3600.0;
    struct Step
    {
        VoyageTestShipOn ship;
        int afterTurn;
        bool turning;
        double toWaypointMetres;
        double toEndMetres;
    };
    // Started with waypoint 1 chosen and kept for all steps, whose order matters: the ship is past
    // WP 2, returns to the first leg, and only then passes it again, which releases the choice.
    ActiveVoyage voyage(corner(), 1);
    // While WP 2 lies astern, the waypoint after the turn equals the next one and turning is
    // false, even 50 m from it. Back on the first leg the turn lies ahead again: not yet begun at
    // 300 m, begun at 30 m.
    const Step steps[] = {
        {{"50 m into the last leg", moved(wp2, 50, 0), 0.0, 1}, 1, false, 50, leg2 - 50},
        {{"on along it", moved(wp2, 300, 0), 0.0, 1}, 1, false, 300, leg2 - 300},
        {{"back on the first leg", moved(wp2, 300, 270), 90.0, 1}, 2, false, 300, 300 + leg2},
        {{"before the turn", moved(wp2, 30, 270), 90.0, 1}, 2, true, 30, 30 + leg2},
        {{"past it again", moved(wp2, 40, 0), 0.0, 2}, 2, true, leg2 - 40, leg2 - 40},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ship.where);
        const auto p = step(voyage, shipAt(s.ship.position, 10.0, s.ship.cog));
        const int next = value(p, VP_NextWaypoint).toInt();
        EXPECT_EQ(next, s.ship.next);
        EXPECT_EQ(value(p, VP_AfterTurn).toInt(), s.afterTurn);
        EXPECT_EQ(value(p, VP_Turning).toBool(), s.turning);
        int64_t ms = 0;
        ASSERT_TRUE(p->timeToWaypoint(next, ms));
        // The test's leg lengths are on a sphere, the engine's on the ellipsoid.
        const auto near = [](double metres) { return 0.002 * metres + 3; };
        // Turns the time back into metres at the ship's speed, so one expected distance checks
        // both figures.
        EXPECT_NEAR(ms / 1000.0 * speed, s.toWaypointMetres, near(s.toWaypointMetres));
        // With no turn ahead there is no wheel-over line, and the distance to it becomes the
        // distance to the waypoint itself.
        if (s.afterTurn == next) {
            EXPECT_NEAR(value(p, VP_DistanceToWheelOver).toDouble() * kVoyageNm, s.toWaypointMetres,
                        near(s.toWaypointMetres));
        }
        EXPECT_NEAR(value(p, VP_DistanceToEnd).toDouble() * kVoyageNm, s.toEndMetres, near(s.toEndMetres));
    }
}

TEST(ActiveVoyageTest, EventMarksWithinTheirWarningDistanceOrTime)
{
    auto route = corner();
    const auto mark = [](double lon, double warningNm, int warningMinutes, uint64_t id) {
        RouteEventMark m;
        m.position = QGeoCoordinate(54.0, lon);
        m.warningDistance = warningNm;
        m.warningTime = warningMinutes;
        m.id = id;
        return m;
    };
    // Indices in route order: 0 behind the ship, 1 just ahead, 2 far ahead but within a minute
    // at 100 kn only, 3 on the last leg.
    route->waypoints[0].eventMarks = {mark(3.03, 1.0, 0, 10), mark(3.05, 0.5, 0, 11), mark(3.08, 0.0, 1, 12)};
    RouteEventMark onLastLeg;
    onLastLeg.position = QGeoCoordinate(54.01, 3.1);
    onLastLeg.warningDistance = 0.1;
    // Marks belong to the waypoint their leg starts at, and the numbering runs on across
    // waypoints, so this one is index 3.
    route->waypoints[1].eventMarks = {onLastLeg};
    const QGeoCoordinate ship(54.0, 3.045);
    struct Case
    {
        double sog;
        std::vector<unsigned> active;
    };
    // Answers are positions in route order, not the ids 10 to 12. A stopped ship still gets the
    // distance warning, but no time warning.
    const Case cases[] = {{10.0, {1}}, {100.0, {1, 2}}, {0.0, {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sog);
        ActiveVoyage voyage(route, 0);
        std::vector<unsigned> active;
        step(voyage, shipAt(ship, c.sog))->activeEventMarks(active);
        EXPECT_EQ(active, c.active);
    }
    ActiveVoyage voyage(route, 0);
    std::vector<unsigned> active;
    // About 111 m, or 0.06 NM, short of the mark, within its 0.1 NM.
    step(voyage, shipAt(QGeoCoordinate(54.009, 3.1)))->activeEventMarks(active);
    EXPECT_EQ(active, std::vector<unsigned>{3});
}

// The manager with a chart, a main scene and a sink that records what reaches it.
struct VoyageManagerTest : ::testing::Test
{
    struct Posted
    {
        int id;
        // Stays -1 when the payload holds no StartVoyageResult.
        int result;  // of event 36
        std::thread::id thread;
    };

    // Before the engine: its event thread may still post while it goes.
    std::mutex mutex;
    std::vector<Posted> posted;
    sim::FakeSdkManager sdk;
    // Refers into sdk, so it has to be declared after it.
    sim::FakeRoutesManager& routes = sdk.fakeRoutesManager();
    std::shared_ptr<sim::FakeSdkOwnShip> ship = sdk.fakeOwnShipManager().fakeOwnShip(0);

    VoyageManagerTest()
    {
        // Runs on the manager's event thread while the test reads posted, hence the lock. The
        // pointer form of any_cast gives null for another payload type instead of throwing.
        routes.setEventSink([this](int id, const std::any& payload, const korvel::event_dispatch::EventIdentity&) {
            const auto* result = std::any_cast<StartVoyageResult>(&payload);
            std::lock_guard<std::mutex> lock(mutex);
            posted.push_back({id, result ? static_cast<int>(*result) : -1, std::this_thread::get_id()});
        });
        setShip(QGeoCoordinate(54.0, 3.02), 10.0, 90.0);
    }

    void setShip(const QGeoCoordinate& position, double sog, double cog)
    {
        ship->setPosition(position);
        ship->setAttribute(VAC_SpeedOverGround, sog);
        ship->setAttribute(VAC_CourseOverGround, cog);
    }

    // Takes the events since the last call and empties the list. The wait comes before the lock,
    // because the sink needs the same mutex to deliver what is being waited for.
    std::vector<Posted> events()
    {
        EXPECT_TRUE(routes.waitEventsPosted());
        std::lock_guard<std::mutex> lock(mutex);
        auto all = posted;
        posted.clear();
        return all;
    }

    // Starts a voyage and returns the result carried by its event 36, or -1 if another event came
    // first. It expects exactly one event, so anything still pending from an earlier call must be
    // drained with events() beforehand.
    int started(std::shared_ptr<Route> route, unsigned first = 0)
    {
        routes.startVoyage(route, first);
        const auto all = events();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() || all[0].id != 36 ? -1 : all[0].result;
    }
};

TEST_F(VoyageManagerTest, StartResults)
{
    auto empty = corner();
    empty->waypoints.clear();
    EXPECT_EQ(started(empty), SVR_EmptyRoute);
    EXPECT_EQ(started(nullptr), SVR_InvalidArguments);
    // One past the last index of a three-waypoint route.
    EXPECT_EQ(started(corner(), 3), SVR_InvalidArguments);

    struct Case
    {
        const char* what;
        QGeoCoordinate position;
        double sog, cog;
        int result;
    };
    const Case cases[] = {{"no position", QGeoCoordinate(), 10, 90, SVR_NoShipPosition},
                          {"no speed", QGeoCoordinate(54.0, 3.02), qQNaN(), 90, SVR_NoOwnShipSpeed},
                          {"no course", QGeoCoordinate(54.0, 3.02), 10, qQNaN(), SVR_NoOwnShipCourse}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setShip(c.position, c.sog, c.cog);
        EXPECT_EQ(started(corner()), c.result);
        // A refused start must not leave a voyage behind, or the next one would be answered with
        // SVR_AnotherRouteActivated.
        EXPECT_EQ(routes.activeVoyage(), nullptr);
    }

    setShip(QGeoCoordinate(54.0, 3.02), 10.0, 90.0);
    auto route = corner();
    EXPECT_EQ(started(route, 1), SVR_Started);
    // Emptying the caller's route after the start must not reach the running voyage.
    route->waypoints.clear();
    ASSERT_NE(routes.activeVoyage(), nullptr);
    EXPECT_EQ(routes.activeVoyage()->waypoints.size(), 3u) << "the engine follows its own copy";
    EXPECT_EQ(routes.voyageNextWaypoint(), 1);
    EXPECT_EQ(started(corner()), SVR_AnotherRouteActivated);

    // A scripted result overrides the outcome of later starts until it is reset with nullopt; the
    // same valid route then starts normally.
    routes.scriptStartResult(SVR_CannotFindRoute);
    ASSERT_TRUE(routes.stopVoyage());
    // Drains the event of the stop, which started() would otherwise count as a second one.
    events();
    EXPECT_EQ(started(corner()), SVR_CannotFindRoute);
    EXPECT_EQ(routes.activeVoyage(), nullptr);
    routes.scriptStartResult(std::nullopt);
    EXPECT_EQ(started(corner()), SVR_Started);
}

TEST_F(VoyageManagerTest, EventsComeFromItsThreadInOrder)
{
    // A restart as the module asks for it: stop, then start, from one worker.
    std::thread worker([this] {
        routes.startVoyage(corner(), 0);
        routes.stopVoyage();
        routes.startVoyage(corner(), 2);
    });
    // All three calls have returned before events() waits, so the wait covers all of their events.
    worker.join();
    const auto all = events();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, 36);
    EXPECT_EQ(all[1].id, 37);
    EXPECT_EQ(all[2].id, 36);
    EXPECT_EQ(all[2].result, SVR_Started);
    for (const Posted& p : all) {
        // The events must come from the manager's own thread, neither from the caller that asked
        // nor from the test.
        EXPECT_EQ(p.thread, routes.eventThreadId());
        EXPECT_NE(p.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(routes.voyageNextWaypoint(), 2);

    // A refused stop returns false, posts no event and leaves the voyage running.
    routes.setStopAnswer(false);
    EXPECT_FALSE(routes.stopVoyage());
    EXPECT_TRUE(events().empty());
    EXPECT_NE(routes.activeVoyage(), nullptr) << "a refused stop keeps the voyage";
}

TEST_F(VoyageManagerTest, ParametersComputedOrScriptedStepByStep)
{
    IVoyageParametersSP parameters;
    EXPECT_FALSE(routes.voyageParameters(nullptr, parameters)) << "no voyage";
    ASSERT_EQ(started(corner()), SVR_Started);
    auto predict = std::make_shared<VoyagePredictParameters>();
    ASSERT_TRUE(routes.voyageParameters(predict, parameters));
    // At 3.02° E a fifth of the first leg is done: 0.8 × 3.533 NM plus the 6.01 NM of the last leg
    // is about 8.84 NM.
    EXPECT_NEAR(value(parameters, VP_DistanceToEnd).toDouble(), 0.8 * 3.533 + 6.01, 0.05);

    auto scripted = std::make_shared<FakeVoyageParameters>();
    scripted->values[VP_InsideXtd] = false;
    // Scripted answers queue up and each call uses one, in order. After these two the manager
    // computes again.
    routes.scriptVoyageParameters(true, scripted);
    routes.scriptVoyageParameters(false, nullptr);
    ASSERT_TRUE(routes.voyageParameters(predict, parameters));
    EXPECT_EQ(parameters, scripted);
    EXPECT_FALSE(routes.voyageParameters(predict, parameters));
    EXPECT_EQ(parameters, scripted) << "a false answer leaves the out-value";
    ASSERT_TRUE(routes.voyageParameters(predict, parameters));
    EXPECT_NE(parameters, scripted) << "computed again";

    ship->setPosition(QGeoCoordinate());
    // A running voyage is not enough: without a position there are no parameters.
    EXPECT_FALSE(routes.voyageParameters(predict, parameters));
    // Refused and scripted calls are journalled like computed ones: three of the six here returned
    // false.
    EXPECT_EQ(sdk.journal().entries(QStringLiteral("IRoutesManager::voyageParameters")).size(), 6u);
}

TEST_F(VoyageManagerTest, DepthsAtTheWaypoints)
{
    sdk.fakeSencManager().setChartStore(enginetest::testStore());
    auto route = std::make_shared<Route>();
    // 5–30 m area over the 30–50 m one; the 0–5 m area; the coarse cell only; no chart.
    route->waypoints = {at(10.01, 20.05), at(10.045, 20.05), at(9.8, 19.8), at(0.0, 0.0)};
    std::vector<double> depths;
    ASSERT_TRUE(routes.routeDepths(route, depths));
    // A depth area answers with its shallow bound: 5–30 m gives 5.0 and 0–5 m gives 0.0. A place
    // without a chart gives 0.0 too, so zero alone does not tell the two apart.
    EXPECT_EQ(depths, (std::vector<double>{5.0, 0.0, 30.0, 0.0}));
    EXPECT_FALSE(routes.routeDepths(nullptr, depths));
    // Makes the named call fail for a route that was answered just before.
    routes.setFailing("routeDepths", true);
    EXPECT_FALSE(routes.routeDepths(route, depths));
}

TEST_F(VoyageManagerTest, TheVoyageIsDrawnOnTheMainSceneWithItsNextWaypoint)
{
    auto scene = std::make_shared<sim::FakeSDKScene>();
    scene->setName(QStringLiteral("main"));
    scene->setChartStore(std::make_shared<sim::ChartStore>());
    scene->setViewSize(400, 400);
    ASSERT_TRUE(scene->setCenter(QGeoCoordinate(54.0, 3.05)));
    ASSERT_TRUE(scene->setScale(150000));
    routes.setScenes({scene.get()});
    // Paints the scene's current snapshot on black and counts pixels of the voyage's colour in the
    // 7 × 7 square around a position.
    const auto voyagePixels = [&scene](const QGeoCoordinate& position) {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            sim::paintScene(painter, scene->snapshot());
        }
        QPointF item;
        // The point takes longitude as x and latitude as y.
        scene->convertPoint(ISDKScene::GeoToItem, QPointF(position.longitude(), position.latitude()), item);
        int hits = 0;
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy) {
                const QColor c = image.pixelColor(item.toPoint() + QPoint(dx, dy));
                // Matches a range of strong red with little green and some blue, which the black
                // background cannot meet.
                hits += c.red() > 180 && c.green() < 40 && c.blue() > 50 && c.blue() < 120;
            }
        return hits;
    };
    const QGeoCoordinate legMiddle(54.0, 3.05), next(54.0, 3.1), first(54.0, 3.0);
    // The baseline: without a voyage nothing else in the scene may match the colour, or the counts
    // below would mean nothing.
    EXPECT_EQ(voyagePixels(legMiddle), 0);
    ASSERT_EQ(started(corner()), SVR_Started);
    EXPECT_GT(voyagePixels(legMiddle), 0);
    EXPECT_GT(voyagePixels(next), voyagePixels(first)) << "the next waypoint is filled";
    ASSERT_TRUE(routes.stopVoyage());
    // There is no wait for events here: the drawing must be gone as soon as stopVoyage() returns.
    EXPECT_EQ(voyagePixels(legMiddle), 0);
}

TEST_F(VoyageManagerTest, RunReportSection)
{
    EXPECT_EQ(sim::voyageSection(&routes), (QJsonObject{{"active", false}, {"route", ""}}));
    ASSERT_EQ(started(corner()), SVR_Started);
    EXPECT_EQ(sim::voyageSection(&routes), (QJsonObject{{"active", true}, {"route", "Corner"}}));
    // A null manager gives the same section as one without a voyage, with both keys present.
    EXPECT_EQ(sim::voyageSection(nullptr), (QJsonObject{{"active", false}, {"route", ""}}));
}

}  // namespace
