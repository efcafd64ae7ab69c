// Every item model of the GUI root and its sub-models under QAbstractItemModelTester, while it
// is filled the way its owner fills it.
#include <QThreadPool>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "ActiveVoyage.h"
#include "FakeChartObjects.h"
#include "FakeSDKScene.h"
#include "FakeTargets.h"
#include "common/RouteFixture.h"
#include "common/ViewModelFixture.h"
#include "chartdata/DisplayGroupsTreeModel.h"
#include "chartdata/ObjInfoTableModel.h"
#include "chartdata/ObjInfoTreeModel.h"
#include "chartdata/SencWidgetModel.h"
#include "common/TestSupport.h"
#include "korvel/bam/IAlertsManager.h"
#include "logbook/LogbookModel.h"
#include "network/CommunicationModel.h"
#include "network/AccessPointModel.h"
#include "network/NetworkConnectionsModel.h"
#include "network/NetworkDevicesModel.h"
#include "planning/RouteTransferModel.h"
#include "core/Lookup.h"
#include "planning/EditorFixture.h"
#include "planning/RouteHazardsModel.h"
#include "planning/RoutesEditModel.h"
#include "planning/RoutesEventModel.h"
#include "planning/RoutesListModel.h"
#include "routes/Routes.h"
#include "routes/VoyageProcessor.h"
#include "sdk/IRouteEdit.h"
#include "routes/VoyageWidgetModel.h"
#include "sdk/StartVoyageResult.h"
#include "safety/AlertModel.h"
#include "sensors/DeviceNodesSettings.h"
#include "sensors/ObservationModel.h"
#include "sensors/OwnShip.h"
#include "sensors/SensorsListModel.h"
#include "core/utils/SystemPaths.h"
#include "settings/CommonData.h"
#include "settings/Settings.h"
#include "shell/ShortcutsManager.h"
#include "shell/ShortcutsModel.h"
#include "system/MediaDevicesModel.h"
#include "FakeLogBook.h"
#include "core/App.h"
#include "targets/AisMessagesModel.h"
#include "targets/RadarListModel.h"
#include "targets/RadarRecordModel.h"
#include "targets/TargetsTableModel.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/ManualUpdatesAttributesModel.h"
#include "userobjects/ManualUpdatesDatasetTableModel.h"
#include "userobjects/ManualUpdatesHistoryTreeModel.h"
#include "userobjects/ManualUpdatesObjectEditorModel.h"
#include "userobjects/ManualUpdatesSlavesEditorModel.h"
#include "userobjects/MarkersModel.h"
#include "widgets/NavtexModel.h"

// Puts item models through scripted changes while a QAbstractItemModelTester listens to their
// signals, and fails a run that leaves Qt warnings behind. The table in cases() pairs a factory
// with a script, and the parameterised test at the end takes one entry by index, starts a host
// environment, has the factory make the model under a local owner, attaches the tester and then
// runs the script. The tester reports through Qt warnings, so the comparison with an empty list at
// the end of the test is what turns a broken model contract into a failure. The core must be
// initialised before the factory runs, because factories and scripts reach its stores, managers
// and settings. A script casts the model back to its concrete type, so it must be paired with the
// factory that makes that type.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using namespace viewmodels_test;
using korvel::sensors::SensorType;

// The stand-in's pick at the busy spot of the shipped chart.
ObjectInspectorInfo shippedChartPick(HostEnv& env)
{
    ObjectInspectorInfo info;
    sim::FakeSDKScene scene;
    // The checks here are EXPECT because an ASSERT can't be used in a function that returns a
    // value. After a failure the possibly empty info still goes to the caller, so callers must not
    // take the first feature or cell for granted.
    EXPECT_TRUE(env.sdk->sencManager()->getObjectInspectorInfo(&scene, QGeoCoordinate(54.40, 2.80),
                                                               QGeoCoordinate(54.60, 3.10), info));
    EXPECT_FALSE(info.features.empty());
    EXPECT_FALSE(info.cells.empty());
    return info;
}

// Targets come, are replaced and go between refreshes; then the core's release empties the table.
void exerciseTargetsTable(TargetsTableModel* table, HostEnv& env)
{
    // The table is refreshed by hand after the targets change, so the script decides how much
    // differs between two refreshes: one target more, two fewer, or one more again.
    sim::FakeTargets& targets = env.sdk->fakeTargets();
    for (unsigned long mmsi : {211000001ul, 211000002ul, 211000003ul}) {
        sim::InjectedTarget t;
        t.id = mmsi;
        // The last digit of the number gives both name and longitude: 211000002 % 10 = 2 makes
        // "SHIP 2" at 3.02 degrees east, so the three targets differ in what they show.
        t.name = QString("SHIP %1").arg(mmsi % 10);
        t.position = QGeoCoordinate(54.0, 3.0 + static_cast<double>(mmsi % 10) / 100.0);
        targets.inject(t);
        table->refresh();
    }
    // Two targets go before one refresh, so the table has to drop more than one row in a single
    // pass.
    targets.remove(ITarget::Ais, 211000001);
    targets.remove(ITarget::Ais, 211000002);
    table->refresh();
    // This target has an id but no name or position, which takes the table through a row with
    // default values.
    sim::InjectedTarget late;
    late.id = 211000009;
    targets.inject(late);
    table->refresh();
    // Targets 211000003 and 211000009 have not been removed from the engine at this point, so the
    // refresh after the shutdown meets live targets with a table that has already been released.
    table->shutdown();
    table->refresh();
}

// One row of the test table: how to build a model and how to drive it. The two functions are kept
// apart so that the tester can be attached between them and sees the changes from the first one
// on.
struct Case
{
    // Becomes the suffix of the test's name, so it must be unique in the table and made of letters
    // and digits, as gtest demands of parameter names.
    const char* name;
    // The model may hang under another object that the factory creates, such as an edit model;
    // what matters is that the chain of parents ends at owner, whose destruction then frees it.
    std::function<QAbstractItemModel*(QObject* owner, HostEnv& env)> make;
    // An ASSERT inside a script leaves just that script. The test body still destroys the model
    // and compares the warnings afterwards.
    std::function<void(QAbstractItemModel*, HostEnv& env)> exercise;
};

