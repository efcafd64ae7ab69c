// The route editor: the edit's life in the store, waypoint and cell edits mirrored to the
// engine, and the calculations.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QThreadPool>

#include <cmath>

#include "FakeChartObjects.h"
#include "Gate.h"
#include "common/KillWhenHeld.h"
#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "gui/GuiBase.h"
#include "planning/EditorFixture.h"
#include "planning/RouteHazardsModel.h"
#include "planning/RoutesEventModel.h"
#include "planning/RoutesListModel.h"
#include "sdk/IRouteEdit.h"
#include "settings/Settings.h"
#include "settings/VesselSettings.h"
#include "shell/MessagesModel.h"
#include "common/TestSupport.h"

// Drives a route editor and checks the places that hold the same edit against one another: the
// route in the model, the copy in the store with its database, and the route the fake engine
// shows. A test opens a route, acts on the model as the table or the chart would, and calls idle()
// where recalculation and saving have to finish before the results are read. Failing database
// calls, failing queries and a gate force the refusals and overlaps that normal use seldom meets.
// One test runs the Save in a child process, stops it at a chosen database statement and looks at
// what a restart finds.
ECS_STARTS_THREADS;

namespace {

using namespace editortest;
using korvel::ecs::gui::RoutesEventModel;
using korvel::ecs::settings::VesselSettings;
using R = RoutesEditModel;

// Builds the address by which movePoint and deletePoint find a chart item. The number is the
// zero-based waypoint index for an event mark too; markId then picks the mark within that
// waypoint. A deletion needs no position, so element(EventMarkKind, 1, {}, id) is enough.
RouteElement element(int kind, unsigned number, QGeoCoordinate position = {}, uint64_t markId = 0)
{
    RouteElement e;
    e.kind = kind;
    e.number = number;
    e.position = position;
    e.eventMarkId = markId;
    return e;
}

// The chart shows what the table holds: positions, the mirrored attributes and the marks.
std::string engineDifference(const Route& editor, const Route& engine)
{
    // The counts must agree before the loop, which indexes both lists with the editor's size.
    if (editor.waypoints.size() != engine.waypoints.size())
        return "waypoint count";
    for (size_t i = 0; i < editor.waypoints.size(); ++i) {
        const Waypoint& a = editor.waypoints[i];
        const Waypoint& b = engine.waypoints[i];
        const std::string at = "waypoint " + std::to_string(i) + ": ";
        if (a.position != b.position)
            return at + "position";
        // Names, stay times and the stream-up flag are not compared, so an empty result says
        // nothing about them. Extend this list when another attribute has to reach the engine.
        if (a.turnRadius != b.turnRadius || a.legGeometry != b.legGeometry || a.xtdStarboard != b.xtdStarboard ||
            a.xtdPort != b.xtdPort || a.plannedSpeed != b.plannedSpeed)
            return at + "attributes";
        if (a.eventMarks.size() != b.eventMarks.size())
            return at + "mark count";
        for (size_t m = 0; m < a.eventMarks.size(); ++m) {
            // Marks are paired by their place in the list, so the same marks in a different order
            // count as a difference.
            if (a.eventMarks[m].id != b.eventMarks[m].id || a.eventMarks[m].position != b.eventMarks[m].position)
                return at + "mark " + std::to_string(m);
        }
    }
    // An empty string means no difference; otherwise the first one found is named, which makes a
    // failed EXPECT_EQ against "" readable.
    return {};
}

// Opens a stored route, then cancels. The edit lives under the source's uid with the prefix
// EditableRoute_, so both are in the store at once, and a cancel has to remove just the copy and
// stop the engine's edit.
TEST_F(EditorTest, AnEditIsACopyBesideItsSource)
{
    auto source = straightRoute(L"R1", 3);
    // A recognisable version: it must still be 4 after the cancel, whereas a save would have made
    // it 5.
    source->version = 4;
    QSignalSpy loaded(model.get(), &R::routeLoaded);
    auto edited = open(source);
    ASSERT_TRUE(edited);
    // Compares pointers: the editor must work on an object of its own, or changes would reach the
    // source before a save.
    EXPECT_NE(edited, source);
    EXPECT_EQ(edited->uid, L"EditableRoute_R1");
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->columnCount(), 12);
    std::shared_ptr<Route> listed;
    EXPECT_TRUE(store->getRoute("EditableRoute_R1", listed));
    ASSERT_TRUE(engine.editedRoute());
    EXPECT_EQ(engine.editedRoute()->waypoints.size(), 3u);

    // A second open while one is open changes nothing.
    model->setEditRoute(straightRoute(L"R2", 2));
    EXPECT_EQ(model->editableRoute(), edited);

    // The cancel has to undo all that opening did: the rows, the copy in the store and the
    // engine's edit go, and the source stays readable from storage.
    QSignalSpy closed(model.get(), &R::cancelEditRouteSignal);
    EXPECT_TRUE(model->btnCancelEditRouteClicked());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(model->isEditing());
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(store->getRoute("EditableRoute_R1", listed));
    Route kept;
    ASSERT_TRUE(storedRoute("R1", kept));
    EXPECT_EQ(kept.version, 4);
    EXPECT_FALSE(engine.editedRoute());
}

// The edit opened here comes from a source at version 4 with three waypoints and has a fourth
// added. After the save, uid R1 holds version 5 with four waypoints and the copy is gone.
TEST_F(EditorTest, SaveReplacesTheSourceWithTheNextVersion)
{
    openEditedSource();
    // Taken before the save and in whole seconds, so a save within the same second still satisfies
    // the comparison with changedTime.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    model->btnSaveEditRouteClicked();
    EXPECT_FALSE(model->isEditing());
    std::shared_ptr<Route> listed;
    EXPECT_FALSE(store->getRoute("EditableRoute_R1", listed));
    ASSERT_TRUE(store->getRoute("R1", listed));
    EXPECT_EQ(listed->version, 5);
    EXPECT_GE(listed->changedTime, before);
    Route saved;
    ASSERT_TRUE(storedRoute("R1", saved));
    EXPECT_EQ(saved.version, 5);
    EXPECT_EQ(saved.waypoints.size(), 4u);
    std::vector<std::wstring> uids;
    // Asks the database itself for its uids: a copy dropped from the store's list but left in a
    // row would show up here.
    ASSERT_TRUE(database->database()->listRouteUids(uids));
    EXPECT_EQ(uids, std::vector<std::wstring>{L"R1"});
}

