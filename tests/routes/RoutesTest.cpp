// The route store over the SQLite routes database stand-in.
#include <gtest/gtest.h>

#include <functional>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include "common/ComponentFixture.h"
#include "common/RouteFixture.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "routes/Routes.h"
#include "shell/MessagesModel.h"
#include "routes/VoyageProcessor.h"
#include "safety/UKCManager.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::Routes;
using korvel::ecs::settings::VesselSettings;
using routetest::waitUntil;

// Each call builds a separate full route, so two calls with one uid give equal but distinct
// objects; tests compare pointers to tell them apart.
std::shared_ptr<Route> route(const std::wstring& uid, const std::wstring& name = L"r")
{
    auto made = std::make_shared<Route>(routetest::fullRoute(uid));
    made->name = name;
    return made;
}

// Reads the uids in list order with duplicates kept, so one comparison checks content, order and
// count.
std::vector<std::wstring> listed(Routes& routes)
{
    std::vector<std::wstring> uids;
    for (const auto& r : *routes.getRoutes())
        uids.push_back(r->uid);
    return uids;
}

int callsOf(const sim::FakeRoutesDatabase& db, const std::string& operation)
{
    const auto calls = db.calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), operation));
}

struct RoutesTest : ::testing::Test
{
    // Declaration order matters: db is taken from env, and the spies attach to routes, so each
    // must be constructed after what it uses. Destruction runs the other way round, which ends the
    // spies and the store before the environment.
    components_test::HostEnv env;
    std::shared_ptr<sim::FakeRoutesDatabase> db = env.routesDb->database();
    Routes routes;
    QSignalSpy added{&routes, &Routes::routeAdded};
    QSignalSpy deleted{&routes, &Routes::routeDeleted};
    QSignalSpy reset{&routes, &Routes::allRoutesCheckStatusReseted};

    // A failed ASSERT in a helper returns from the helper, not from the test that called it.
    // Routes stored this way bypass the store, so they are neither listed nor announced until a
    // load.
    void store(const std::vector<std::shared_ptr<Route>>& stored)
    {
        for (const auto& r : stored)
            ASSERT_TRUE(db->insertRoute(*r));
    }