// For models whose constructor needs nothing but a parent. The parent takes ownership, so nothing
// has to delete the result, and M must derive from QAbstractItemModel for the pointer to convert.
template<class M> std::function<QAbstractItemModel*(QObject*, HostEnv&)> plain()
{
    return [](QObject* owner, HostEnv&) { return new M(owner); };
}

// Waits until the edit has no calculation running, so that the next step starts from a settled
// route. A timeout is recorded as a failure but does not stop the calling script.
void idle(RoutesEditModel& edit)
{
    EXPECT_TRUE(routetest::waitUntil([&] { return !edit.isBusy(); }));
}

// An edit of a stored three-waypoint route with a departure time.
void openEdit(RoutesEditModel& edit)
{
    auto route = editortest::straightRoute(L"tested", 3);
    route->etd = 1750000000;
    // The route goes into the store before it is opened, so this is the edit of a stored route and
    // not of a new one. A failed ASSERT returns from this helper alone, and the caller's script
    // continues.
    ASSERT_TRUE(korvel::ecs::lookup::routes()->addRoute(route));
    edit.setEditRoute(route);
    idle(edit);
    ASSERT_TRUE(edit.isEditing());
}

// Stored, received, repeated, replaced at the limit, pinned, read and removed messages.
void exerciseAisMessages(AisMessagesModel* model, HostEnv& env)
{
    // The static pointer keeps the log book alive after this function returns. The next call, from
    // the plain model's case or the proxy's, replaces it with a fresh one, so messages are not
    // carried from one case into the other.
    static std::shared_ptr<sim::FakeLogBook> logBook;
    logBook = std::make_shared<sim::FakeLogBook>();
    env.app->setLogBook(logBook);
    logBook->seedAisTextMessages(3);
    ASSERT_TRUE(model->initialize());
    korvel::sensors::AisTextMessage text;
    text.messageNumber = 14;
    // Two messages more than the limit are received on top of the three seeded ones, so the limit
    // is passed whatever was stored. The senders repeat in a cycle of seven while the texts stay
    // distinct: messages 0 and 7 both come from 211000100, as "MESSAGE 0" and "MESSAGE 7", and so
    // are not repeats of each other.
    for (int i = 0; i < AisMessagesModel::kLimit + 2; ++i) {
        text.sourceMmsi = 211000100 + uint64_t(i % 7);
        text.text = "MESSAGE " + std::to_string(i);
        model->addNewMessage(text);
    }
    model->addNewMessage(text);  // a repeat
    model->setData(model->index(1, 0), true, AisMessagesModel::PinnedRole);
    model->setData(model->index(2, 0), true, AisMessagesModel::IsReadRole);
    // Removal goes by the message's id and not by its row, so the id is read from the first row
    // just before the call.
    model->removeMessage(model->index(0, 0).data(AisMessagesModel::IdRole).toString());
}

// Rows added from picks, edited by every role, a device chosen, one removed, then all reset.
void exerciseObservations(ObservationModel* model)
{
    model->initialize();
    // Each pass hands over a position with an empty second argument and then chooses entry 0,
    // which is how a row comes from a spot where nothing was picked.
    for (double lat : {54.5, 54.6, 54.7}) {
        model->setObjectInfo(QGeoCoordinate(lat, 3.0), {});
        model->chooseObjectUnderCursor(0);
    }
    // A plain QModelIndex does not follow its row when rows move. It is used for the value edits
    // below, and the removal and the reset come after its last use.
    const QModelIndex first = model->index(0, 0);
    model->setData(first, "Tower", ObservationModel::NameRole);
    model->setData(first, "54°31.000'N", ObservationModel::LatRole);
    model->setData(first, "003°01.000'E", ObservationModel::LonRole);
    model->setData(first, 0, ObservationModel::SensorRole);
    model->setData(first, 45.0, ObservationModel::BearingRole);
    model->setData(first, 2.5, ObservationModel::DistRole);
    // Written through column 3 of the second row, where the other edits use column 0, so a change
    // that arrives through another column is covered too.
    model->setData(model->index(1, 3), qlonglong(4102444800), ObservationModel::TimeRole);
    model->removeLop(1);
    model->reset();
}

// The model as it starts; nothing else drives it here.
void asBuilt(QAbstractItemModel*, HostEnv&) {}

