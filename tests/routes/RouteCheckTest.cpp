// The route check: what reaches the chart engine, how results are graded and stored, the
// manoeuvring-zone width and the hazard class texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include <atomic>
#include <cmath>
#include <thread>

#include "FakeChartObjects.h"
#include "chart/ChartFixture.h"
#include "common/ComponentFixture.h"
#include "common/RouteFixture.h"
#include "common/TestSupport.h"
#include "routes/Routes.h"
#include "safety/UKCManager.h"
#include "sdk/IOwnShipManager.h"
#include "sensors/OwnShip.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::Routes;
using Results = std::vector<std::shared_ptr<WaypointCheckResult>>;

// Sets the attribute only for a valid QVariant, so hazard(QVariant()) gives an object without a
// priority, not one with an empty priority. The type is passed through as it is: the cases hand in
// ints, a double and strings.
std::shared_ptr<IChartObject> hazard(const QVariant& priority)
{
    auto object = std::make_shared<sim::FakeChartObject>();
    if (priority.isValid())
        object->attributes.setValue(56004, priority);
    return object;
}

// Reading this object's priority throws. The grading has to get past it to the hazards that
// follow, as the case "read throws" shows by putting it before a caution.
std::shared_ptr<IChartObject> unreadableHazard()
{
    auto object = std::make_shared<sim::FakeChartObject>();
    object->attributes.setThrows(56004);
    return object;
}

// Only the hazards are filled in. The status stays at its default of 0, which is how a test can
// tell an ungraded result from one graded 1.
WaypointCheckResult withHazards(std::vector<std::shared_ptr<IChartObject>> hazards)
{
    WaypointCheckResult result;
    result.hazards = std::move(hazards);
    return result;
}

// The same limit, in NM, on both sides. The position is the same for each waypoint made here, so a
// leg between two of them has no length and its grade rests on the limits, the hazards and the
// flags alone.
Waypoint waypoint(double xtd)
{
    Waypoint wp;
    wp.position = QGeoCoordinate(54.5, 3.0);
    wp.xtdPort = wp.xtdStarboard = xtd;
    return wp;
}

// A leg from a waypoint with these limits to one without any.
std::vector<Waypoint> leg(const Waypoint& from)
{
    // The limits of a leg are those of the waypoint it starts from. The end has 0.0 here, which
    // would be reported as a missing limit if the grading looked at it.
    return {from, waypoint(0.0)};
}