    // Loads and waits until `count` routes were announced (and a little longer for none).
    void load(int count)
    {
        // The load answers later, and its signals reach the spies while events are processed. With
        // a count of 0 there is no signal to wait for, so the helper waits for the uid query and
        // then gives a wrong announcement 50 ms to appear. Both conditions look at running totals:
        // a second load in one test must pass the total number of announcements expected, not
        // those of that load alone.
        routes.asyncLoadRoutes();
        if (count == 0) {
            EXPECT_TRUE(waitUntil([&] { return callsOf(*db, "listRouteUids") > 0; }));
            QThread::msleep(50);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(waitUntil([&] { return added.count() >= count; }));
    }
};

TEST_F(RoutesTest, LoadListsTheStoredRoutesInOrderOnTheStoresThread)
{
    store({route(L"b"), route(L"a"), route(L"c")});
    std::vector<QThread*> threads;
    // Connected without a receiver object, the lambda runs directly in the thread that emits the
    // signal. The recorded thread is therefore the emitting one, which must be the store's own
    // even though the load is asynchronous.
    QObject::connect(&routes, &Routes::routeAdded, [&] { threads.push_back(QThread::currentThread()); });
    load(3);
    EXPECT_EQ(listed(routes), (std::vector<std::wstring>{L"b", L"a", L"c"}));
    EXPECT_EQ(added.at(0).at(0).toString(), "b");
    EXPECT_EQ(added.at(2).at(0).toString(), "c");
    EXPECT_EQ(threads, std::vector<QThread*>(3, routes.thread()));
    std::shared_ptr<Route> found;
    ASSERT_TRUE(routes.getRoute("a", found));
    EXPECT_SAME_ROUTE(*found, *route(L"a"));
}

TEST_F(RoutesTest, LoadPassesOverAnUnreadableRouteAndLoadsNothingFromAnEmptyDatabase)
{
    load(0);
    EXPECT_EQ(added.count(), 0);
    EXPECT_TRUE(routes.getRoutes()->empty());

    store({route(L"x"), route(L"y")});
    // Fails a single read, and x is listed first, so x is the route passed over and y still loads.
    db->failNext("readRoute");
    load(1);
    // load(1) returns at the first announcement; the extra wait would let a late one for x arrive
    // before the list is compared.
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(listed(routes), std::vector<std::wstring>{L"y"});
}

// A routes database that cannot be read (its file in use by nothing that is a database, a failing
// disk): no route is listed, none can be activated or taken up again, and the officer is told so
// while it lasts; it is read again until it can be.
TEST_F(RoutesTest, ADatabaseThatCannotBeReadIsToldAndReadAgainUntilItIs)
{
    env.initializeCore();
    auto* board = env.app->GetGui()->messagesModel();
    const QString key = QString::fromLatin1(Routes::kNotReadMessageKey);
    store({route(L"a")});
    // Unlike failNext, this failure lasts until it is switched off, so the retries keep failing
    // and the message can be seen to stand across them.
    db->setFailing("listRouteUids", true);
    routes.setRetryIntervalMs(20);
    routes.asyncLoadRoutes();
    ASSERT_TRUE(waitUntil([&] { return board->hasPermanentMessage(key); }));
    EXPECT_TRUE(board->permanentMessage(key).startsWith("The routes database cannot be read"));
    EXPECT_TRUE(routes.getRoutes()->empty());
    // Sampled after the message appeared, so a higher count proves a further attempt and not the
    // one that raised the message.
    const int tries = callsOf(*db, "listRouteUids");
    ASSERT_TRUE(waitUntil([&] { return callsOf(*db, "listRouteUids") > tries; })) << "read again";
    EXPECT_TRUE(board->hasPermanentMessage(key));

    db->setFailing("listRouteUids", false);
    ASSERT_TRUE(waitUntil([&] { return added.count() == 1; }));
    EXPECT_EQ(listed(routes), std::vector<std::wstring>{L"a"});
    // Checked without another wait: the message must be gone by the time the route's announcement
    // has been received.
    EXPECT_FALSE(board->hasPermanentMessage(key));
}

TEST_F(RoutesTest, TwoRoutesOfOneUidBothLoadAndTheFirstIsActedOn)
{
    // Without this the database refuses the second "dup", and store() would stop there.
    db->setAllowDuplicateUids(true);
    store({route(L"dup", L"first"), route(L"other"), route(L"dup", L"second")});
    load(3);
    EXPECT_EQ(listed(routes), (std::vector<std::wstring>{L"dup", L"other", L"dup"}));
    std::shared_ptr<Route> found;
    ASSERT_TRUE(routes.getRoute("dup", found));
    EXPECT_EQ(found->name, L"first");
    // Holding this pointer keeps the first route alive after it leaves the list, so its address
    // cannot be reused and the later comparison of pointers means something.
    const std::shared_ptr<Route> first = found;

    found->name = L"first, saved";
    ASSERT_TRUE(routes.saveRoute("dup"));
    std::vector<std::wstring> names;
    for (const wchar_t* uid : {L"other", L"dup"}) {
        Route read;
        ASSERT_TRUE(db->readRoute(uid, read));
        names.push_back(read.name);
    }
    // Reading "dup" gives the database's first route of that uid. Finding the new name there shows
    // that the save replaced that one and did not append a third behind the second.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"r", L"first, saved"})) << "saved in its place";

    // The database reads a uid's first route: the second listed one was read as the first.
    ASSERT_TRUE(routes.deleteRoute("dup"));
    ASSERT_TRUE(routes.getRoute("dup", found));
    EXPECT_NE(found, first) << "only the first left the list";
    EXPECT_EQ(found->name, L"first");
    EXPECT_EQ(listed(routes), (std::vector<std::wstring>{L"other", L"dup"}));
}

TEST_F(RoutesTest, AddedRoutesAreTheCallersAndEveryAddIsAnnounced)
{
    auto mine = route(L"mine");
    ASSERT_TRUE(routes.addRoute(mine));
    std::shared_ptr<Route> found;
    ASSERT_TRUE(routes.getRoute("mine", found));
    // The list holds the caller's own object, not a copy, so edits through either pointer are what
    // the next saveRoute writes.
    EXPECT_EQ(found, mine);

    EXPECT_FALSE(routes.addRoute(route(L"mine", L"again"))) << "the database refuses the uid";
    // The refused add is announced as well, so a routeAdded signal does not prove that the list
    // grew: two signals, one route.
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(added.at(1).at(0).toString(), "mine");
    EXPECT_EQ(listed(routes), std::vector<std::wstring>{L"mine"});
}

// A save replaces the stored route in one step: whatever fails, the database keeps the route
// stored before, and nothing is lost at the next start.
TEST_F(RoutesTest, ASaveThatFailsKeepsTheStoredRoute)
{
    auto mine = route(L"mine", L"stored");
    ASSERT_TRUE(routes.addRoute(mine));
    // A copy by value, because mine is the listed object itself and the edits below change the
    // list at once.
    const Route stored = *mine;
    mine->name = L"edited";
    mine->etd += 3600;
    struct Case
    {
        const char* what;
        std::function<void()> fail;
    };
    // The failures strike before the replacement starts, after its first statement and after 24
    // statements, so that a partly written route would show in the read that follows.
    const Case cases[] = {
        {"refused", [&] { db->failNext("replaceRoute"); }},
        {"after its first statement", [&] { db->failNextInsertAfterStatements(1); }},
        {"among its waypoints", [&] { db->failNextInsertAfterStatements(24); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fail();
        EXPECT_FALSE(routes.saveRoute("mine"));
        EXPECT_TRUE(env.logged("failed to save route"));
        // Each round compares with the same snapshot. The edits stay in the listed route after a
        // failed save, which is why the last save can store them without repeating them.
        Route read;
        ASSERT_TRUE(db->readRoute(L"mine", read));
        EXPECT_SAME_ROUTE(read, stored);
    }
    // Two failing inserts lost the route when a save erased it first.
    db->failNext("insertRoute", 2);
    ASSERT_TRUE(routes.saveRoute("mine"));
    Route read;
    ASSERT_TRUE(db->readRoute(L"mine", read));
    EXPECT_SAME_ROUTE(read, *mine);
    EXPECT_EQ(callsOf(*db, "eraseRoute"), 0);
}

TEST_F(RoutesTest, SaveAndDeleteOfUnknownRoutes)
{
    EXPECT_FALSE(routes.saveRoute("nobody"));
    EXPECT_TRUE(env.logged("failed to get route"));
    EXPECT_EQ(callsOf(*db, "replaceRoute"), 0) << "the database is untouched";

    EXPECT_FALSE(routes.deleteRoute("nobody"));
    EXPECT_TRUE(env.logged("failed to delete route"));
    EXPECT_EQ(deleted.count(), 0);

    // Stored but not listed: the database deletes it, and that is announced.
    ASSERT_TRUE(db->insertRoute(*route(L"unlisted")));
    ASSERT_TRUE(routes.addRoute(route(L"listed")));
    EXPECT_TRUE(routes.deleteRoute("unlisted"));
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(listed(routes), std::vector<std::wstring>{L"listed"});
}

TEST_F(RoutesTest, DeletingTheActiveVoyagesRouteLeavesTheVoyageRunning)
{
    env.initializeCore();
    auto* voyage = env.app->GetVoyageProcessor();
    ASSERT_TRUE(voyage);
    ASSERT_TRUE(routes.addRoute(route(L"sailed")));
    // Calls the result handler directly to put the processor into the activated state, which the
    // check after the deletion relies on.
    voyage->onVoyageActivated(static_cast<StartVoyageResult>(0));
    ASSERT_TRUE(routes.deleteRoute("sailed"));
    EXPECT_TRUE(voyage->isVoyageActivated());
    EXPECT_TRUE(routes.getRoutes()->empty());
}

TEST_F(RoutesTest, ImportStoresAndListsTheFilesRoute)
{
    QTemporaryDir dir;
    ASSERT_TRUE(env.routesDb->writeTransferFile(*route(L"any", L"Fjord"), dir.path(), false));
    // The transfer file is named after the route, hence Fjord.rtz, while the third argument
    // replaces the name in the stored route. The uid is new too, so an import does not collide
    // with the route the file was written from.
    ASSERT_TRUE(routes.importRoute(dir.filePath("Fjord.rtz"), false, "Fjord copy"));
    ASSERT_EQ(added.count(), 1);
    const QString uid = added.at(0).at(0).toString();
    std::shared_ptr<Route> found;
    ASSERT_TRUE(routes.getRoute(uid, found));
    EXPECT_EQ(found->name, L"Fjord copy");
    EXPECT_NE(found->uid, L"any");

    EXPECT_FALSE(routes.importRoute(dir.filePath("missing.rtz"), false, {}));
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(routes.getRoutes()->size(), 1u);
}

// A file of another system names no minimum distance to hazards: unknown, neither 0 (which
// grades every leg that has a corridor) nor a value the file never gave, it becomes the widest
// corridor of the route's legs, those without limits having taken the vessel's. The last waypoint
// starts no leg and is not filled. A file of this system keeps its own, 0 too. The route is
// stored once, completed.
TEST_F(RoutesTest, AFileWithoutAMinimumDistanceToHazardsTakesItsWidestLeg)
{
    REQUIRE_SHARED_DATA("rtz/valid");
    env.initializeCore();
    VesselSettings* vessel = env.app->GetSettings()->vesselSettings();
    ASSERT_TRUE(vessel);
    // The two sides differ so that swapped limits would be noticed. The larger, 0.1 NM, is 185.2 m
    // and gives the 186 expected below: rounding down to 185 would make the distance smaller than
    // the corridor it comes from.
    vessel->setSetting(VesselSettings::DEVIATION_PORT, 0.05, false);
    vessel->setSetting(VesselSettings::DEVIATION_STBD, 0.1, false);
    QTemporaryDir dir;
    // Writes a file of this system with a chosen distance. The name serves as uid, route name and
    // file name, so the cases do not overwrite each other's files.
    const auto own = [&](const std::wstring& name, int minDist) {
        auto made = route(name, name);
        made->checkSettings.minDist = minDist;
        EXPECT_TRUE(env.routesDb->writeTransferFile(*made, dir.path(), false));
        return dir.filePath(QString::fromStdWString(name) + ".rtz");
    };
    const QString shared = testsupport::sharedDataDir() + "/rtz/valid/";
    const struct
    {
        QString path;
        int minDist;  // m, as stored
        bool vessels;  // the legs take the vessel's limits
    } cases[] = {{shared + "RTZ1.0MandatoryElementsAndAttributes.rtz", 186, true},  // 0.1 NM, rounded up
                 {shared + "12SimpleLegExtension.rtz", 186, true},  // another system's extension
                 {shared + "DefaultWaypoint.rtz", 7408, false},  // 0.2 / 0.1 NM, one leg 4 NM
                 {own(L"OwnZero", 0), 0, false},
                 {own(L"OwnSet", 300), 300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Clears the earlier announcements, so that at(0) below is this case's route.
        added.clear();
        // Both call lists keep growing over the cases; these sizes mark where this import's calls
        // begin.
        const size_t callsBefore = env.routesDb->calls().size();
        const size_t writesBefore = db->calls().size();
        ASSERT_TRUE(routes.importRoute(c.path, false, {})) << env.routesDb->lastError().toStdString();
        ASSERT_EQ(added.count(), 1);
        // The file is read once: the import itself tells whether it names the distance.
        const auto calls = env.routesDb->calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(callsBefore), calls.end()),
                  (std::vector<std::string>{"routesDatabase", "importRouteFile"}));
        // Stored once, as completed: never without its limits.
        const auto writes = db->calls();
        EXPECT_EQ(std::vector<std::string>(writes.begin() + static_cast<std::ptrdiff_t>(writesBefore), writes.end()),
                  std::vector<std::string>{"insertRoute"});
        std::shared_ptr<Route> found;
        ASSERT_TRUE(routes.getRoute(added.at(0).at(0).toString(), found));
        EXPECT_EQ(found->checkSettings.minDist, c.minDist);
        Route stored;
        ASSERT_TRUE(db->readRoute(found->uid, stored));
        EXPECT_EQ(stored.checkSettings.minDist, c.minDist);
        ASSERT_EQ(stored.waypoints.size(), found->waypoints.size());
        const size_t n = found->waypoints.size();
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const Waypoint& wp = found->waypoints[i];
            EXPECT_EQ(stored.waypoints[i].xtdPort, wp.xtdPort);
            // Holds for the last waypoint too, although its limits may be 0: it starts no leg, so
            // it counts as lacking nothing.
            EXPECT_FALSE(Routes::legWithoutXtdLimit(found->waypoints, i));
            if (c.vessels) {
                // With three waypoints, for example, indexes 0 and 1 take 0.05 and 0.1, and index
                // 2 stays at 0 and 0.
                EXPECT_EQ(std::make_pair(wp.xtdPort, wp.xtdStarboard),
                          i + 1 < n ? std::make_pair(0.05, 0.1) : std::make_pair(0.0, 0.0));
            }
            // No leg is graded for a distance the file did not give.
            auto result = std::make_shared<WaypointCheckResult>();
            ASSERT_TRUE(Routes::processWaypointCheck(found->waypoints, i, found->checkSettings.minDist, result));
            // Leaves out the two files of this system: their distances were set by hand and need
            // not fit the route's corridors, so no grade is expected of them.
            if (c.minDist != 0 && c.minDist != 300) {
                EXPECT_EQ(result->status, RCS_Clear);
            }
        }
    }
}

// Without the database every operation ends with the missing step named.
TEST_F(RoutesTest, WithoutTheDatabaseNothingChanges)
{
    struct Case
    {
        const char* missing;
        std::function<void()> drop;
    };
    // The order of the cases matters. The second destroys the manager through which the first
    // drops the database, so the first could not run after it.
    const Case cases[] = {
        {"routesDb is nullptr", [&] { env.routesDb->dropDatabase(); }},
        {"routesDbManager is nullptr", [&] { env.routesDb.reset(); }},
    };
    ASSERT_TRUE(routes.addRoute(route(L"kept")));
    // The fixture's own shared pointer would otherwise keep the database alive after the manager
    // lets go of it.
    db.reset();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        c.drop();
        env.logger->clear();
        EXPECT_FALSE(routes.addRoute(route(L"new")));
        EXPECT_FALSE(routes.saveRoute("kept"));
        EXPECT_FALSE(routes.deleteRoute("kept"));
        EXPECT_FALSE(routes.importRoute("/nowhere.rtz", false, {}));
        EXPECT_FALSE(routes.resetAllRoutesCheckStatus());
        routes.asyncLoadRoutes();
        // Six operations, six log entries: add, save, delete, import, reset and load. The load
        // reports later than the others, so the count is awaited; the logger was cleared above, so
        // entries of the previous case do not add to it.
        EXPECT_TRUE(waitUntil([&] { return env.logger->countContaining(c.missing) == 6; }));
        EXPECT_EQ(listed(routes), std::vector<std::wstring>{L"kept"});
        EXPECT_EQ(added.count(), 1) << "a refused add is announced only when the database answered";
    }
}