// One failing replaceRoute must lose nothing: the editor stays open and both the source and the
// copy stay stored, so the user can simply save again.
TEST_F(EditorTest, ARefusedSaveKeepsTheSourceAndTheEdit)
{
    auto source = straightRoute(L"R1", 2);
    open(source);
    // Affects the next call alone, which lets the second save below succeed without a reset.
    database->database()->failNext("replaceRoute");
    model->btnSaveEditRouteClicked();
    EXPECT_TRUE(model->isEditing());
    EXPECT_TRUE(env.logged("failed to save route uid:", 4));
    Route kept;
    EXPECT_TRUE(storedRoute("R1", kept));
    EXPECT_TRUE(storedRoute("EditableRoute_R1", kept));
    // The next attempt goes through.
    model->btnSaveEditRouteClicked();
    EXPECT_FALSE(model->isEditing());
    ASSERT_TRUE(storedRoute("R1", kept));
    // Version 1, not 2: the refused attempt must not leave its own increment behind on the route.
    EXPECT_EQ(kept.version, 1);
}

// The console stops at each statement of a Save, of an edit of a stored route and of a new one.
// The next start finds the route stored all along (a stored one as it was or as saved) beside at
// most the edit's copy. It takes the copy up again as an interrupted edit only while no route
// holds what the copy holds: the copy of an edit the Save stored is dropped.
TEST_F(EditorTest, ASaveKilledAtAnyStatementLeavesTheRouteAndNoStaleEdit)
{
    struct Case
    {
        const char* what;
        // The copy's uid is the prefix followed by the source's uid. A new route has no uid yet,
        // so its copy is stored under the bare prefix.
        std::wstring copyUid;
        std::function<void()> open;  // the edit, with a fourth waypoint
        int versionBefore;  // of the stored route; -1 for a new one
    };
    // The two cases differ in what a restart may find: a stored route must be there at each stop,
    // while a new one may exist solely as its copy until the save has stored it.
    const Case cases[] = {
        {"a stored route", L"EditableRoute_R1", [&] { openEditedSource(); }, 4},
        {"a new route", L"EditableRoute_",
         [&] {
             model->setEditRoute(straightRoute(L"", 3));
             idle();
             model->insertWaypoint(3, QGeoCoordinate(54.6, 3.3));
             idle();
         },
         -1},
    };
    const QString path = database->database()->path();
    // The application's own editor plays the part of the next start. The fixture's model does the
    // saving, so the two must be kept apart.
    RoutesEditModel* nextEditor = korvel::ecs::lookup::guiRoot()->routesEditModel();
    ASSERT_NE(nextEditor, nullptr);
    nextEditor->initialize();
    // The routes the database holds: the edit's copy apart.
    struct Stored
    {
        bool copy = false;
        std::vector<Route> routes;
    };
    // Opens the database file through a connection of its own, so it reports what was written to
    // the file and not what this process still keeps in its store.
    const auto stored = [&](const std::wstring& copyUid) {
        sim::FakeRoutesDatabase reopened(path);
        Stored found;
        std::vector<std::wstring> uids;
        EXPECT_TRUE(reopened.listRouteUids(uids));
        for (const std::wstring& uid : uids) {
            Route route;
            EXPECT_TRUE(reopened.readRoute(uid, route));
            if (uid == copyUid)
                found.copy = true;
            else
                found.routes.push_back(route);
        }
        return found;
    };
    // Before each Save: no route but the one edited, and its edit open in an editor of its own.
    const auto fresh = [&](const Case& c) {
        // The previous round may have handed an interrupted edit to this editor. While it holds
        // one, it would ignore the next copy offered to it.
        if (nextEditor->isEditing())
            nextEditor->btnCancelEditRouteClicked();
        // The save ran in the child, so the parent's model still has its edit open and would
        // ignore a second setEditRoute. A new model starts without one.
        model = std::make_unique<RoutesEditModel>();
        model->initialize();
        std::vector<std::wstring> uids;
        // The uids come from the database and not from the store's list, because the child wrote
        // to the file without the parent's list learning of it.
        ASSERT_TRUE(database->database()->listRouteUids(uids));
        for (const std::wstring& uid : uids)
            ASSERT_TRUE(store->deleteRoute(QString::fromStdWString(uid)));
        store->getRoutes()->clear();
        c.open();
        ASSERT_TRUE(model->isEditing());
        // Nothing else runs while the child is made: it inherits no lock held by another thread.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(testsupport::scaled(10000)));
    };
    // The next start: the store reads the database afresh and the route list hands an edit's copy
    // to the editor.
    const auto nextStart = [&] {
        // Without this the list would still hold the parent's routes from before the save, and the
        // test would not see what loading from the file gives.
        store->getRoutes()->clear();
        auto list = std::make_unique<korvel::ecs::gui::RoutesListModel>();
        list->initialize();
        store->asyncLoadRoutes();
        EXPECT_TRUE(routetest::waitUntil([&] {
            std::vector<std::wstring> uids;
            // Equal counts are not enough, as a different route could make up the number; each uid
            // in the database must also be found in the store.
            if (!database->database()->listRouteUids(uids) || uids.size() != store->getRoutes()->size())
                return false;
            std::shared_ptr<Route> listed;
            return std::all_of(uids.begin(), uids.end(), [&](const std::wstring& uid) {
                return store->getRoute(QString::fromStdWString(uid), listed);
            });
        }));
        // Lets events posted during the load be handled, so that the editor has had its chance to
        // take up a copy before it is examined.
        QCoreApplication::processEvents();
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(testsupport::scaled(10000)));
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int held = 0;
        // The variable held is the zero-based index of the statement at which the child stops. It
        // grows until a save finishes without reaching that index, so the loop adapts by itself
        // when the number of statements in a save changes.
        for (;; ++held) {
            SCOPED_TRACE(held);
            fresh(c);
            // The body runs in the child, so its new database manager and the closed edit of its
            // model never reach the parent. A true result means that the child got as far as
            // hold() and was killed there.
            const bool killed = testsupport::killWhenHeld([&](const std::function<void()>& hold) {
                // The child's own connection to the file; the parent's has no thread here.
                auto own = std::make_shared<sim::FakeRoutesDatabaseManager>(
                    sim::FakeRoutesDatabaseManager::Options{path, sim::FakeRoutesDatabaseManager::defaultSchemaDir()});
                int statement = 0;
                own->database()->setStatementHook([&] {
                    // The counter is raised after the comparison: with held at 2, statements 0 and
                    // 1 pass and statement 2 calls hold().
                    if (statement++ == held)
                        hold();
                });
                env.app->setRoutesDatabaseManager(own);
                model->btnSaveEditRouteClicked();
            });
            if (!killed)
                break;
            // What the next start finds.
            const Stored found = stored(c.copyUid);
            ASSERT_LE(found.routes.size(), 1u);
            // The fourth waypoint tells the edited route from its source, which has three. For a
            // new route, a found route with four waypoints means that the save got through.
            const bool saved = !found.routes.empty() && found.routes[0].waypoints.size() == 4u;
            // A new route has -1 here and skips this block, because finding no route but the copy
            // is a proper outcome for it.
            if (c.versionBefore >= 0) {
                ASSERT_EQ(found.routes.size(), 1u) << "the source's uid is gone";
                const Route& route = found.routes[0];
                EXPECT_EQ(route.uid, L"R1");
                // Old or new, but whole: version 4 goes with three waypoints and version 5 with
                // four. A mixture, such as version 5 with three, would mean that a half-written
                // save became visible.
                EXPECT_TRUE((route.version == c.versionBefore && route.waypoints.size() == 3u) ||
                            (route.version == c.versionBefore + 1 && saved))
                    << route.version;
            }
            // The four waypoints must survive somewhere, either in the saved route or in the copy
            // from which the edit can be resumed.
            EXPECT_TRUE(saved || found.copy) << "the edit is lost";

            // Must come after the checks on the file above, since loading may itself delete a
            // stale copy.
            nextStart();
            // With the route saved, the copy must be neither opened nor left in the file, or a
            // later start would offer the finished edit again. If it was not saved, the copy is
            // all that holds the fourth waypoint and must be opened.
            if (saved) {
                EXPECT_FALSE(nextEditor->isEditing()) << "the saved route's copy is taken up as an interrupted edit";
                EXPECT_FALSE(stored(c.copyUid).copy);
            } else {
                ASSERT_TRUE(nextEditor->isEditing()) << "the interrupted edit is not taken up";
                EXPECT_EQ(nextEditor->editableRoute()->waypoints.size(), 4u);
            }
        }
        // At the end, held equals the number of statements in a save: with two of them, rounds 0
        // and 1 are killed and round 2 runs through. A lower count would mean that the hook was
        // hardly reached and the rounds had tested little.
        EXPECT_GT(held, 1) << "the Save was held at its statements";
        // Held past its last statement, the last child's Save ran through: the saved route alone.
        const Stored found = stored(c.copyUid);
        EXPECT_FALSE(found.copy);
        ASSERT_EQ(found.routes.size(), 1u);
        EXPECT_EQ(found.routes[0].waypoints.size(), 4u);
        // A stored route goes from 4 to 5. For a new one the -1 is raised to 0 first, which gives
        // version 1.
        EXPECT_EQ(found.routes[0].version, std::max(c.versionBefore, 0) + 1);
    }
    // This editor belongs to the application's GuiRoot and not to the test, so it is handed back
    // without an open edit.
    if (nextEditor->isEditing())
        nextEditor->btnCancelEditRouteClicked();
}