TEST(RouteCheck, AWaypointIsGradedByItsMostSeriousFinding)
{
    struct Case
    {
        const char* what;
        WaypointCheckResult result;
        // In NM while the minimum distance is in metres, so the two are converted before they are
        // compared: 0.2 NM is 370.4 m, beyond a minimum distance of 300 m but within one of 400 m.
        double xtd;
        double minDistance;  // m
        // Runs from 1 for nothing to report, over 2 for limits or geometry and 3 for a warning or
        // the latitude limit, to 4 for an alarm. The highest finding wins, while the two flags
        // below are set whatever the final status: a warning without limits gives 3 and still has
        // xtdMissing.
        int status;
        bool xtdExceeds;
        bool xtdMissing;
    };
    // These two flags are input to the grading, which only turns them into a status. The points of
    // the leg have nothing to do with them here.
    WaypointCheckResult geometry, latitude;
    geometry.incorrectGeometry = true;
    latitude.beyondLatitudeLimit = true;
    // Limits of 0.1 NM lie within a minimum distance of 400 m (0.216 NM).
    const Case cases[] = {
        {"nothing found", {}, 0.1, 400.0, 1, false, false},
        {"limits 0.2 NM, 300 m", {}, 0.2, 300.0, 2, true, false},
        {"limits 0.2 NM, 400 m", {}, 0.2, 400.0, 1, false, false},
        {"no limits", {}, 0.0, 400.0, 2, false, true},
        {"NaN limit", {}, std::nan(""), 300.0, 2, false, true},
        {"NaN minimum distance", {}, 0.2, std::nan(""), 1, false, false},
        {"caution only", withHazards({hazard(3)}), 0.1, 400.0, 1, false, false},
        {"warning", withHazards({hazard(2), hazard(3)}), 0.1, 400.0, 3, false, false},
        {"warning without limits", withHazards({hazard(2)}), 0.0, 400.0, 3, false, true},
        {"alarm", withHazards({hazard(1)}), 0.1, 400.0, 4, false, false},
        {"emergency alarm with the limit exceeded", withHazards({hazard(4)}), 0.2, 300.0, 4, true, false},
        {"priority as text", withHazards({hazard(QStringLiteral("2"))}), 0.1, 400.0, 3, false, false},
        {"priority as a double", withHazards({hazard(2.0)}), 0.1, 400.0, 3, false, false},
        {"priority that is no number", withHazards({hazard(QStringLiteral("high"))}), 0.1, 400.0, 1, false, false},
        {"no priority", withHazards({hazard(QVariant()), nullptr}), 0.1, 400.0, 1, false, false},
        {"read throws", withHazards({unreadableHazard(), hazard(3)}), 0.1, 400.0, 1, false, false},
        {"incorrect geometry", geometry, 0.1, 400.0, 2, false, false},
        {"beyond 85°", latitude, 0.2, 300.0, 3, true, false},
    };
    // The priority numbers do not rise or fall with the seriousness: 1 and 4 both give status 4, 2
    // gives 3, and 3 adds nothing. A priority that is missing, unreadable or no number adds
    // nothing either, and a null hazard is passed over. A NaN limit counts as missing, whereas a
    // NaN minimum distance is exceeded by no limit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The grading writes into the result it is given, so each case works on its own copy and
        // the table stays const.
        auto result = std::make_shared<WaypointCheckResult>(c.result);
        ASSERT_TRUE(Routes::processWaypointCheck(leg(waypoint(c.xtd)), 0, c.minDistance, result));
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->xtdExceedsMinDistance, c.xtdExceeds);
        EXPECT_EQ(result->xtdLimitMissing, c.xtdMissing);
    }
    // One side without a limit is enough.
    Waypoint oneSided = waypoint(0.1);
    oneSided.xtdStarboard = 0.0;
    auto result = std::make_shared<WaypointCheckResult>();
    ASSERT_TRUE(Routes::processWaypointCheck(leg(oneSided), 0, 400.0, result));
    EXPECT_EQ(result->status, 2);
    EXPECT_TRUE(result->xtdLimitMissing);
    // The last waypoint starts no leg: it has no limit to miss.
    result = std::make_shared<WaypointCheckResult>();
    // Index 1 is the second of two waypoints and has the limit 0.0. The same value at index 0
    // gives status 2.
    ASSERT_TRUE(Routes::processWaypointCheck(leg(waypoint(0.1)), 1, 400.0, result));
    EXPECT_EQ(result->status, 1);
    EXPECT_FALSE(result->xtdLimitMissing);
    std::shared_ptr<WaypointCheckResult> none;
    // A null result and an index past the end are refused with false. The leg has two waypoints,
    // so 2 is the first index outside it.
    EXPECT_FALSE(Routes::processWaypointCheck(leg(waypoint(0.0)), 0, 0.0, none));
    EXPECT_FALSE(Routes::processWaypointCheck(leg(waypoint(0.0)), 2, 0.0, result));
}

// Holds a store outside the application core, with one route in its list and in the database. The
// store keeps the very object that route points to, so the tests read the list's status from route
// and the database's from stored(). The environment is declared first so that it outlives the
// store.
struct StatusTest : ::testing::Test
{
    components_test::HostEnv env;
    Routes routes;
    std::shared_ptr<Route> route = std::make_shared<Route>(routetest::fullRoute(L"checked"));

    void SetUp() override
    {
        // List and database both start from 0, a status that no grading gives. A value of 0 read
        // back later therefore means that nothing was written.
        route->checkStatus = 0;
        ASSERT_TRUE(routes.addRoute(route));
    }