TEST_F(RoutesTest, ResetUnchecksTheListOnlyWhenTheDatabaseDid)
{
    auto mine = route(L"mine");
    ASSERT_TRUE(routes.addRoute(mine));
    // Guards the test itself: if the route started unchecked, the comparisons with 0 below would
    // prove nothing.
    ASSERT_NE(mine->checkStatus, 0);
    // The list must keep its statuses when the database refuses, or the two would disagree until
    // the next load.
    db->failNext("resetAllRouteStatuses");
    EXPECT_FALSE(routes.resetAllRoutesCheckStatus());
    EXPECT_NE(mine->checkStatus, 0);
    EXPECT_EQ(reset.count(), 0);

    EXPECT_TRUE(routes.resetAllRoutesCheckStatus());
    EXPECT_EQ(mine->checkStatus, 0);
    EXPECT_EQ(reset.count(), 1);
    Route read;
    ASSERT_TRUE(db->readRoute(L"mine", read));
    EXPECT_EQ(read.checkStatus, 0);
}

// Checks made against other vessel dimensions, drift or safety depth no longer hold.
TEST_F(RoutesTest, WhatVoidsEarlierChecksResetsEveryStatus)
{
    // The core comes first because initialize() looks for the UKC manager and logs an error
    // without one, as the last test shows.
    env.initializeCore();
    routes.initialize();
    EXPECT_FALSE(env.logger->contains("ukc manager is nullptr"));
    VesselSettings* vessel = env.app->GetSettings()->vesselSettings();
    ASSERT_TRUE(vessel);
    struct Case
    {
        VesselSettings::E_VesselSettings key;
        bool resets;
    };
    // The keys marked false matter as much as the others: they pin that changing these settings
    // leaves earlier checks standing.
    const Case cases[] = {
        {VesselSettings::MAX_DRIFT_ANGLE, true},     {VesselSettings::VESSEL_CCRP_A, true},
        {VesselSettings::VESSEL_CCRP_B, true},       {VesselSettings::VESSEL_CCRP_C, true},
        {VesselSettings::VESSEL_CCRP_D, true},       {VesselSettings::VESSEL_HEIGHT_MAX, true},
        {VesselSettings::BARGE_LENGTH, true},        {VesselSettings::BARGE_WIDTH, true},
        {VesselSettings::BARGE_HEIGHT_MAX, true},    {VesselSettings::VESSEL_DRAUGHT_CURRENT, false},
        {VesselSettings::BARGE_IS_EXIST, false},     {VesselSettings::TURN_RADIUS, false},
        {VesselSettings::VESSEL_DRAUGHT_MAX, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const int before = callsOf(*db, "resetAllRouteStatuses");
        const QVariant value = vessel->getSetting(c.key);
        // The new value must differ from the current one to count as a change, so a boolean is
        // flipped and anything else raised by 1.
        vessel->setSetting(c.key, value.type() == QVariant::Bool ? QVariant(!value.toBool())
                                                                 : QVariant(value.toDouble() + 1.0));
        // The difference is read straight after the setting, without waiting, and must be exactly
        // 1: the reset happens within the change and is not repeated.
        EXPECT_EQ(callsOf(*db, "resetAllRouteStatuses") - before, c.resets ? 1 : 0);
    }
    auto* ukc = env.app->ukcManager();
    ASSERT_TRUE(ukc);
    const int before = callsOf(*db, "resetAllRouteStatuses");
    // Added to the current depth, so the value changes whatever the default is.
    ukc->setSafetyDepth(ukc->safetyDepth() + 2.5);
    EXPECT_EQ(callsOf(*db, "resetAllRouteStatuses") - before, 1);
}

TEST_F(RoutesTest, InitializeWithoutUkcManagerStillLoads)
{
    store({route(L"a")});
    // initializeCore() is not called here, so there is no UKC manager. The missing link is logged,
    // and initialize() must still go on to start the load.
    routes.initialize();
    EXPECT_TRUE(env.logged("ukc manager is nullptr"));
    ASSERT_TRUE(waitUntil([&] { return added.count() == 1; }));
}

}  // namespace