// A new route takes its uid from the clock, as the second of the save in decimal. With 1765000000
// already in the store, the route has to become 1765000000_1 instead of replacing the stored one.
TEST_F(EditorTest, ANewRouteIsSavedUnderAFreeUid)
{
    // A route already stored under the second of the save: the new one takes a suffix.
    const qint64 now = 1765000000;
    // A fixed clock makes the clash certain; with the real time the uid could not be known
    // beforehand.
    model->setClock([now] { return QDateTime::fromSecsSinceEpoch(now, Qt::UTC); });
    ASSERT_TRUE(store->addRoute(straightRoute(QString::number(now).toStdWString(), 1)));
    auto fresh = straightRoute(L"", 2);
    model->setEditRoute(fresh);
    idle();
    EXPECT_EQ(model->editableRoute()->uid, L"EditableRoute_");
    model->btnSaveEditRouteClicked();
    EXPECT_FALSE(model->isEditing());
    QStringList uids;
    for (const auto& route : *store->getRoutes())
        uids << QString::fromStdWString(route->uid);
    EXPECT_TRUE(uids.contains(QString::number(now) + "_1")) << uids.join(' ').toStdString();
}

// A route whose uid already has the copy's prefix is an edit left open earlier. The editor must go
// on with that very object: copying it would nest the prefix, and adding it again would clash with
// the stored one.
TEST_F(EditorTest, AnInterruptedEditIsAdoptedWithItsBuilder)
{
    auto copy = straightRoute(L"EditableRoute_R1", 2);
    ASSERT_TRUE(store->addRoute(copy));
    model->setEditRoute(copy);
    idle();
    EXPECT_EQ(model->editableRoute(), copy);
    EXPECT_TRUE(model->builder());
    EXPECT_FALSE(env.logged("failed to add route", 4));
    // Shows that the adopted edit is also running in the engine, since the new waypoint has to
    // arrive there as the third.
    model->insertWaypoint(2, QGeoCoordinate(54.5, 3.5));
    idle();
    EXPECT_EQ(engine.editedRoute()->waypoints.size(), 3u);
}

// A cancel depends on the engine agreeing to stop. When it refuses, the copy must not have been
// deleted yet, or the user would be left with an open edit that has nothing stored behind it.
TEST_F(EditorTest, StopRefusedKeepsTheEditAndItsCopy)
{
    open(straightRoute(L"R1", 2));
    engine.setStopEditFailing(true);
    EXPECT_FALSE(model->btnCancelEditRouteClicked());
    EXPECT_TRUE(env.logged("failed to stop route edit", 4));
    EXPECT_TRUE(model->isEditing());
    Route copy;
    EXPECT_TRUE(storedRoute("EditableRoute_R1", copy));
    engine.setStopEditFailing(false);
}