    // Only the statuses matter to setRouteStatus, so the results carry no hazards or flags.
    static Results results(std::initializer_list<int> statuses)
    {
        Results made;
        for (int status : statuses) {
            made.push_back(std::make_shared<WaypointCheckResult>());
            made.back()->status = status;
        }
        return made;
    }

    // Reads the row afresh into a route of its own, so that what comes back is what was written
    // and not the object in the list.
    int stored()
    {
        Route read;
        EXPECT_TRUE(env.routesDb->database()->readRoute(route->uid, read));
        return read.checkStatus;
    }
};

// The last result, for the surroundings of the last waypoint, does not count.
TEST_F(StatusTest, TheRouteTakesTheWorstResultButTheLast)
{
    // For {2, 3, 1} the last result is dropped and the worse of 2 and 3 is stored. A single result
    // is also the last one, so {3} leaves nothing to count and gives 1, as do an empty list and
    // null results. The cases run on one route, so they also show that a status can fall again,
    // from 4 to 3 to 1.
    const std::pair<Results, int> cases[] = {
        {results({1, 1, 4}), 1}, {results({4, 1, 1}), 4}, {results({2, 3, 1}), 3},
        {results({3}), 1},       {results({}), 1},        {{nullptr, nullptr}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        ASSERT_TRUE(routes.setRouteStatus("checked", c.first));
        EXPECT_EQ(route->checkStatus, c.second);
        EXPECT_EQ(stored(), c.second);
    }
    // A route that is not in the list is refused.
    EXPECT_FALSE(routes.setRouteStatus("unlisted", results({4, 4})));
}

TEST_F(StatusTest, WhatTheDatabaseDoesNotTakeStaysInTheList)
{
    // The list is updated whether or not the database takes the status. A failed write and an
    // absent database are only logged and still return true.
    env.routesDb->database()->failNext("writeRouteStatus");
    EXPECT_TRUE(routes.setRouteStatus("checked", results({3, 1})));
    EXPECT_TRUE(env.logged("Failed write status to database"));
    EXPECT_EQ(route->checkStatus, 3);
    EXPECT_EQ(stored(), 0);

    env.routesDb->dropDatabase();
    EXPECT_TRUE(routes.setRouteStatus("checked", results({2, 1})));
    EXPECT_TRUE(env.logged("Failed to get routes database"));
    EXPECT_EQ(route->checkStatus, 2);

    // Without the manager the call returns false, yet the list has already changed to 4. A false
    // return is therefore no sign that the route kept its old status.
    env.routesDb.reset();
    EXPECT_FALSE(routes.setRouteStatus("checked", results({4, 1})));
    EXPECT_TRUE(env.logged("routesDbManager is nullptr"));
    EXPECT_EQ(route->checkStatus, 4);
}

// Check tasks hand their statuses to the store's thread while it keeps adding routes.
TEST_F(StatusTest, ConcurrentStatusesAndAddsKeepTheStoreWhole)
{
    std::atomic<bool> done{false};
    std::thread task([&] {
        // Goes three times over the twenty names, so a lookup can come before, during or after the
        // main thread's addRoute for that name. Whether it finds the route depends on timing and
        // is not checked.
        for (int i = 0; i < 60; ++i) {
            std::shared_ptr<Route> r;
            routes.getRoute(QStringLiteral("added-%1").arg(i % 20), r);
            routes.setRouteStatus("checked", results({1 + i % 4, 1}));
        }
        // The statuses in the loop run through 1 to 4. This last call fixes the value expected at
        // the end, whatever the interleaving before it.
        routes.setRouteStatus("checked", results({4, 1}));
        done = true;
    });
    for (int i = 0; i < 20; ++i) {
        routes.addRoute(
            std::make_shared<Route>(routetest::fullRoute(QStringLiteral("added-%1").arg(i).toStdWString())));
        QCoreApplication::processEvents();
    }
    // Waits for the flag before joining, because a join at once would block the store's own thread
    // while the task is still handing statuses to it. The processEvents after the join takes in
    // what is still queued.
    ASSERT_TRUE(routetest::waitUntil([&] { return done.load(); }));
    task.join();
    QCoreApplication::processEvents();
    // The twenty added routes and the one from SetUp.
    EXPECT_EQ(routes.getRoutes()->size(), 21u);
    EXPECT_EQ(route->checkStatus, 4);
}

// A fresh core with the chart window, the routes database and the route check's neighbours.
struct CheckTest : ::testing::Test
{
    // Must stay the first member: engine is a reference taken from env.sdk, and members are
    // initialised in the order of their declaration.
    charttest::ChartEnv env;
    std::shared_ptr<sim::FakeRoutesDatabaseManager> database = std::make_shared<sim::FakeRoutesDatabaseManager>();
    sim::FakeRoutesManager& engine = env.sdk->fakeRoutesManager();
    std::shared_ptr<Route> route = std::make_shared<Route>(routetest::fullRoute(L"checked"));
    Results results;

    void SetUp() override
    {
        // Set before the route is added, so that the route is written to this database and the
        // tests can read its status there.
        env.app->setRoutesDatabaseManager(database);
        ASSERT_TRUE(env.load(charttest::kMainOnly));
        auto* ukc = env.app->ukcManager();
        // Three different values, so that two of them exchanged on the way to the engine would
        // show.
        ukc->setSafetyDepth(7.5);
        ukc->setSafetyContour(10.0);
        ukc->setSafetyHeight(21.0);
        route->checkStatus = 0;
        ASSERT_TRUE(env.app->GetRoutes()->addRoute(route));
    }
};

TEST_F(CheckTest, TheEngineIsGivenTheRouteAndTheSafetyValues)
{
    // Scripted once for both rounds of the loop. The contents do not matter here, only the
    // arguments that the engine records.
    engine.scriptCheck(true, {WaypointCheckResult(), WaypointCheckResult(), WaypointCheckResult()});
    for (bool buoys : {false, true}) {
        SCOPED_TRACE(buoys);
        route->checkSettings.isBouy = buoys;
        ASSERT_TRUE(Routes::checkRoute(Routes::checkScene(), route, buoys, results));
        const auto call = engine.checkCalls().back();
        EXPECT_EQ(call.scene, "main");
        EXPECT_EQ(call.route.uid, L"checked");
        // Without buoys their class is named as excluded; with buoys the list is empty and the
        // flag is set as well.
        EXPECT_EQ(call.excludedClasses, buoys ? std::vector<int>{} : std::vector<int>{18});
        EXPECT_EQ(call.flag, buoys);
        EXPECT_EQ(call.filters, route->checkSettings.checkSettings);
        EXPECT_EQ(call.safetyDepth, 7.5);
        EXPECT_EQ(call.safetyContour, 10.0);
        EXPECT_EQ(call.safetyHeight, 21.0);
        // The route gives its minimum distance in metres and the engine takes it in NM: 370 m is
        // about 0.1998 NM.
        EXPECT_DOUBLE_EQ(call.minDistanceNm, 370.0 / 1852.0);
    }
}

TEST_F(CheckTest, ResultsAreGradedAndTheStatusStored)
{
    // Limits 0.1 / 0.15+ NM are within the 370 m minimum distance; the hazards decide.
    engine.scriptCheck(true, {withHazards({hazard(2)}), withHazards({hazard(3)}), withHazards({hazard(1)})});
    ASSERT_TRUE(Routes::checkRoute(Routes::checkScene(), route, false, results));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]->status, 3);
    EXPECT_EQ(results[1]->status, 1);
    EXPECT_EQ(results[2]->status, 4);
    // The alarm is on the last result, which does not count for the route, so the worst of 3 and 1
    // is taken.
    EXPECT_EQ(route->checkStatus, 3);
    Route read;
    ASSERT_TRUE(database->database()->readRoute(L"checked", read));
    EXPECT_EQ(read.checkStatus, 3);

    // Fewer results than waypoints: only the common ones are graded.
    engine.scriptCheck(true, {withHazards({hazard(1)})});
    ASSERT_TRUE(Routes::checkRoute(Routes::checkScene(), route, false, results));
    EXPECT_EQ(results.front()->status, 4);
    // The single result is graded 4, but it is also the last one, so the route itself comes out as
    // 1.
    EXPECT_EQ(route->checkStatus, 1);
}