// The factory bindings, a captured combination applied, rows cleared, a short set imported and
// the factory bindings again, with a user directory and a set directory of the test's own.
void exerciseShortcuts(ShortcutsModel* model, HostEnv& env)
{
    QTemporaryDir dir;
    // Declared after the temporary directory, so it is destroyed first: the scoped paths end
    // before the folder they point into is deleted. It must also come before the settings and the
    // manager are used, or these would work in other directories.
    korvel::ecs::ScopedSystemPaths paths(korvel::ecs::SystemPaths::under(dir.path()));
    auto* settings = env.app->GetSettings();
    // The user's directory is made before that user becomes the current one. The name is appended
    // without a separator, so usersDir has to end with one.
    QDir().mkpath(settings->directories().usersDir + "tester");
    settings->commonData()->setCommonData(korvel::ecs::settings::CommonData::CURRENT_USER, "tester");
    auto* manager = new ShortcutsManager(model, "shortcuts.json", std::make_shared<ShortcutHandlersBuilder>());
    model->initialize(manager);
    EXPECT_TRUE(model->resetToDefaults());
    model->capture(3);
    model->onCapture(Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(model->applyCapture());
    EXPECT_TRUE(model->dissable(0));
    // The mouse capture has its own start, input and apply calls. They have to run in that order,
    // as in the keyboard capture above, because the input belongs to the row named at the start.
    model->captureMouse(1);
    model->onMouseCapture(Qt::MiddleButton);
    EXPECT_TRUE(model->applyCaptureMouse());
    // Taken from the current paths, so the file lands in this test's temporary tree. Opening a
    // file does not create folders, so the shortcuts directory must exist by now.
    QFile set(korvel::ecs::SystemPaths::current().shortcutsDir + "/short.kbd");
    ASSERT_TRUE(set.open(QIODevice::WriteOnly));
    set.write(R"({"items": [{"key": 70, "modifiers": 0, "handler_id": 1, "mouse_buttons": 0}]})");
    // Closing flushes the buffered text; without it the import could read an empty or cut file.
    set.close();
    EXPECT_TRUE(model->importShortcuts(set.fileName()));
    // The import replaces the bindings instead of merging them: the file holds one item, so one
    // row is left of the former set.
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_TRUE(model->resetToDefaults());
    // The number of factory bindings. Adding or removing one there means changing this number too.
    EXPECT_EQ(model->rowCount(), 31);
}

// Every role of a row changed, and a change refused.
void exerciseRadarList(QAbstractItemModel* model, HostEnv&)
{
    // Relies on the role values from nameRole to opacityRole being contiguous, so a role added
    // between them is covered without a change here. The remainder spreads the writes over rows 0
    // to 3, for example role 258 goes to row 2, so the model must have at least four rows as
    // built. The name takes a text and the other roles take the number 1.
    for (int role = RadarListModel::nameRole; role <= RadarListModel::opacityRole; ++role)
        EXPECT_TRUE(
            model->setData(model->index(role % 4, 0), role == RadarListModel::nameRole ? QVariant("X") : 1, role));
    EXPECT_FALSE(model->setData(model->index(0, 0), 1, Qt::UserRole));
}

// Recordings listed, selected, recorded into, deleted and listed again.
void exerciseRadarRecords(RadarRecordModel* model, const QString& dir)
{
    // Three recordings and one file of another kind; the rows used below, 0 to 2, match the three
    // recordings.
    for (const char* name : {"a.db", "b.db", "c.db", "notes.txt"}) {
        QFile file(QDir(dir).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    model->refresh();
    model->setSelection(0, true);
    model->setSelection(2, true);
    // Called twice in a row on purpose of coverage: the first call starts from a partial selection
    // of rows 0 and 2, the second from whatever the first one left.
    model->selectAll();
    model->selectAll();
    model->setSelection(1, true);
    model->setRefreshWhenRecording(true);
    // The recording goes into b.db, which already exists and is listed. The tick and the first
    // deletion then run while that file counts as being recorded, and the second deletion runs
    // after the recording has stopped.
    model->recordingStarted(QDir(dir).filePath("b.db").toStdString());
    model->refreshTick();
    model->deleteSelectedRecords();
    model->recordingStopped();
    model->setSelection(0, true);
    model->deleteSelectedRecords();
    model->refresh();
}

// The table is built on first use and then shared, so the index range, the test names and the test
// bodies refer to the same entries. It is read while gtest registers the tests, before a host
// environment exists, so an entry may hold names and functions but must not create a model or
// touch the core until it is called.
const std::vector<Case>& cases()
{
    static const std::vector<Case> all = {
        {"AlertModel", plain<AlertModel>(),
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* model = static_cast<AlertModel*>(m);
             model->initialize();
             const auto key = env.alerts->createKey("", "Depth", 3001);
             env.alerts->raise(key, korvel::bam::Alarm, korvel::bam::CategoryA, L"D", L"Depth", L"Depth");
             // The script delivers the change notice itself, after the alert has been raised, so
             // that the manager already knows the alert when the model rebuilds.
             model->onAlertsChanged({korvel::bam::ReasonRaised, env.alerts->findAlert(key)});
             QCoreApplication::processEvents();  // the rebuild is queued
             ASSERT_EQ(model->rowCount(), 1);
             model->setSortByTime(true);
             env.alerts->terminate(key);
             // This notice carries no alert, so the model can't learn from it which row to drop.
             // The alert has to be terminated in the manager beforehand for the rebuild to come
             // out empty.
             model->onAlertsChanged({korvel::bam::ReasonRemoved, nullptr});
             QCoreApplication::processEvents();
             EXPECT_EQ(model->rowCount(), 0);
         }},
        // Without NetworkManager here; tests/network runs the three on a mocked one.
        {"NetworkDevicesModel", plain<NetworkDevicesModel>(),
         [](QAbstractItemModel* m, HostEnv&) { static_cast<NetworkDevicesModel*>(m)->initialize(); }},
        {"NetworkConnectionsModel", plain<NetworkConnectionsModel>(),
         [](QAbstractItemModel* m, HostEnv&) { static_cast<NetworkConnectionsModel*>(m)->initialize(); }},
        {"AccessPointModel", plain<AccessPointModel>(),
         [](QAbstractItemModel* m, HostEnv&) { static_cast<AccessPointModel*>(m)->initialize(); }},
        // An edit opened, its waypoints inserted, moved, edited and deleted, recalculated, closed.
        {"RoutesEditModel", plain<RoutesEditModel>(),
         [](QAbstractItemModel* m, HostEnv&) {
             auto* edit = static_cast<RoutesEditModel*>(m);
             edit->initialize();
             openEdit(*edit);
             edit->insertWaypoint(1, QGeoCoordinate(54.55, 3.05));
             // The insertion is allowed to settle before the move, so that number 2 below refers
             // to a row of the finished four-waypoint route.
             idle(*edit);
             RouteElement moved;
             moved.kind = RouteElement::WaypointKind;
             moved.number = 2;
             moved.position = QGeoCoordinate(54.4, 3.2);
             // The move and the two value changes follow each other without a wait, so they meet a
             // calculation that may still be running from the change before.
             edit->movePoint(moved, true);
             edit->wpDataNewValue({0, 1}, "plannedSpeedRole", 8.0);
             edit->wpDataNewValue({2}, "isStreamUpRole", true);
             idle(*edit);
             // Three waypoints and the inserted one make four, so rows 0 and 2 exist, and deleting
             // them in one call removes two rows that are not neighbours. Two waypoints remain.
             edit->btnDeleteWpClicked({0, 2});
             idle(*edit);
             edit->btnCancelEditRouteClicked();
         }},
        // Marks placed, moved, typed and deleted on the edit's waypoints.
        {"RoutesEventModel", [](QObject* o, HostEnv&) { return (new RoutesEditModel(o))->eventModel(); },
         [](QAbstractItemModel* m, HostEnv&) {
             auto* events = static_cast<RoutesEventModel*>(m);
             // The event model is created by the edit model and is its child, so the parent gives
             // the script the object that opens the route. The cast depends on that parentage.
             auto* edit = static_cast<RoutesEditModel*>(m->parent());
             edit->initialize();
             openEdit(*edit);
             // The waypoint has to be chosen before marks are created, since createEventPoint gets
             // just a position. The marks end up on waypoint 1, where the script looks one up
             // below.
             edit->startEventMarkEdit(1);
             events->createEventPoint(QGeoCoordinate(54.5, 3.11));
             events->createEventPoint(QGeoCoordinate(54.5, 3.12));
             events->setRouteEventData(0, "descriptionRole", "Pilot");
             // A mark is moved by its id, not by its row. The id is read from the second mark of
             // waypoint 1, so both marks must have been created by now.
             events->setEventPointPosition(edit->editableRoute()->waypoints[1].eventMarks[1].id,
                                           QGeoCoordinate(54.6, 3.1));
             // The script puts no marks on waypoint 0, so going there and back makes the model
             // swap a filled list for an empty one and fill it again.
             edit->startEventMarkEdit(0);
             edit->startEventMarkEdit(1);
             events->btnDeletePointsClicked({0});
             idle(*edit);
             edit->btnCancelEditRouteClicked();
         }},
        {"RoutesHazardsModel", [](QObject* o, HostEnv&) { return (new RoutesEditModel(o))->hazardsModel(); },
         [](QAbstractItemModel* m, HostEnv&) {
             auto* hazards = static_cast<RouteHazardsModel*>(m);
             auto result = std::make_shared<WaypointCheckResult>();
             auto wreck = std::make_shared<sim::FakeChartObject>();
             wreck->classCode = 159;
             result->hazards = {wreck};
             result->incorrectGeometry = true;
             hazards->setWaypointCheckResults(result);
             // The first result holds a hazard and a geometry error, this one neither, so the
             // model goes from filled to empty without an explicit clear.
             hazards->setWaypointCheckResults(std::make_shared<WaypointCheckResult>());
         }},
        {"RoutesListModel", plain<RoutesListModel>(),
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* list = static_cast<RoutesListModel*>(m);
             auto* store = korvel::ecs::lookup::routes();
             auto database = env.routesDb->database();
             // The routes are inserted out of the order of their creation times, so the order of
             // insertion can't pass for a sorted one. The uid is the same number as text, which is
             // how "2" finds its route in the deletion below.
             for (int created : {3, 1, 2}) {
                 Route route;
                 route.uid = std::to_wstring(created);
                 route.createdTime = created;
                 route.etd = 1750000000;
                 for (double lon : {3.0, 3.1, 3.2}) {
                     Waypoint wp;
                     wp.position = QGeoCoordinate(54.5, lon);
                     wp.plannedSpeed = 10.0;
                     route.waypoints.push_back(wp);
                 }
                 ASSERT_TRUE(database->insertRoute(route));
             }
             list->initialize();
             store->asyncLoadRoutes();
             // Loading is asynchronous, so the script must see the three stored routes before it
             // adds to them.
             ASSERT_TRUE(routetest::waitUntil([&] { return list->rowCount() == 3; }));
             auto added = std::make_shared<Route>();
             added->uid = L"0";
             ASSERT_TRUE(store->addRoute(added));
             list->setRouteEtd(1, 1760000000);
             // Waits for the work in the global thread pool, then runs the event loop once so that
             // results queued for this thread arrive before the next changes.
             ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(testsupport::scaled(10000)));
             QCoreApplication::processEvents();
             list->resetAllRoutesCheckStatus();
             ASSERT_TRUE(store->deleteRoute("2"));
             QCoreApplication::processEvents();
             // Three routes loaded, one added and one deleted leave three.
             EXPECT_EQ(list->rowCount(), 3);
         }},
        // The demo cells along a route: a search, a clear and a second search.
        {"RoutesEncsModel", [](QObject* o, HostEnv&) { return (new RoutesListModel(o))->getEncsModel(); },
         [](QAbstractItemModel* m, HostEnv&) {
             auto* encs = static_cast<RoutesEncsModel*>(m);
             auto route = std::make_shared<Route>();
             // The middle waypoint lies inside the area that shippedChartPick inspects, latitude
             // 54.40 to 54.60 and longitude 2.80 to 3.10, so the route crosses charted water.
             for (double lon : {2.7, 3.0, 3.3}) {
                 Waypoint wp;
                 wp.position = QGeoCoordinate(54.5, lon);
                 route->waypoints.push_back(wp);
             }
             encs->setRoute(route);
             // Each search is waited out, because findCharts works in the background and the row
             // count means nothing until the model is no longer busy.
             const auto search = [encs] {
                 encs->findCharts(1735689600);
                 EXPECT_TRUE(routetest::waitUntil([encs] { return !encs->isBusy(); }, 20000));
             };
             search();
             EXPECT_GT(encs->rowCount(), 0);
             encs->showCellBorder(0, true);
             encs->clear();
             // The route is not set again, so this search also shows that clear() drops the found
             // cells and keeps the route.
             search();
             EXPECT_GT(encs->rowCount(), 0);
         }},
        // A voyage activated and answered by the engine, one tracking step, its depths, a unit
        // change and its end.
        {"VoyageWidgetModel", plain<VoyageWidgetModel>(),
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* model = static_cast<VoyageWidgetModel*>(m);
             model->initialize();
             auto* voyage = env.app->GetVoyageProcessor();
             auto route = std::make_shared<Route>();
             for (double lon : {3.0, 3.1, 3.2}) {
                 Waypoint wp;
                 wp.position = QGeoCoordinate(54.0, lon);
                 route->waypoints.push_back(wp);
             }
             ASSERT_TRUE(voyage->activateVoyage(route, 0));
             // The engine's answer is delivered by hand, after activateVoyage has handed over the
             // route the answer refers to.
             voyage->onVoyageActivated(static_cast<StartVoyageResult>(0));
             auto parameters = std::make_shared<sim::FakeVoyageParameters>();
             // Times grow by one minute per waypoint: index 0 gives 0 ms and index 2 gives 2 *
             // 60000 = 120000 ms. Returning true tells the caller that the time is available.
             parameters->waypointTime = [](int index, int64_t& ms) {
                 ms = index * 60000;
                 return true;
             };
             env.sdk->fakeRoutesManager().scriptVoyageParameters(true, parameters);
             // Called by name through the meta-object, so renaming the method still compiles. Qt
             // then logs a warning about an unknown method, and the check at the end of the test
             // catches it.
             QMetaObject::invokeMethod(voyage, "trackVoyage");
             // Keeps the event loop running for a moment so that updates queued by the tracking
             // step reach the model before the unit changes.
             QTest::qWait(100);
             // Changed while the voyage is still active, so the model has to convert rows that are
             // in use.
             env.app->GetSettings()->ecsSettings()->setSetting(korvel::ecs::settings::EcsSettings::UNITS_DEPTH, 1,
                                                               false);
             voyage->onVoyageDeactivated();
         }},
        {"SencTreeModel", [](QObject* o, HostEnv&) { return (new SencWidgetModel(o))->GetSencTreeModel(); },
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* tree = static_cast<SencTreeModel*>(m);
             std::vector<std::shared_ptr<IChartDataSet>> datasets;
             ASSERT_TRUE(env.sdk->sencManager()->getDatasets(datasets));
             ASSERT_FALSE(datasets.empty());
             tree->setDatasets(datasets);
             // This index is used again after the insertion and removal at the top level. That
             // works because the extra node goes in at row 0 and is taken out of row 0 before the
             // index is used, so the dataset is back in its place.
             const QModelIndex dataset = tree->index(0, 0);
             ASSERT_GT(tree->rowCount(dataset), 0);
             // One child is hidden first and then the whole dataset is shown, so the change on the
             // parent meets children in different states.
             tree->setDatasetVisibility(tree->index(0, 0, dataset), false);
             tree->setDatasetVisibility(dataset, true);
             EXPECT_TRUE(tree->insertNode(new TreeNode(datasets.front(), nullptr), QModelIndex(), 0));
             EXPECT_TRUE(tree->removeNode(QModelIndex(), 0));
             EXPECT_TRUE(tree->removeNode(dataset, 0));
             tree->setDatasets({});
             tree->setDatasets(datasets);
         }},
        // Journal records read on the table's worker, one of them with two lines.
        {"JournalModel", [](QObject* o, HostEnv&) { return (new SencWidgetModel(o))->GetJournalTable(); },
         [](QAbstractItemModel* m, HostEnv& env) {
             // Not kept past the test: its task thread must end before the application does.
             auto logBook = std::make_shared<sim::FakeLogBook>();
             env.app->setLogBook(logBook);
             // One row per entry in "results": two in the first record and one in the second make
             // the three rows expected below.
             for (const char* text : {R"({"results":["a","b"]})", R"({"results":["c"]})"}) {
                 LogRecordEncInstall record;
                 record.time = 1'700'000'000'000;
                 record.text = text;
                 uint64_t id = 0;
                 ASSERT_TRUE(logBook->addEncInstall(record, id));
             }
             auto* journal = static_cast<JournalTable*>(m);
             // Created before the refresh, because a signal emitted before the spy exists would be
             // lost and the wait would run into its timeout.
             QSignalSpy loaded(journal, &JournalTable::loadFinished);
             journal->refresh("0", "4000000000");
             ASSERT_TRUE(loaded.wait(testsupport::scaled(20000)));
             EXPECT_EQ(journal->rowCount(), 3);
         }},
        // The history of each cell of the shipped chart, one after the other, then closed.
        {"SencUpdateListModel", [](QObject* o, HostEnv&) { return (new SencWidgetModel(o))->GetSencUpdateListModel(); },
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* list = static_cast<SencUpdateListModel*>(m);
             std::vector<std::shared_ptr<IChartDataSet>> datasets;
             ASSERT_TRUE(env.sdk->sencManager()->getDatasets(datasets));
             for (const auto& dataset : datasets) {
                 std::vector<IChartCellSP> cells;
                 ASSERT_TRUE(dataset->getCells(cells));
                 for (const auto& cell : cells) {
                     list->prepareDatasetUpdateHistory(cell);
                     // A cell may have no update history, and then there is no row 0 to show. The
                     // model is not closed between cells, so each history replaces the one before.
                     if (list->rowCount() > 0)
                         list->showUpdate(0);
                 }
             }
             list->close();
         }},
        {"UpdateRecordsModel",
         [](QObject* o, HostEnv&) {
             return (new SencWidgetModel(o))->GetSencUpdateListModel()->getUpdateRecordsModel();
         },
         [](QAbstractItemModel* m, HostEnv&) {
             auto* records = static_cast<DatasetUpdateRecordsModel*>(m);
             UpdateRecordInfo record;
             record.operation = "MOVE";
             record.objectName = L"Buoy";
             DatasetUpdateInfo first, second;
             first.records = {record};
             second.records = {record, record};
             records->setRecords(nullptr, {first, second});
             // The updates are flattened into one list of records: one from the first and two from
             // the second give three rows.
             EXPECT_EQ(records->rowCount(), 3);
             records->setRecords(nullptr, {});
         }},
        // The object inspector's picks over the shipped chart: one spot with features, opened,
        // highlighted and edited, then none.
        {"ObjInfoTreeModel", plain<ObjInfoTreeModel>(),
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* model = static_cast<ObjInfoTreeModel*>(m);
             // A child of the tree model, so it is freed with it. The tree must get its table
             // before the first pick is set.
             auto* table = new ObjInfoTableModel(model);
             model->initialize(table);
             const ObjectInspectorInfo info = shippedChartPick(env);
             model->setObjectInfo(info);
             // Kept across the insertion and removal below, which change the children of this node
             // and leave the node's own row alone.
             const QModelIndex objects = model->getObjectsNodeIndex();
             EXPECT_EQ(model->rowCount(objects), static_cast<int>(info.features.size()));
             EXPECT_EQ(model->rowCount(model->getMapNodeIndex()), static_cast<int>(info.cells.size()));
             model->extendedInfoClicked(model->index(0, 0, objects));
             model->changeObjectHighlight(model->index(0, 0, model->getMapNodeIndex()));
             EXPECT_TRUE(model->insertNode(new ObjInfoTreeModelNode("extra", "", nullptr), objects, 0));
             EXPECT_TRUE(model->removeNode(objects, 0));
             model->setObjectInfo({});
         }},
        // The table of the features and cells of a pick, as the tree hands them over.
        {"ObjInfoTableModel", plain<ObjInfoTableModel>(),
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* table = static_cast<ObjInfoTableModel*>(m);
             const ObjectInspectorInfo info = shippedChartPick(env);
             // The table receives the address of attributes that live inside info, so info must
             // outlive these calls. The null at the end takes the last address away before info is
             // destroyed.
             for (const auto& feature : info.features)
                 table->setAtt(&feature.attributes);
             if (!info.cells.empty())
                 table->setCell(info.cells.front());
             table->setAtt(nullptr);
         }},
        // Stored markers read at start, one created, measured, deleted, dragged and edited.
        {"MarkersModel",
         [](QObject* o, HostEnv& env) {
             // Markers 1 and 2 must be in the store before the model is constructed, or it would
             // start empty. The marker created by the script is then addressed as 3.
             env.markers->insertMarker({1, QGeoCoordinate(59.9, 10.7), 0, 0, 0});
             env.markers->insertMarker({2, QGeoCoordinate(60.0, 10.8), 0, 0, 0});
             return static_cast<QAbstractItemModel*>(new MarkersModel(o));
         },
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* model = static_cast<MarkersModel*>(m);
             model->createMarker(QGeoCoordinate(60.1, 10.9));
             env.app->GetOwnShip()->initialize();  // binds the engine's own ship
             // The position is set before calculateMarkers so that the markers are measured from a
             // known own ship.
             env.app->GetOwnShip()->SetPosition(59.8, 10.6, 0, 0, 0, 0);
             model->calculateMarkers();
             model->deleteMarker(1);
             model->updateMarkerPosition(3, QGeoCoordinate(60.2, 10.9));
             // Degrees and decimal minutes: 6 minutes are 6 / 60 = 0.1 degree, so the text stands
             // for latitude 60.1.
             model->setMarkerLatitude(0, QString::fromUtf8("60\u00b006.000'N"));
         }},
        {"SensorsSettings", plain<SensorsListModel>(),
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* model = static_cast<SensorsListModel*>(m);
             env.sensorManager->setConfigs({sensor("e1", SensorType::Echo), sensor("g1", SensorType::Position)});
             model->initialize();
             model->switchSensor(1);
             model->setSensorPriority("g1", 4);
             model->getAvailableDevices();
             model->addDevice(0);
             model->deleteSensor(0);
             // The manager's configuration now lacks e1, so reading it again has to bring the
             // model in line with a shorter list that it did not change itself.
             env.sensorManager->setConfigs({sensor("g1", SensorType::Position)});
             model->readSensors();
         }},
        {"RadarListModel", plain<RadarListModel>(), exerciseRadarList},
        {"RadarRecordModel",
         [](QObject* owner, HostEnv&) {
             // Static because the model works in this directory during the script, after the
             // factory has returned. A local one would be deleted with its files on return.
             static QTemporaryDir records;
             return static_cast<QAbstractItemModel*>(new RadarRecordModel(records.path(), owner));
         },
         [](QAbstractItemModel* m, HostEnv&) {
             auto* model = static_cast<RadarRecordModel*>(m);
             exerciseRadarRecords(model, model->recordsDir());
         }},
        // The fixture's trees, each tab shown, a row added and taken away, then cleared.
        {"DisplayGroupsTreeModel", plain<DisplayGroupsTreeModel>(),
         [](QAbstractItemModel* m, HostEnv&) {
             auto* model = static_cast<DisplayGroupsTreeModel*>(m);
             sim::FakeSDKScene scene;
             ASSERT_TRUE(scene.loadDisplayGroupsTrees(testsupport::sourceDir() +
                                                      "/platform/engine/fixtures/display-groups.json"));
             std::vector<DisplayGroupsTree> trees;
             ASSERT_TRUE(scene.getDisplayGroupsTrees(trees));
             model->setDisplayGroupsTrees(trees);
             // Each index is valid because the trees were just handed over in the same order. The
             // insertion and removal that follow act on the last tab shown.
             for (unsigned tab = 0; tab < trees.size(); ++tab)
                 EXPECT_TRUE(model->selectTree(tab));
             EXPECT_TRUE(model->insertNode(new DisplayGroupTreeNode(model, nullptr), QModelIndex(), 0));
             EXPECT_TRUE(model->removeNode(QModelIndex(), 0));
             model->clear();
         }},
        {"TargetsTableModel", plain<TargetsTableModel>(),
         [](QAbstractItemModel* m, HostEnv& env) { exerciseTargetsTable(static_cast<TargetsTableModel*>(m), env); }},
        {"TargetsTableProxyModel",
         [](QObject* o, HostEnv&) {
             auto* table = new TargetsTableModel(o);
             table->initialize(nullptr);
             return static_cast<QAbstractItemModel*>(table->proxyModel());
         },
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* proxy = static_cast<QSortFilterProxyModel*>(m);
             // The script drives the source table while the tester is attached to the proxy, so
             // what is checked here is how the proxy passes on insertions, removals and resets.
             exerciseTargetsTable(static_cast<TargetsTableModel*>(proxy->sourceModel()), env);
         }},
        {"ShortcutsModel", plain<ShortcutsModel>(),
         [](QAbstractItemModel* m, HostEnv& env) { exerciseShortcuts(static_cast<ShortcutsModel*>(m), env); }},
        {"ObservationModel", plain<ObservationModel>(),
         [](QAbstractItemModel* m, HostEnv&) { exerciseObservations(static_cast<ObservationModel*>(m)); }},
        {"RoutesTransferModel", plain<RouteTransferModel>(),
         [](QAbstractItemModel* m, HostEnv&) {
             auto* transfer = static_cast<RouteTransferModel*>(m);
             QTemporaryDir dir;
             QFile file(dir.filePath("route-a.rtz"));
             file.open(QIODevice::WriteOnly);
             file.close();
             korvel::sensors::SensorBinaryDataEvent event;
             event.path = file.fileName().toStdString();
             event.properties[korvel::sensors::MEIProperty::SenderSfi] = std::string("II0001");
             event.properties[korvel::sensors::MEIProperty::MimeType] = std::string("application/xml");
             transfer->addNewReceivedRoute(event);
             // The same event arrives a second time, which covers a route whose file and sender
             // are already known.
             transfer->addNewReceivedRoute(event);
             transfer->removeRoute(0);
             transfer->setIsReceivedPage(false);
             // Run while the received page is switched off, so the timeout check meets the other
             // list; the received routes are then shown again before they are removed.
             transfer->checkForRepliesTimeout();
             transfer->setIsReceivedPage(true);
             transfer->removeAllRoutes();
         }},
        {"DeviceNodeSettingsModel", plain<DeviceNodesSettings>(),
         [](QAbstractItemModel* m, HostEnv&) { static_cast<DeviceNodesSettings*>(m)->initialize(); }},
        {"NavtexModel", plain<NavtexModel>(),
         [](QAbstractItemModel* m, HostEnv& env) {
             korvel::NavtexMessage msg;
             msg.header.number = 7;
             msg.header.code = "AA01";
             env.navtex->addMessage(msg);
             static_cast<NavtexModel*>(m)->refreshHeaders();
             static_cast<NavtexModel*>(m)->removeMessage(0);
         }},
        {"ManualUpdatesDatasetTableModel",
         [](QObject* o, HostEnv&) {
             return static_cast<QAbstractItemModel*>((new ManualUpdates(o))->getManualUpdatesDatasetTableModel());
         },
         asBuilt},
        // The object editor's attribute rows as the editor loads a class, then the officer's
        // additions, edits and removals; the slave editor's as a slave is created and picked.
        {"ManualUpdatesObjectAttributesModel",
         [](QObject* o, HostEnv&) {
             return static_cast<QAbstractItemModel*>(
                 (new ManualUpdates(o))->getManualUpdatesObjectEditorModel()->objectAttributesModel());
         },
         [](QAbstractItemModel* m, HostEnv& env) {
             // The attribute model is a child of the object editor. Loading the template through
             // that parent fills the model the way the page does it.
             auto* editor = static_cast<ManualUpdatesObjectEditorModel*>(m->parent());
             auto* model = static_cast<ManualUpdatesAttributesModel*>(m);
             MU::MasterTemplateObject wreck;
             ASSERT_TRUE(env.sdk->userObjectsManager()->getObjectTemplate(L"Dangers", L"Wreck", wreck));
             editor->loadObjectTemplate("Dangers", "Wreck");
             // The expected count comes from the same template, read directly from the engine, so
             // the check holds when the template's attributes change.
             EXPECT_EQ(model->rowCount(), static_cast<int>(wreck.defaultAttributes.size()));
             model->addNewAttributes(model->availableAttributes());
             model->setNewValue("Object name", 0, "Hulk");
             model->removeAttribute("Category of wreck");
             model->setAttributesInfo({}, {});
         }},
        {"ManualUpdatesSlaveAttributesModel",
         [](QObject* o, HostEnv&) {
             return static_cast<QAbstractItemModel*>((new ManualUpdates(o))
                                                         ->getManualUpdatesObjectEditorModel()
                                                         ->slavesEditorModel()
                                                         ->getSlaveAttributesModel());
         },
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* slaves = static_cast<ManualUpdatesSlavesEditorModel*>(m->parent());
             MU::MasterTemplateObject buoy;
             ASSERT_TRUE(
                 env.sdk->userObjectsManager()->getObjectTemplate(L"Aids to navigation", L"Lateral buoy", buoy));
             slaves->setSlavesInfo(buoy.slaveTemplates, {});
             slaves->createSlaves({"Light"});
             // Creating the slave does not pick it. The attribute model shows a slave's rows after
             // the switch, so the row count is checked below and not before.
             slaves->switchToSlave(0);
             EXPECT_GT(m->rowCount(), 0);
             static_cast<ManualUpdatesAttributesModel*>(m)->addValue("Colour");
             // Deletes the slave that is currently picked, so the attribute rows lose their source
             // while they are on show.
             slaves->deleteSlave(0);
         }},
        // Picked objects with slaves, then another pick, then none; then the engine's history.
        {"ManualUpdatesHistoryModel",
         [](QObject* o, HostEnv&) {
             return static_cast<QAbstractItemModel*>((new ManualUpdates(o))->getManualUpdatesHistoryTreeModel());
         },
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* model = static_cast<ManualUpdatesHistoryTreeModel*>(m);
             auto& store = env.sdk->fakeUserObjectsManager();
             auto cell = std::make_shared<sim::FakeChartCell>();
             cell->name = "ZZ5SKV01";
             MU::MasterObject buoy;
             buoy.name = L"BOYLAT";
             buoy.code = 17;
             buoy.slaves.resize(2);
             buoy.cell = cell;
             MU::MasterObject wreck;
             wreck.name = L"WRECKS";
             wreck.cell = store.userChartCell();
             model->setObjects({buoy, wreck});
             EXPECT_EQ(model->rowCount(), 2);
             EXPECT_EQ(model->rowCount(model->index(1, 0)), 1);
             // The top level groups by cell. The user chart's cell with the wreck is row 0
             // although the buoy was passed first, and the buoy's cell is row 1. That row has one
             // child, the buoy, whose two children are its slaves.
             EXPECT_EQ(model->rowCount(model->index(0, 0, model->index(1, 0))), 2);
             model->setObjects({wreck});
             model->setObjects({});
             MU::MasterObject point;
             point.themeName = L"Mariners Objects";
             point.name = L"Mariner point";
             point.geometry.type = 1;
             point.geometry.points = {QGeoCoordinate(54.5, 12.5)};
             ASSERT_TRUE(store.createUserChartFeature(point));
             // The refresh ends later with a signal, so the spy has to be in place before it
             // starts. The engine's store then holds one created feature, which gives one
             // top-level row.
             QSignalSpy rebuilt(model, &ManualUpdatesHistoryTreeModel::modelReseted);
             model->refresh();
             EXPECT_TRUE(rebuilt.wait(testsupport::scaled(5000)));
             EXPECT_EQ(model->rowCount(), 1);
         }},
        {"AisMessagesModel", plain<AisMessagesModel>(),
         [](QAbstractItemModel* m, HostEnv& env) { exerciseAisMessages(static_cast<AisMessagesModel*>(m), env); }},
        {"AisMessagesProxyModel",
         [](QObject* o, HostEnv&) {
             auto* proxy = new AisMessagesProxyModel(o);
             proxy->initialize(new AisMessagesModel(o));
             return static_cast<QAbstractItemModel*>(proxy);
         },
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* proxy = static_cast<AisMessagesProxyModel*>(m);
             exerciseAisMessages(static_cast<AisMessagesModel*>(proxy->sourceModel()), env);
             // The filters and the sort are set once the source is full, so the proxy has rows to
             // hide and reorder.
             proxy->setShowFilter(2);
             proxy->setFilterName("n/d");
             proxy->setSortColumn(6);
         }},
        // Its file read at start (with the denials through the test program's stand-in sudo),
        // rules added, one allowed and denied, one removed.
        {"CommunicationModel", plain<CommunicationModel>(),
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* model = static_cast<CommunicationModel*>(m);
             const QString dir =
                 QString::fromStdString(env.paths.getApplicationPaths().configRoot) + "/application-ecs";
             QDir().mkpath(dir);
             QFile file(dir + "/connection_permissions.json");
             file.open(QIODevice::WriteOnly);
             file.write(R"({"b": {"Ip": "10.0.0.2", "Port": "22"}, "a": {"Ip": "10.0.0.1", "Port": "23"}})");
             file.close();
             // A rule is switched by a command that runs in the background. Waiting after each
             // switch lets one finish before the opposite one is asked for.
             auto idle = [model] {
                 EXPECT_TRUE(testsupport::waitFor([model] { return !model->ruleSwitching(); }, 10000));
             };
             model->initialize();
             idle();
             // The file holds two rules, so the added one becomes row 2, the row that is switched
             // on and off below.
             model->addRule("c", "10.0.0.3", 24, 1);
             model->switchRule(2, true);
             idle();
             model->switchRule(2, false);
             idle();
             model->removeRule(0);
         }},
        {"MediaDevicesModel", [](QObject* o, HostEnv&) { return new MediaDevicesModel(o); },
         [](QAbstractItemModel* m, HostEnv&) { static_cast<MediaDevicesModel*>(m)->refresh(); }},
        {"NavtexSortFilterProxyModel",
         [](QObject* o, HostEnv&) {
             // Gives null if the returned object is not a sort filter proxy, and the test body
             // stops on a null model.
             return static_cast<QAbstractItemModel*>(
                 qobject_cast<QSortFilterProxyModel*>((new NavtexModel(o))->getSortFilterProxyModel()));
         },
         [](QAbstractItemModel* m, HostEnv& env) {
             auto* navtex = static_cast<NavtexModel*>(static_cast<QSortFilterProxyModel*>(m)->sourceModel());
             for (int number : {1, 2, 3}) {
                 korvel::NavtexMessage msg;
                 msg.header = {number, number == 2 ? "BE0" : "AA0", korvel::Frequency518, 100 * number, true, true};
                 // The number completes the code: 1, 2 and 3 become "AA01", "BE02" and "AA03". The
                 // first letter names the transmitter, so the filter "B" below matches the second
                 // message and "All" lets the others back in.
                 msg.header.code += std::to_string(number);
                 env.navtex->addMessage(msg);
             }
             navtex->refreshHeaders();
             navtex->sortColumn(0, "SubjectRole", Qt::AscendingOrder);
             auto* proxy = qobject_cast<NavtexSortFilterProxyModel*>(m);
             proxy->setTransmitter("B");
             proxy->setTransmitter("All");
             navtex->removeMessage(0);
             navtex->deleteAll();
         }},
    };
    return all;
}