// Radius, speed and both limits of an inserted waypoint come from the vessel settings and not from
// its neighbours. The four values all differ, so a mix-up, for instance of port and starboard, is
// noticed.
TEST_F(EditorTest, ANewWaypointTakesTheVesselsValues)
{
    VesselSettings* vessel = env.app->GetSettings()->vesselSettings();
    vessel->setSetting(VesselSettings::TURN_RADIUS, 0.2);
    vessel->setSetting(VesselSettings::ECONOMIC_SPEED, 11.0);
    vessel->setSetting(VesselSettings::DEVIATION_STBD, 0.3);
    vessel->setSetting(VesselSettings::DEVIATION_PORT, 0.4);
    auto source = straightRoute(L"R1", 2);
    source->etd = 1700000000;
    source->checkStatus = RCS_Clear;
    auto edited = open(source);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    model->insertWaypoint(1, QGeoCoordinate(54.55, 3.05));
    idle();
    ASSERT_EQ(inserted.count(), 1);
    // The second argument of rowsInserted is the first new row; views rely on it to put the row in
    // the right place.
    EXPECT_EQ(inserted.front().at(1).toInt(), 1);
    const Waypoint& wp = edited->waypoints[1];
    EXPECT_EQ(wp.turnRadius, 0.2);
    EXPECT_EQ(wp.plannedSpeed, 11.0);
    EXPECT_EQ(wp.xtdStarboard, 0.3);
    EXPECT_EQ(wp.xtdPort, 0.4);
    EXPECT_EQ(wp.legGeometry, 1);
    // The numbers follow the positions: the waypoint inserted at 1 takes number 1, and the one
    // that stood there moves on to 2.
    EXPECT_EQ(wp.number, 1u);
    EXPECT_EQ(edited->waypoints[2].number, 2u);
    // The planned departure stays; the check status is stale.
    EXPECT_EQ(edited->etd, 1700000000);
    EXPECT_EQ(edited->checkStatus, RCS_NotChecked);
    EXPECT_EQ(engineDifference(*edited, *engine.editedRoute()), "");

    // With the marks of waypoint 0 open a point is an event mark, not a waypoint.
    model->startEventMarkEdit(0);
    model->insertWaypoint(1, QGeoCoordinate(54.52, 3.02));
    EXPECT_EQ(edited->waypoints.size(), 3u);
    ASSERT_EQ(edited->waypoints[0].eventMarks.size(), 1u);
    EXPECT_EQ(engine.editedRoute()->waypoints[0].eventMarks.size(), 1u);
}