TEST_F(CheckTest, AFailedCheckChangesNothing)
{
    // The first call brings the route to 1 and the second to 4, so the 4 expected below is known
    // to come from the second. It passes the alarm twice because the last result does not count.
    ASSERT_TRUE(env.app->GetRoutes()->setRouteStatus("checked", {std::make_shared<WaypointCheckResult>()}));
    auto alarm = std::make_shared<WaypointCheckResult>();
    alarm->status = 4;
    ASSERT_TRUE(env.app->GetRoutes()->setRouteStatus("checked", {alarm, alarm}));
    // The engine reports failure but still supplies a result. The caller receives that result
    // ungraded, and the route keeps the status of its previous check.
    engine.scriptCheck(false, {withHazards({hazard(2)})});
    EXPECT_FALSE(Routes::checkRoute(Routes::checkScene(), route, false, results));
    EXPECT_EQ(route->checkStatus, 4);
    EXPECT_EQ(results.front()->status, 0) << "nothing graded";
}

TEST_F(CheckTest, ARouteAcrossLandGetsTheAlarmAtItsLegThere)
{
    // From the fairway of the demonstration charts north over Norrholm and back south.
    Route crossing;
    // Keeps the uid of the listed route, by which the status is stored after the check. The
    // assignment below fills the object that the list already shares instead of replacing it.
    crossing.uid = L"checked";
    for (const auto& p : {std::pair<double, double>{54.497, 2.96}, {54.497, 2.99}, {54.560, 2.99}, {54.560, 3.02}}) {
        Waypoint wp;
        wp.position = QGeoCoordinate(p.first, p.second);
        wp.legGeometry = 0;
        crossing.waypoints.push_back(wp);
    }
    crossing.checkSettings.minDist = 50;
    *route = crossing;
    // No script is set here, so the hazards come from the engine's own look at the charts. The
    // second leg runs due north along 2.99 from 54.497 to 54.560, about 3.8 NM, and is the one
    // that meets the land.
    ASSERT_TRUE(Routes::checkRoute(Routes::checkScene(), route, false, results));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_LT(results[0]->status, 4) << "the fairway";
    EXPECT_EQ(results[1]->status, 4) << "across the coast";
    EXPECT_EQ(route->checkStatus, 4);
}