// The parameter is a position in cases() and not the entry itself, so the name generator and the
// test body look up the same entry.
class ModelTesterTest : public ::testing::TestWithParam<size_t>
{
};

TEST_P(ModelTesterTest, StaysConsistentWhileFilled)
{
    const Case& c = cases().at(GetParam());
    HostEnv env;
    env.initializeCore();
    // The result is dropped: this takes away warnings from the core's start, so that the final
    // check concerns the model.
    testsupport::takeQtWarnings();
    {
        // The inner scope destroys the tester first and then the owner with the model, while the
        // environment is still alive. Warnings logged during that teardown are therefore part of
        // the final check.
        QObject owner;
        QAbstractItemModel* model = c.make(&owner, env);
        ASSERT_NE(model, nullptr) << c.name;
        // Attached before the script so that it sees each change as it is signalled. In Warning
        // mode it logs a violation and carries on, where a fatal mode would end the whole test
        // program.
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
        c.exercise(model, env);
    }
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList()) << c.name;
}

// The end of the range is exclusive, so N entries give the indices 0 to N - 1, and a new entry in
// cases() becomes a test without a change here.
INSTANTIATE_TEST_SUITE_P(AllModels, ModelTesterTest, ::testing::Range<size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(cases().at(info.param).name);
                         });

}  // namespace