// The chart may send a point when no edit is open. It is logged and dropped, and no row appears.
TEST_F(EditorTest, WithoutAnEditNothingIsInserted)
{
    model->insertWaypoint(0, QGeoCoordinate(54.5, 3.0));
    EXPECT_TRUE(env.logged("route is nullptr", 4));
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(EditorTest, CellsReadTheRoute)
{
    auto source = straightRoute(L"R1", 3);
    source->waypoints[0].name = L"Start";
    source->waypoints[1].turnRadius = 0.5;
    open(source);
    EXPECT_EQ(cell(0, R::NameRole).toString(), "Start");
    EXPECT_EQ(cell(0, R::LatRole).toString(), QString::fromUtf8("54°30.000'N"));
    EXPECT_EQ(cell(0, R::LonRole).toString(), QString::fromUtf8("003°00.000'E"));
    EXPECT_EQ(cell(1, R::TurnRadiusRole).toList(), (QVariantList{0.5, false}));
    // The route runs along 54.5° N in steps of 0.1° of longitude: 6 NM times cos 54.5°, about
    // 0.581, gives 3.48 NM. A leg is shown in the row of the waypoint where it starts.
    EXPECT_NEAR(cell(0, R::LegDistRole).toDouble(), 3.48, 0.01);
    EXPECT_NEAR(cell(0, R::LegBearRole).toDouble(), 90.0, 0.1);
    // No leg starts at the last waypoint, so its distance is 0.
    EXPECT_EQ(cell(2, R::LegDistRole).toDouble(), 0.0);
    // The column counts from 1, while rows and waypoint indexes count from 0.
    EXPECT_EQ(cell(2, R::IndexRole).toInt(), 3);
    EXPECT_EQ(cell(0, R::DangerRole).toInt(), 0);
    // Roles for which the model has no value must give an invalid QVariant and not a zero or an
    // empty text that a view would show.
    for (int role : {258, 259, 260, 261, 262, 272, 274, 275})
        EXPECT_FALSE(cell(0, role).isValid()) << role;
    EXPECT_FALSE(cell(3, R::NameRole).isValid());
    EXPECT_EQ(model->getWpName(1), "WP 2");
    EXPECT_EQ(model->getWpName(-1), "");
    EXPECT_TRUE(env.logged("bad index", 4));
}

// Times are chained from the departure, one entry for each waypoint that can be reached. Without a
// departure there is no entry at all, and a leg at 0 kn ends the chain at the waypoint where it
// starts.
TEST_F(EditorTest, TheScheduleFollowsSpeedsAndStays)
{
    struct Case
    {
        const char* what;
        int64_t etd;
        double speed;
        int waypoints;
        // The number of waypoints that get a time. At 0 kn that is 1, the departure point itself.
        size_t entries;
    };
    // Built in local time because the cells show local time; a UTC value would make the expected
    // texts depend on the machine's time zone.
    const QDateTime eight(QDate(2026, 6, 1), QTime(8, 0), Qt::LocalTime);
    const Case cases[] = {
        {"no departure", 0, 10.0, 3, 0},
        {"departure", eight.toSecsSinceEpoch(), 10.0, 3, 3},
        {"a leg at 0 kn", eight.toSecsSinceEpoch(), 0.0, 3, 1},
        {"one waypoint", eight.toSecsSinceEpoch(), 10.0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto route = straightRoute(QString(c.what).toStdWString(), c.waypoints);
        route->etd = c.etd;
        for (auto& wp : route->waypoints)
            wp.plannedSpeed = c.speed;
        open(route);
        EXPECT_EQ(model->routeWaypointSchedule()->size(), c.entries);
        if (c.entries < 2 && c.waypoints > 1) {
            EXPECT_EQ(cell(1, R::EtaRole).toString(), "--.--.---- --:--");
            EXPECT_EQ(model->getEtaSeconds(1), 0);
        }
        if (c.waypoints == 1) {
            EXPECT_EQ(model->fullDistance(), 0.0);
        }
        // The first waypoint has no arrival and the last no departure, whatever the schedule
        // holds.
        EXPECT_EQ(cell(0, R::EtaRole).toString(), "--.--.---- --:--");
        EXPECT_EQ(cell(c.waypoints - 1, R::EtdRole).toString(), "--.--.---- --:--");
        // Needed for the next round: while an edit is open, opening another route changes nothing.
        model->btnCancelEditRouteClicked();
    }

    // 10 NM at 10 kn from 08:00 with 600 s at the second waypoint: 09:00 and 09:10.
    auto route = straightRoute(L"timed", 3);
    // The extra half metre keeps rounding in the distance from falling just short of 10 NM, where
    // truncation would give 3599 s and 08:59. It adds about 0.1 s, which truncation removes again.
    route->waypoints[1].position = route->waypoints[0].position.atDistanceAndAzimuth(10.0 * 1852.0 + 0.5, 90.0);
    route->waypoints[1].stayTime = 600;
    route->etd = eight.toSecsSinceEpoch();
    open(route);
    const double legNm = route->waypoints[0].position.distanceTo(route->waypoints[1].position) / 1852.0;
    const auto& schedule = *model->routeWaypointSchedule();
    ASSERT_EQ(schedule.size(), 3u);
    // Uses the measured distance and truncates to whole seconds as the schedule does, so the
    // comparison can be exact.
    EXPECT_EQ(schedule[1].eta, eight.toSecsSinceEpoch() + static_cast<int64_t>(std::trunc(legNm / 10.0 * 3600.0)));
    EXPECT_EQ(cell(1, R::EtaRole).toString(), "01.06.2026 09:00");
    EXPECT_EQ(cell(1, R::EtdRole).toString(), "01.06.2026 09:10");
}

TEST_F(EditorTest, CellEditsFollowTheirRules)
{
    auto edited = open(straightRoute(L"R1", 3));
    // Prepares the "same latitude" case below, which enters this very value again.
    model->wpDataNewValue({0}, "latRole", QString::fromUtf8("12°30.000'N"));
    idle();
    struct Case
    {
        const char* what;
        QVariantList rows;
        const char* role;
        QVariant data;
        std::function<bool(const Route&)> holds;
    };
    // The cases run in this order on one and the same edit, so a later one sees what the earlier
    // ones left. Input is clamped, as 95° S becomes -90; read with its hemisphere, as 4°30' W
    // becomes -4.5; or refused, as "12 N", which leaves 54.5. With rows 0 and 7 on three
    // waypoints, row 0 still changes.
    const Case cases[] = {
        {"south beyond the pole",
         {1},
         "latRole",
         QString::fromUtf8("95°00.000'S"),
         [](const Route& r) { return r.waypoints[1].position.latitude() == -90.0; }},
        {"same latitude",
         {0},
         "latRole",
         QString::fromUtf8("12°30.000'N"),
         [](const Route& r) { return r.waypoints[0].position.latitude() == 12.5; }},
        {"unreadable latitude keeps it",
         {2},
         "latRole",
         QString("12 N"),
         [](const Route& r) { return r.waypoints[2].position.latitude() == 54.5; }},
        {"west",
         {2},
         "lonRole",
         QString::fromUtf8("004°30.000'W"),
         [](const Route& r) { return r.waypoints[2].position.longitude() == -4.5; }},
        {"rows beyond the route skipped",
         {0, 7},
         "plannedSpeedRole",
         12.5,
         [](const Route& r) { return r.waypoints[0].plannedSpeed == 12.5 && r.waypoints[1].plannedSpeed == 10.0; }},
        {"a NaN radius refused",
         {1},
         "turnRadiusRole",
         std::nan(""),
         [](const Route& r) { return r.waypoints[1].turnRadius == 0.0; }},
        {"rhumb line", {1}, "legGeometryRole", 0, [](const Route& r) { return r.waypoints[1].legGeometry == 0; }},
        {"an unknown role", {1}, "12", 3, [](const Route& r) { return r.waypoints[1].turnRadius == 0.0; }},
        {"port limit",
         {0, 1},
         "devPortRole",
         0.25,
         [](const Route& r) { return r.waypoints[0].xtdPort == 0.25 && r.waypoints[1].xtdPort == 0.25; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model->wpDataNewValue(c.rows, c.role, c.data);
        idle();
        EXPECT_TRUE(c.holds(*edited));
        // Checked after refused input as well, which must leave the engine and the table equally
        // untouched.
        EXPECT_EQ(engineDifference(*edited, *engine.editedRoute()), "");
    }
}

// Sorts the cell edits by their effect. Name and stream-up cause no replaceRoute, a stay time
// causes one but keeps the check status, and a turn radius also resets the status, because the
// checked track is no longer the one planned.
TEST_F(EditorTest, WhatACellEditWritesToTheStore)
{
    auto source = straightRoute(L"R1", 3);
    source->checkStatus = RCS_Clear;
    auto edited = open(source);
    edited->checkStatus = RCS_Clear;
    // Counts whole-route writes by the name of the call that the fake database records.
    const auto inserts = [this] {
        const auto calls = database->database()->calls();
        return std::count(calls.begin(), calls.end(), "replaceRoute");
    };
    const auto before = inserts();
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    model->wpDataNewValue({1}, "nameRole", "Buoy");
    model->wpDataNewValue({1}, "isStreamUpRole", true);
    EXPECT_EQ(inserts(), before);
    EXPECT_EQ(edited->waypoints[1].name, L"Buoy");
    // The stream-up flag signals its row whole.
    EXPECT_TRUE(std::any_of(changed.begin(), changed.end(),
                            [](const QList<QVariant>& args) { return args.at(2).value<QVector<int>>().isEmpty(); }));
    EXPECT_EQ(edited->checkStatus, RCS_Clear);

    model->wpDataNewValue({1}, "StayTimeRole", 120);
    idle();
    EXPECT_GT(inserts(), before);
    EXPECT_EQ(edited->checkStatus, RCS_Clear);
    model->wpDataNewValue({1}, "turnRadiusRole", 0.3);
    idle();
    EXPECT_EQ(edited->checkStatus, RCS_NotChecked);

    // A change the store refuses is told; the store keeps what it held.
    database->database()->setFailing("replaceRoute", true);
    // The store refuses 0.4, so a message is shown and the stored copy still has 0.3 from the last
    // accepted write.
    model->wpDataNewValue({1}, "turnRadiusRole", 0.4);
    idle();
    database->database()->setFailing("replaceRoute", false);
    EXPECT_TRUE(env.app->GetGui()->messagesModel()->messageTexts().contains("The change could not be saved"));
    Route stored;
    ASSERT_TRUE(storedRoute("EditableRoute_R1", stored));
    EXPECT_EQ(stored.waypoints[1].turnRadius, 0.3);
}

// Choosing a departure for a waypoint in the middle does not store that time; it is turned into a
// stay after the arrival, rounded up to whole minutes. So 270 s become 300, 1 s becomes 60, and a
// time before the arrival gives 0.
TEST_F(EditorTest, AChosenDepartureSetsTheStay)
{
    auto route = straightRoute(L"R1", 3);
    route->etd = 1750000000;
    auto edited = open(route);
    const auto& schedule = *model->routeWaypointSchedule();
    ASSERT_EQ(schedule.size(), 3u);
    // Read once for all three cases: a stay at waypoint 1 moves the later arrivals but not its
    // own.
    const int64_t eta = schedule[1].eta;
    struct Case
    {
        int64_t etd;
        int stay;
    };
    // 10:00:30 → 10:05:00 is 300 s; a second after the ETA a minute; before it never below 0.
    for (const Case& c : {Case{eta + 270, 300}, Case{eta + 1, 60}, Case{eta - 3600, 0}}) {
        model->wpDataNewValue({1}, "EtdRole", QVariant::fromValue<qint64>(c.etd));
        idle();
        EXPECT_EQ(edited->waypoints[1].stayTime, c.stay) << c.etd - eta;
    }
    // Nothing arrives at the first waypoint, so there the chosen time becomes the departure of the
    // route itself.
    model->wpDataNewValue({0}, "EtdRole", QVariant::fromValue<qint64>(1760000000));
    idle();
    EXPECT_EQ(edited->etd, 1760000000);

    // Without a schedule the edit is ignored.
    edited->waypoints[0].plannedSpeed = 0.0;
    model->calculateEditableRoute();
    idle();
    model->wpDataNewValue({1}, "EtdRole", QVariant::fromValue<qint64>(1760009999));
    idle();
    EXPECT_EQ(edited->waypoints[1].stayTime, 0);
}

// A planned speed of 0 ends the chain of times: the waypoints up to it keep theirs.
TEST_F(EditorTest, AZeroSpeedEndsTheScheduleThere)
{
    auto route = straightRoute(L"R1", 3);
    route->etd = 1750000000;
    // The speed of a waypoint applies to the leg that starts there. While waypoint 2 is the last
    // one its 0 does no harm; it counts once a fourth waypoint follows.
    route->waypoints[2].plannedSpeed = 0.0;
    open(route);
    // A waypoint appended after the former last one.
    model->insertWaypoint(3, QGeoCoordinate(54.5, 3.3));
    idle();
    const auto& schedule = *model->routeWaypointSchedule();
    // Entries for waypoints 0, 1 and 2: the third is still reached at the speed of waypoint 1, and
    // only the appended one has no time.
    ASSERT_EQ(schedule.size(), 3u);
    EXPECT_GT(schedule[2].eta, schedule[1].eta);
    const QString none = QStringLiteral("--.--.---- --:--");
    EXPECT_NE(cell(2, RoutesEditModel::EtaRole).toString(), none);
    EXPECT_EQ(cell(3, RoutesEditModel::EtaRole).toString(), none);
}

TEST_F(EditorTest, WaypointsAreDeletedOnceEachFromTheLast)
{
    auto edited = open(straightRoute(L"R1", 5));
    // The second 3 and the 9 beyond the route must be ignored. Going from the highest index down
    // keeps the others valid: had 1 been removed first, index 3 would mean the waypoint at 3.4.
    // What remains is 3.0, 3.2 and 3.4.
    ASSERT_TRUE(model->btnDeleteWpClicked({3, 1, 3, 9}));
    idle();
    ASSERT_EQ(edited->waypoints.size(), 3u);
    EXPECT_EQ(edited->waypoints[1].position.longitude(), 3.2);
    EXPECT_EQ(edited->waypoints[2].position.longitude(), 3.4);
    EXPECT_EQ(engineDifference(*edited, *engine.editedRoute()), "");

    EXPECT_FALSE(model->deletePoint(element(RouteElement::WaypointKind, 7)));
    EXPECT_TRUE(model->deletePoint(element(RouteElement::WaypointKind, 0)));
    idle();
    EXPECT_EQ(edited->waypoints.size(), 2u);

    // While the editor is busy both ways of deleting are refused, since a running calculation
    // works with the route as it was.
    model->startBusy();
    EXPECT_FALSE(model->btnDeleteWpClicked({0}));
    EXPECT_FALSE(model->deletePoint(element(RouteElement::WaypointKind, 0)));
    model->finishBusy();
    EXPECT_EQ(edited->waypoints.size(), 2u);
}

// During a drag the edit and the engine follow each step, but nothing is stored and the check
// status stays. The last step, marked by true, writes the copy and resets the status.
TEST_F(EditorTest, ADragIsSavedWhenItEnds)
{
    auto source = straightRoute(L"R1", 3);
    auto edited = open(source);
    edited->checkStatus = RCS_Clear;
    const QGeoCoordinate there(54.6, 3.1);
    // The result is false although the waypoint moves; true is returned for the step that ends the
    // drag.
    EXPECT_FALSE(model->movePoint(element(RouteElement::WaypointKind, 1, there), false));
    EXPECT_EQ(edited->waypoints[1].position, there);
    EXPECT_EQ(engine.editedRoute()->waypoints[1].position, there);
    Route stored;
    ASSERT_TRUE(storedRoute("EditableRoute_R1", stored));
    EXPECT_EQ(stored.waypoints[1].position.latitude(), 54.5);
    EXPECT_EQ(edited->checkStatus, RCS_Clear);

    // The position equals that of the last step, as it does when the mouse is released. The save
    // must not be skipped because nothing seems to have changed.
    EXPECT_TRUE(model->movePoint(element(RouteElement::WaypointKind, 1, there), true));
    idle();
    ASSERT_TRUE(storedRoute("EditableRoute_R1", stored));
    EXPECT_EQ(stored.waypoints[1].position, there);
    EXPECT_EQ(edited->checkStatus, RCS_NotChecked);
    EXPECT_FALSE(model->movePoint(element(RouteElement::WaypointKind, 9, there), true));
}

// A radius equal to the vessel's own is flagged and a larger one is not, so the limit itself
// belongs to the flagged side. An index beyond the route gives the plain status instead of reading
// past the list.
TEST_F(EditorTest, StatusColoursCompareWithTheLimits)
{
    auto route = straightRoute(L"R1", 2);
    route->waypoints[0].turnRadius = 0.0108;
    route->waypoints[1].turnRadius = 0.02;
    route->waypoints[0].xtdPort = 0.001;
    route->checkSettings.minDist = 0;
    env.app->GetSettings()->vesselSettings()->setSetting(VesselSettings::TURN_RADIUS, 0.0108);
    open(route);
    EXPECT_TRUE(model->getTurnRadiusStatus(0));
    EXPECT_FALSE(model->getTurnRadiusStatus(1));
    EXPECT_FALSE(model->getTurnRadiusStatus(2));
    EXPECT_EQ(model->getXtdStatus(true, 0), 1);
    EXPECT_EQ(model->getXtdStatus(false, 0), 0);
    EXPECT_EQ(model->getXtdStatus(true, 5), 0);
}

// The limits come from the width of a manoeuvring zone, which depends on the position accuracy
// along the leg. The zone found in the chart picks the accuracy; for CATZOC 4 and for a failed
// query the value from the route's check settings is used.
TEST_F(EditorTest, TheXtdFollowsTheLegsZoneOfConfidence)
{
    setHull();
    struct Case
    {
        const char* what;
        int catzoc;  // scripted at the leg's start, -2 for a failing query
        int accuracy;
    };
    const Case cases[] = {{"CATZOC 1", 1, 5},
                          {"CATZOC 2", 2, 20},
                          {"CATZOC 4", 4, 77},
                          {"no CATZOC", -1, 1000},
                          {"failed query", -2, 77}};
    auto& gc = env.sdk->fakeGroundCheckManager();
    auto route = straightRoute(L"R1", 2);
    // Unlike the fixed accuracies 5, 20 and 1000, so a result that came from the settings can be
    // recognised.
    route->checkSettings.catzoc = 77;
    route->checkSettings.skp = 10.0;
    auto edited = open(route);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gc.setCatzocFailing(c.catzoc == -2);
        // Every sample point of the leg answers the scripted value.
        std::vector<QGeoCoordinate> points;
        // Takes the sample points from the model's own function, so the scripted answers lie
        // exactly where the calculation will ask.
        ASSERT_TRUE(R::getLegGeometry(env.sdk.get(), edited->waypoints[0], edited->waypoints[1], points));
        ASSERT_EQ(points.size(), 11u);
        for (const auto& p : points)
            gc.scriptCatzoc(p.latitude(), p.longitude(), c.catzoc);
        model->calculateXTD();
        idle();
        double width = 0.0;
        ASSERT_TRUE(Routes::getManeurZoneWidth(10.0, c.accuracy, 10.0, width));
        // The width is in metres: divided by 1852 it is in nautical miles, and half of it goes to
        // each side.
        EXPECT_DOUBLE_EQ(edited->waypoints[0].xtdPort, width / 1852.0 / 2.0);
        EXPECT_DOUBLE_EQ(edited->waypoints[0].xtdStarboard, width / 1852.0 / 2.0);
        // No leg starts at the last waypoint, so its limits stay at 0.
        EXPECT_EQ(edited->waypoints[1].xtdPort, 0.0);
    }
    EXPECT_EQ(engineDifference(*edited, *engine.editedRoute()), "");

    // Limits already at half the width: no reset.
    edited->checkStatus = RCS_Clear;
    // The query still fails from the last case, so the calculation arrives at the same accuracy of
    // 77 and the same limits. An unchanged result must not discard a finished check.
    model->calculateXTD();
    idle();
    EXPECT_EQ(edited->checkStatus, RCS_Clear);
    gc.setCatzocFailing(false);
}

// The gate stops the background task within its chart query, the route is changed meanwhile, and
// the task is then let go. Its result was worked out for the former speed and must not be written
// into the route.
TEST_F(EditorTest, ResultsOfAnOutdatedTaskAreDropped)
{
    setHull();
    auto edited = open(straightRoute(L"R1", 2));
    auto gate = std::make_shared<sim::Gate>();
    env.sdk->fakeGroundCheckManager().setCatzocGate(gate);
    model->calculateXTD();
    // Waits until the task is really inside the query. Otherwise the edit below might come before
    // the task had started, and nothing would be outdated.
    ASSERT_TRUE(gate->waitHeld());
    EXPECT_TRUE(model->isBusy());
    // The route changes while the task runs: its limits no longer belong to it.
    model->wpDataNewValue({0}, "plannedSpeedRole", 20.0);
    gate->open();
    env.sdk->fakeGroundCheckManager().setCatzocGate(nullptr);
    idle();
    // Still at its initial 0; any other value would have come from the dropped result.
    EXPECT_EQ(edited->waypoints[0].xtdPort, 0.0);
}

// Settings are brought into range when set: 5000 becomes 999, while -3 and NaN become 0. Among the
// hazards, key 100 is known and switched off; "abc" and 0 are ignored.
TEST_F(EditorTest, CheckSettingsAreCheckedAndListed)
{
    auto edited = open(straightRoute(L"R1", 2));
    model->setRouteCheckSettings(5000, -3, std::nan(""), false, {{"100", false}, {"abc", false}, {"0", false}});
    const auto& params = edited->checkSettings;
    EXPECT_EQ(params.catzoc, 999);
    EXPECT_EQ(params.minDist, 0);
    EXPECT_EQ(params.skp, 0.0);
    EXPECT_FALSE(params.checkSettings.value(NAVIGATIONAL_HAZARDS));
    // Still 20 entries with a single one off, so the ignored keys were neither added nor taken for
    // some other hazard.
    EXPECT_EQ(params.checkSettings.size(), 20);
    EXPECT_EQ(std::count(params.checkSettings.begin(), params.checkSettings.end(), false), 1);
    EXPECT_EQ(model->getOffCheckSettings(),
              (QStringList{Routes::getTrStringFromHazard(NAVIGATIONAL_HAZARDS), "Safe Water Buoys"}));
    const QVariantMap map = model->getRouteCheckSettings();
    EXPECT_EQ(map.value("CATZOC").toInt(), 999);
    EXPECT_EQ(map.value("100").toBool(), false);
    EXPECT_EQ(map.value("IS_NEED_BOUY_CHECK").toBool(), false);

    // An empty map switches the hazards on again: each call replaces the former choice and does
    // not add to it. What remains off is the buoy check, which has a parameter of its own.
    model->setRouteCheckSettings(10, 100, 2.5, false, {});
    EXPECT_EQ(model->getOffCheckSettings(), QStringList{"Safe Water Buoys"});
}

// The engine's answer is scripted with one result per waypoint: the first has a hazard and a
// latitude warning, the second is empty. They have to show as alarm and clear in the danger
// column.
TEST_F(EditorTest, ACheckFillsTheDangerColumnAndTheHazards)
{
    auto route = straightRoute(L"R1", 2);
    route->checkSettings.minDist = 400;
    for (Waypoint& wp : route->waypoints)
        wp.xtdPort = wp.xtdStarboard = 0.1;
    auto edited = open(route);
    auto wreck = std::make_shared<sim::FakeChartObject>();
    wreck->classCode = 159;
    wreck->attributes.setValue(56004, 1);
    WaypointCheckResult found;
    found.hazards = {wreck};
    found.beyondLatitudeLimit = true;
    engine.scriptCheck(true, {found, WaypointCheckResult()});
    model->btnCheckRouteClicked();
    idle();
    ASSERT_EQ(model->checkResults().size(), 2u);
    EXPECT_EQ(cell(0, R::DangerRole).toInt(), RCS_Alarm);
    EXPECT_EQ(cell(1, R::DangerRole).toInt(), RCS_Clear);

    // An index beyond the results is ignored and the selection stays at -1.
    model->btnShowDangersClicked(5);
    EXPECT_EQ(model->getHazardsWpIndex(), -1);
    model->btnShowDangersClicked(0);
    EXPECT_EQ(model->getHazardsWpIndex(), 0);
    // Two rows from one hazard object: the latitude limit is listed as a row of its own.
    EXPECT_EQ(model->hazardsModel()->rowCount(), 2);

    // A change of waypoints empties the results.
    model->insertWaypoint(2, QGeoCoordinate(54.5, 3.3));
    idle();
    EXPECT_TRUE(model->checkResults().empty());
    EXPECT_EQ(cell(0, R::DangerRole).toInt(), 0);
}

// The chart shows what the table holds after a series of edits of every kind.
TEST_F(EditorTest, TheEnginesCopyFollowsEveryEdit)
{
    setHull();
    auto edited = open(straightRoute(L"R1", 3));
    auto& events = *model->eventModel();
    model->insertWaypoint(1, QGeoCoordinate(54.55, 3.05));  // from the chart, on a leg
    idle();  // busy with the recalculation, the editor would refuse the next insertion
    model->btnCreateWpClicked();  // at the chart's centre
    idle();
    ASSERT_EQ(edited->waypoints.size(), 5u);
    model->movePoint(element(RouteElement::WaypointKind, 2, QGeoCoordinate(54.45, 3.12)), false);
    model->movePoint(element(RouteElement::WaypointKind, 2, QGeoCoordinate(54.44, 3.13)), true);
    idle();
    model->deletePoint(element(RouteElement::WaypointKind, 0));
    idle();
    // Each step took: the copies below could agree on a step that both refused.
    ASSERT_EQ(edited->waypoints.size(), 4u);
    // The waypoint dragged as index 2 is now index 1, because the first one was deleted.
    EXPECT_EQ(edited->waypoints[1].position, QGeoCoordinate(54.44, 3.13));
    model->wpDataNewValue({0, 1}, "turnRadiusRole", 0.05);
    model->wpDataNewValue({1}, "legGeometryRole", 0);
    model->wpDataNewValue({2}, "latRole", QString::fromUtf8("54°40.000'N"));
    idle();
    model->calculateXTD();
    idle();
    model->startEventMarkEdit(1);
    ASSERT_TRUE(events.createEventPoint(QGeoCoordinate(54.5, 3.15)));
    ASSERT_TRUE(events.createEventPoint(QGeoCoordinate(54.5, 3.16)));
    // The ids are kept because a mark's place in the list shifts when another is deleted, while
    // its id still finds it.
    const uint64_t first = edited->waypoints[1].eventMarks[0].id;
    const uint64_t second = edited->waypoints[1].eventMarks[1].id;
    EXPECT_NE(first, second);
    model->stopEventMarkEdit();
    model->movePoint(element(RouteElement::EventMarkKind, 1, QGeoCoordinate(54.51, 3.17), first), true);
    model->startEventMarkEdit(1);
    events.setRouteEventData(1, "lonRole", QString::fromUtf8("003°12.000'E"));
    model->stopEventMarkEdit();
    EXPECT_TRUE(model->deletePoint(element(RouteElement::EventMarkKind, 1, {}, first)));
    idle();
    ASSERT_EQ(edited->waypoints[1].eventMarks.size(), 1u);
    // Tells whether each step hit the right mark: the first was dragged to 3.17 and deleted, the
    // second was set to 3°12', which is 3.2. Had the wrong one been deleted, 3.17 would be left.
    EXPECT_EQ(edited->waypoints[1].eventMarks[0].position.longitude(), 3.2);
    EXPECT_EQ(engineDifference(*edited, *engine.editedRoute()), "");
}

}  // namespace