// The shipped demonstration route keeps clear of every hazard of the shipped charts.
TEST_F(CheckTest, TheDemoRouteIsClearOfTheShippedCharts)
{
    Routes* store = env.app->GetRoutes();
    // The import returns only success or failure, so the uid of the new route is taken from the
    // routeAdded signal. The spy has to exist before the import to catch it.
    QSignalSpy added(store, &Routes::routeAdded);
    ASSERT_TRUE(store->importRoute(testsupport::sourceDir() + "/data/routes/Skarvel_Sound_East.rtz", false, {}))
        << database->lastError().toStdString();
    std::shared_ptr<Route> demo;
    ASSERT_TRUE(store->getRoute(added.back().at(0).toString(), demo));
    ASSERT_TRUE(Routes::checkRoute(Routes::checkScene(), demo, false, results));
    ASSERT_EQ(results.size(), 12u);
    // Goes over the last result too, which the route's own status would not show.
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i]->status, 1) << i;
        EXPECT_TRUE(results[i]->hazards.empty()) << i;
    }
    EXPECT_EQ(demo->checkStatus, 1);
}

// The shared route files of other systems, imported with the default vessel limits (0.0108 NM):
// no leg is graded for a limit or a minimum distance the file does not give. What is left is
// what the chart engine finds: the two files whose 0.6 NM turn radius does not fit their short
// harbour legs have those legs' geometry graded.
TEST_F(CheckTest, TheSharedRouteFilesAreGradedOnlyForWhatTheySay)
{
    REQUIRE_SHARED_DATA("rtz/valid");
    Routes* store = env.app->GetRoutes();
    QSignalSpy added(store, &Routes::routeAdded);
    const QDir shared(testsupport::sharedDataDir() + "/rtz/valid");
    const QStringList files = shared.entryList({"*.rtz"}, QDir::Files, QDir::Name);
    // An empty directory would let the loop below pass without checking anything.
    ASSERT_FALSE(files.isEmpty());
    const QStringList tooTightTurns = {"DefaultWaypoint.rtz", "RevisionAttribute.rtz"};
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(store->importRoute(shared.filePath(file), false, {})) << database->lastError().toStdString();
        std::shared_ptr<Route> imported;
        // The spy collects a signal for each import, so the newest entry belongs to the file just
        // read.
        ASSERT_TRUE(store->getRoute(added.back().at(0).toString(), imported));
        ASSERT_TRUE(Routes::checkRoute(Routes::checkScene(), imported, false, results));
        ASSERT_EQ(results.size(), imported->waypoints.size());
        for (size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(results[i]->xtdExceedsMinDistance);
            EXPECT_FALSE(results[i]->xtdLimitMissing);
            EXPECT_TRUE(results[i]->hazards.empty());
            // With the limits, hazards and missing-limit flag ruled out above, the geometry is the
            // only finding that may raise a leg's status.
            EXPECT_EQ(results[i]->status, results[i]->incorrectGeometry ? RCS_XtdOrGeometry : RCS_Clear);
        }
        EXPECT_EQ(imported->checkStatus, tooTightTurns.contains(file) ? RCS_XtdOrGeometry : RCS_Clear);
    }
}

// Nothing to check is a success and not an error: the call returns true and the route gets status
// 1, not the 0 it started with.
TEST_F(CheckTest, ARouteWithoutWaypointsChecks)
{
    route->waypoints.clear();
    EXPECT_TRUE(Routes::checkRoute(Routes::checkScene(), route, false, results));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(route->checkStatus, 1);
}

// Each block has an environment of its own that lacks one neighbour, and expects the check to
// return false and log which one it was. The scopes end one environment before the next is built.
TEST(RouteCheckNeighbours, TheFirstMissingOneEndsTheCheck)
{
    auto route = std::make_shared<Route>(routetest::fullRoute());
    Results results;
    {
        components_test::HostEnv env;
        EXPECT_FALSE(Routes::checkRoute(Routes::checkScene(), route, false, results));
        EXPECT_TRUE(env.logged("ukc manager is nullptr"));
    }
    {
        charttest::ChartEnv env;
        // The window does have a scene, but under another name, so finding just any scene is not
        // enough.
        ASSERT_TRUE(env.load(R"(
import QtQuick 2.15
import TolvekWindow 1.0
import SDKQMLGL 1.0
TolvekWindow { width: 300; height: 200; SceneFBO { objectName: "overview"; width: 200; height: 200 } }
)"));
        EXPECT_FALSE(Routes::checkRoute(Routes::checkScene(), route, false, results));
        EXPECT_TRUE(env.logged("main scene is nullptr", 4));
    }
    {
        charttest::ChartEnv env(false);
        ASSERT_TRUE(env.load(charttest::kMainOnly));
        EXPECT_FALSE(Routes::checkRoute(Routes::checkScene(), route, false, results));
        EXPECT_TRUE(env.logged("sdk manager is nullptr", 4));
    }
    {
        charttest::ChartEnv env;
        ASSERT_TRUE(env.load(charttest::kMainOnly));
        env.sdk->setRoutesManagerPresent(false);
        EXPECT_FALSE(Routes::checkRoute(Routes::checkScene(), route, false, results));
        EXPECT_TRUE(env.logged("routes manager is nullptr", 4));
    }
    // The same vector went through the failed checks above, and none of them put anything into it.
    EXPECT_TRUE(results.empty());
}

TEST(ManoeuvringZone, WidthFromSpeedHullDriftAndAccuracy)
{
    testsupport::HostEnv env;
    env.initializeCore();
    env.app->GetOwnShip()->initialize();
    auto ship = env.sdk->fakeOwnShipManager().ownShip(0).lock();
    ASSERT_TRUE(ship);
    // The hull is given by distances from one reference point: 60 and 40 make a length of 100 m, 8
    // and 12 a breadth of 20 m.
    for (const auto& [code, value] : {std::pair<int, double>{VAC_CcrpBow, 60.0},
                                      {VAC_CcrpStern, 40.0},
                                      {VAC_CcrpPort, 8.0},
                                      {VAC_CcrpStarboard, 12.0}})
        ship->setAttribute(code, value);
    auto* vessel = env.app->GetSettings()->vesselSettings();
    // Without drift the width is the breadth of 20, the accuracy of 5 and a speed part of
    // 15.43332, which is 3 × 10 × 0.514444. At 90° the length of 100 takes the place of the
    // breadth, giving 120.43332, and the sign of the angle makes no difference.
    for (const auto& [drift, expected] :
         {std::pair<double, double>{0.0, 40.43332}, {90.0, 120.43332}, {-90.0, 120.43332}}) {
        SCOPED_TRACE(drift);
        vessel->setSetting(korvel::ecs::settings::VesselSettings::MAX_DRIFT_ANGLE, drift);
        double width = 0.0;
        ASSERT_TRUE(Routes::getManeurZoneWidth(0.0, 5, 10.0, width));
        EXPECT_NEAR(width, expected, 1e-9);
    }
    // The accuracy is squared as an integer, the error as it is.
    double width = 0.0;
    // The drift angle is still the -90 of the last round, so the hull counts with 100. The speed
    // of 0 adds nothing, and the error 4 and accuracy 3 combine to the root of 16 + 9, which is 5.
    ASSERT_TRUE(Routes::getManeurZoneWidth(4.0, 3, 0.0, width));
    EXPECT_NEAR(width, 100.0 + 5.0, 1e-9);

    env.app->setSdkManager({});
    // A width that no calculation gives, to show that a failed call leaves the caller's variable
    // alone.
    width = -1.0;
    EXPECT_FALSE(Routes::getManeurZoneWidth(0.0, 5, 10.0, width));
    EXPECT_TRUE(env.logged("sdk is nullptr"));
    EXPECT_EQ(width, -1.0) << "written only on success";
}

TEST(HazardTexts, EveryClassHasItsTextAndOthersAreNotKnown)
{
    components_test::HostEnv env(false);
    const std::pair<int, const char*> texts[] = {
        {100, "Navigational hazards"},
        {200, "Areas for which special conditions exist"},
        {201, "Anchorage area"},
        {202, "Caution area"},
        {203, "Military practice area"},
        {204, "Marine farm/aquaculture"},
        {205, "Seaplane landing area"},
        {206, "Inshore traffic zone"},
        {207, "Offshore production area"},
        {208, "Restricted area"},
        {209, "Areas to be avoided"},
        {210, "PSSA (Particularly Sensitive Sea Area)"},
        {211, "Submarine transit lane"},
        {212, "Traffic separation zone"},
        {300, "Safety contour"},
        {400, "User defined areas to be avoided"},
        {401, "Anchorage area, cargo transhipment area, fishery zone"},
        {402, "Dumping ground, pipeline area, cable area, restricted area"},
        {403, "Ferry route, Deep water route centerline"},
        {404, "Deep contour, continental shelf, exclusive economic zone"},
    };
    for (const auto& [number, text] : texts)
        EXPECT_EQ(Routes::getTrStringFromHazard(static_cast<GroundCheckFilters>(number)), text) << number;
    // 150 lies between two numbers of the table and belongs to no class. Such a number gives a
    // placeholder text and a log line that names it.
    EXPECT_EQ(Routes::getTrStringFromHazard(static_cast<GroundCheckFilters>(150)), "N/D");
    EXPECT_TRUE(env.logged("bad filter name: 150"));
}

}  // namespace
