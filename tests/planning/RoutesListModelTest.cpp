// The route list over the real store, routes database stand-in, route editor, voyage processor
// and engine stand-in: rows, their summaries and the actions of the list page.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QThreadPool>

#include <chrono>
#include <future>
#include <iterator>
#include <thread>

#include "common/TestSupport.h"
#include "core/GuiRoot.h"
#include "core/Lookup.h"
#include "core/utils/EcsUtils.h"
#include "planning/EditorFixture.h"
#include "planning/RoutesListModel.h"
#include "routes/VoyageProcessor.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "common/TestSupport.h"

// Fills the real route store, calls the list's page actions and compares rows, signals, log lines
// and stored routes with what should follow. Changes in the store reach the list as signals, while
// distance and arrival come from pool tasks; tests therefore wait for a row count, then drain the
// pool and the event queue before they read those values. Editing goes through the application's
// editor, and the list's page mode follows its start and end. Faults switched on in the routes
// database or the engine show that a refused action leaves the row as it was.
ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::RoutesListModel;
using korvel::ecs::settings::EcsSettings;
using routetest::waitUntil;
using ListRoles = RoutesListModel::Roles;

// Expected in place of a departure or arrival that is not known.
const QString kListNoTime = QStringLiteral("--.--.---- --:--");

double equatorLegNm(const Route& route, int i)
{
    return route.waypoints[i].position.distanceTo(route.waypoints[i + 1].position) / 1852.0;
}

// Waypoints along the equator, 0.1° apart; each leg's planned speed is its length in NM, so
// that every leg takes one hour. Cross-track limits of 0.1 NM, within the minimum distance.
std::shared_ptr<Route> equatorRoute(const std::wstring& uid, int64_t created, int count)
{
    auto route = std::make_shared<Route>();
    route->uid = uid;
    route->name = uid;
    route->createdTime = created;
    route->checkSettings.minDist = 400;
    for (int i = 0; i < count; ++i) {
        Waypoint wp;
        wp.position = QGeoCoordinate(0.0, 0.1 * i);
        wp.xtdPort = wp.xtdStarboard = 0.1;
        route->waypoints.push_back(wp);
    }
    // A second loop, because a leg's length needs both its ends. The last waypoint starts no leg
    // and keeps its default speed. A leg of 0.1° is about 6 NM, so its speed comes to about 6 NM
    // an hour.
    for (int i = 0; i + 1 < count; ++i)
        route->waypoints[i].plannedSpeed = equatorLegNm(*route, i);
    return route;
}

QString listLocalTime(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(QStringLiteral("dd.MM.yyyy hh:mm"));
}

// Keeps the list under test beside the application's own editor. The list is owned here and made
// anew for each test; the editor is borrowed from the GUI root and is the one the list hands
// routes to.
struct RoutesListTest : editortest::EditorTest
{
    std::unique_ptr<RoutesListModel> list;
    korvel::ecs::gui::RoutesEditModel* editor = nullptr;

    void SetUp() override
    {
        EditorTest::SetUp();
        // The times below are written "dd.MM.yyyy hh:mm".
        env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::UNITS_DATE_FORMAT, 0, false);
        editor = korvel::ecs::lookup::guiRoot()->routesEditModel();
        ASSERT_TRUE(editor);
        editor->initialize();
        list = std::make_unique<RoutesListModel>();
    }
    void TearDown() override
    {
        // Tasks started for the list may still be running, so the pool is drained before the list
        // is destroyed. An edit left open by a test is then cancelled while the store and the
        // engine still exist.
        EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(testsupport::scaled(10000)));
        list.reset();
        if (editor && editor->isEditing())
            editor->btnCancelEditRouteClicked();
        EditorTest::TearDown();
    }

    QVariant cell(int row, int role) const { return list->data(list->index(row, 0), role); }
    QStringList names() const
    {
        QStringList out;
        for (int row = 0; row < list->rowCount(); ++row)
            out << cell(row, ListRoles::NameRole).toString();
        return out;
    }
    // Every row's distance task has ended.
    bool tasksDone()
    {
        if (!QThreadPool::globalInstance()->waitForDone(testsupport::scaled(10000)))
            return false;
        // Delivers results that pool threads have queued for this thread. With the pool idle but
        // the events unread, rows could still show their old distances.
        QCoreApplication::processEvents();
        return true;
    }
};

TEST_F(RoutesListTest, RowsFollowTheStoreInCreationOrder)
{
    // B is stored first but created later, so the expected order A, B can come from the creation
    // times 100 and 200 alone.
    ASSERT_TRUE(store->addRoute(equatorRoute(L"B", 200, 2)));
    ASSERT_TRUE(store->addRoute(equatorRoute(L"A", 100, 2)));
    list->initialize();
    EXPECT_EQ(names(), QStringList({"A", "B"}));

    // Later routes land in order; an equal creation time goes before the row that has it.
    ASSERT_TRUE(store->addRoute(equatorRoute(L"C", 300, 2)));
    ASSERT_TRUE(store->addRoute(equatorRoute(L"B2", 200, 2)));
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 4; }));
    EXPECT_EQ(names(), QStringList({"A", "B2", "B", "C"}));

    // A refused add signals a uid already listed: it stays one row.
    database->database()->setFailing("insertRoute", true);
    EXPECT_FALSE(store->addRoute(equatorRoute(L"A", 100, 2)));
    database->database()->setFailing("insertRoute", false);
    // Signals of the refused add that are still queued are delivered first, so that a second row
    // for A would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->rowCount(), 4);

    // The editor's working copy is no row; the list hands it to the editor.
    QSignalSpy modes(list.get(), &RoutesListModel::widgetModeChanged);
    // The prefix EditableRoute_ marks the copy. Its creation time of 50 would put it first if it
    // became a row.
    ASSERT_TRUE(store->addRoute(equatorRoute(L"EditableRoute_A", 50, 2)));
    ASSERT_TRUE(waitUntil([&] { return editor->isEditing(); }));
    EXPECT_EQ(list->rowCount(), 4);
    EXPECT_EQ(list->widgetMode(), RoutesListModel::EditorMode);
    EXPECT_EQ(modes.count(), 1);

    ASSERT_TRUE(store->deleteRoute("B"));
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 3; }));
    EXPECT_EQ(names(), QStringList({"A", "B2", "C"}));
    ASSERT_TRUE(tasksDone());
}

TEST_F(RoutesListTest, AShownRouteLeavesTheChartBeforeItsRow)
{
    ASSERT_TRUE(store->addRoute(equatorRoute(L"R", 1, 3)));
    list->initialize();
    // Showing the route also moves the chart to its first waypoint, which lies at 0, 0.
    list->btnShowRouteClicked(0);
    EXPECT_TRUE(cell(0, ListRoles::ShowRole).toBool());
    ASSERT_EQ(engine.shownRoutes().size(), 1u);
    QGeoCoordinate centre;
    ASSERT_TRUE(env.item("main")->fakeScene()->getCenter(centre));
    EXPECT_EQ(centre, QGeoCoordinate(0.0, 0.0));

    bool hiddenFirst = false;
    // This signal comes while the row can still be read, so the slot sees whether the engine and
    // the row had given up the route before the removal. After the removal there would be no row
    // left to ask.
    QObject::connect(list.get(), &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&] { hiddenFirst = engine.shownRoutes().empty() && !cell(0, ListRoles::ShowRole).toBool(); });
    ASSERT_TRUE(store->deleteRoute("R"));
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 0; }));
    EXPECT_TRUE(hiddenFirst);
}

TEST_F(RoutesListTest, DistanceAndArrivalOfEachRoute)
{
    const int64_t etd = 1750000000;
    struct Case
    {
        const char* what;
        int64_t etd;
        std::vector<double> speedScale;  // per waypoint: factor on the planned speed
        std::vector<int32_t> stays;
        int64_t eta;  // after etd; -1 none
    };
    // A leg takes 3600 s at factor 1, so the plain case gives 7200. The middle stay adds 600 to
    // make 7800, while 1000 and 999 at the ends do not count. Factor 0.5 doubles the first leg:
    // 7200 + 3600 = 10800. With no speed on the second leg the arrival is that at the middle
    // waypoint, 3600.
    const Case cases[] = {
        {"one hour a leg", etd, {1, 1, 1}, {0, 0, 0}, 7200},
        {"only intermediate stays count", etd, {1, 1, 1}, {1000, 600, 999}, 7800},
        {"first speed 0: none", etd, {0, 1, 1}, {0, 0, 0}, -1},
        {"second speed 0: the chain ends", etd, {1, 0, 1}, {0, 0, 0}, 3600},
        {"half speed, truncated seconds", etd, {0.5, 1, 1}, {0, 0, 0}, 10800},
        {"no departure: distance only", 0, {1, 1, 1}, {0, 0, 0}, -1},
    };
    list->initialize();
    int row = 0;
    for (const Case& c : cases) {
        // The number serves as uid and as creation time, so row r belongs to case r.
        auto route = equatorRoute(QString::number(row).toStdWString(), row, 3);
        route->etd = c.etd;
        for (int i = 0; i < 3; ++i) {
            route->waypoints[i].plannedSpeed *= c.speedScale[i];
            route->waypoints[i].stayTime = c.stays[i];
        }
        ASSERT_TRUE(store->addRoute(route));
        ++row;
    }
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == static_cast<int>(std::size(cases)); }));
    ASSERT_TRUE(tasksDone());
    // The points lie on one great circle, so the two legs add up to the direct distance over 0.2°.
    const double nm = QGeoCoordinate(0, 0).distanceTo(QGeoCoordinate(0, 0.2)) / 1852.0;
    for (int r = 0; r < list->rowCount(); ++r) {
        const Case& c = cases[r];
        EXPECT_NEAR(cell(r, ListRoles::DistanceRole).toDouble(), nm, 1e-9) << c.what;
        EXPECT_EQ(cell(r, ListRoles::EtdRole).toString(), c.etd ? listLocalTime(c.etd) : kListNoTime) << c.what;
        // Times are compared to the minute. The departure is 40 s into a minute and the offsets
        // are whole minutes, so rounding by a second does not change the text.
        EXPECT_EQ(cell(r, ListRoles::EtaRole).toString(), c.eta < 0 ? kListNoTime : listLocalTime(etd + c.eta))
            << c.what;
    }
}

TEST_F(RoutesListTest, ResultsFromWorkerThreadsFindTheirRouteAfterRowsMoved)
{
    list->initialize();
    // Each inserted before all others while earlier tasks may still run; lengths tell them apart.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(store->addRoute(equatorRoute(QString::number(i).toStdWString(), 1000 - i, 2 + i % 7)));
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 40; }));
    // The task of route 5 may still be running when its row goes; its result must then be dropped
    // and not land in another row.
    ASSERT_TRUE(store->deleteRoute("5"));
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 39; }));
    ASSERT_TRUE(tasksDone());
    for (int row = 0; row < list->rowCount(); ++row) {
        std::shared_ptr<Route> route;
        // The expected length comes from the row's own route: n waypoints make n - 1 legs of 0.1°.
        // The counts run from 2 to 8 and differ between neighbours, so a result written one row
        // off would show.
        ASSERT_TRUE(list->getRouteByIndex(row, route));
        const double nm =
            QGeoCoordinate(0, 0).distanceTo(QGeoCoordinate(0, 0.1 * (route->waypoints.size() - 1))) / 1852.0;
        EXPECT_NEAR(cell(row, ListRoles::DistanceRole).toDouble(), nm, 1e-6) << "row " << row;
    }
}

TEST_F(RoutesListTest, CellsOfARow)
{
    auto route = equatorRoute(L"R1", 5, 3);
    route->name = L"Harbour";
    // From takes the first waypoint's name. The last one has no name, so To falls back on its
    // position, 0 and 0.2.
    route->waypoints.front().name = L"Pier";
    route->version = 4;
    route->checkStatus = RCS_Alarm;
    route->changedTime = 1750003600;
    ASSERT_TRUE(store->addRoute(route));
    // Has nothing but a uid and a creation time, which is later than that of R1 and so makes it
    // row 1.
    auto bare = std::make_shared<Route>();
    bare->uid = L"R2";
    bare->createdTime = 6;
    ASSERT_TRUE(store->addRoute(bare));
    list->initialize();
    ASSERT_TRUE(tasksDone());

    EXPECT_EQ(list->columnCount(), 10);
    EXPECT_EQ(cell(0, ListRoles::NameRole).toString(), "Harbour");
    EXPECT_EQ(cell(0, ListRoles::TimeRole), QVariant(0));
    EXPECT_EQ(cell(0, ListRoles::FromRole).toString(), "Pier");
    EXPECT_EQ(cell(0, ListRoles::ToRole).toString(), ecsUtils::latToStr(0.0) + " " + ecsUtils::lonToStr(0.2));
    EXPECT_EQ(cell(0, ListRoles::UidRole).toString(), "R1");
    EXPECT_EQ(cell(0, ListRoles::DangerRole).toInt(), RCS_Alarm);
    EXPECT_EQ(cell(0, ListRoles::VersionRole).toInt(), 4);
    EXPECT_EQ(cell(0, ListRoles::TimeChangedRole).toString(), listLocalTime(1750003600));
    // A column gives the same values.
    EXPECT_EQ(list->data(list->index(0, 7), ListRoles::NameRole).toString(), "Harbour");

    // Without waypoints: no ends, no distance, no change time.
    EXPECT_FALSE(cell(1, ListRoles::FromRole).isValid());
    EXPECT_FALSE(cell(1, ListRoles::ToRole).isValid());
    EXPECT_EQ(cell(1, ListRoles::DistanceRole).toDouble(), 0.0);
    EXPECT_EQ(cell(1, ListRoles::TimeChangedRole).toString(), "N/D");
    // Outside the list or another role: nothing.
    EXPECT_FALSE(cell(2, ListRoles::NameRole).isValid());
    EXPECT_FALSE(cell(0, Qt::DisplayRole).isValid());
    EXPECT_EQ(list->roleNames().value(ListRoles::TimeChangedRole), "TimeChangedRole");
}

TEST_F(RoutesListTest, TheDateFormatSettingRedrawsTheTimes)
{
    auto route = equatorRoute(L"R", 1, 2);
    route->etd = 1750000000;
    ASSERT_TRUE(store->addRoute(route));
    list->initialize();
    // The distance result is in before the spy is made, so that the one signal counted is that of
    // the setting.
    ASSERT_TRUE(tasksDone());
    QSignalSpy changed(list.get(), &QAbstractItemModel::dataChanged);
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::UNITS_DATE_FORMAT, 1, false);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][2].value<QVector<int>>(), QVector<int>({ListRoles::EtdRole, ListRoles::EtaRole}));
    EXPECT_EQ(cell(0, ListRoles::EtdRole).toString(),
              QDateTime::fromSecsSinceEpoch(1750000000).toString(QStringLiteral("yyyy.MM.dd hh:mm")));
    env.app->GetSettings()->ecsSettings()->setSetting(EcsSettings::UNITS_DATE_FORMAT, 0, false);
}

TEST_F(RoutesListTest, EditingCreatingAndNaming)
{
    ASSERT_TRUE(store->addRoute(equatorRoute(L"R", 1, 3)));
    list->initialize();
    list->btnEditRouteClicked(0);
    // The editor may still be busy when editing has begun, so both conditions are waited for.
    ASSERT_TRUE(waitUntil([&] { return editor->isEditing() && !editor->isBusy(); }));
    EXPECT_EQ(editor->editableRoute()->uid, L"EditableRoute_R");
    EXPECT_EQ(list->widgetMode(), RoutesListModel::EditorMode);
    EXPECT_EQ(list->rowCount(), 1);
    editor->btnCancelEditRouteClicked();
    EXPECT_EQ(list->widgetMode(), RoutesListModel::ListMode);

    list->btnCreateRouteClicked();
    ASSERT_TRUE(waitUntil([&] { return editor->isEditing() && !editor->isBusy(); }));
    EXPECT_EQ(editor->editRouteName(), "New route");
    EXPECT_TRUE(editor->editableRoute()->waypoints.empty());
    editor->btnCancelEditRouteClicked();

    EXPECT_EQ(list->newRouteName(), "New route");
    // New route and New route 1 are now taken. The third name differs in case and does not count
    // as taken, so the first free one is New route 2.
    for (const std::wstring name : {L"New route", L"New route 1", L"new route 2"}) {
        auto route = equatorRoute(name, 10, 2);
        ASSERT_TRUE(store->addRoute(route));
    }
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 4; }));
    EXPECT_EQ(list->newRouteName(), "New route 2");
}

TEST_F(RoutesListTest, DepartureTimeIsStoredAndTheArrivalFollows)
{
    ASSERT_TRUE(store->addRoute(equatorRoute(L"R", 1, 2)));
    list->initialize();
    ASSERT_TRUE(tasksDone());
    list->setRouteEtd(0, QVariant(qlonglong(1750000000)));
    ASSERT_TRUE(tasksDone());
    // The route has one leg of one hour, so the arrival is 3600 s after the departure.
    EXPECT_EQ(cell(0, ListRoles::EtaRole).toString(), listLocalTime(1750000000 + 3600));
    Route stored;
    ASSERT_TRUE(storedRoute("R", stored));
    EXPECT_EQ(stored.etd, 1750000000);

    // A time that does not convert clears the departure.
    list->setRouteEtd(0, QVariant(QStringLiteral("soon")));
    ASSERT_TRUE(storedRoute("R", stored));
    EXPECT_EQ(stored.etd, 0);
    EXPECT_EQ(cell(0, ListRoles::EtdRole).toString(), kListNoTime);

    // A refused save keeps the row's departure, the stored one, and says so.
    list->setRouteEtd(0, QVariant(qlonglong(1750000000)));
    // Made after the good save, so that the single message counted belongs to the refusal.
    QSignalSpy info(list.get(), &RoutesListModel::showInfo);
    database->database()->setFailing("replaceRoute", true);
    list->setRouteEtd(0, QVariant(qlonglong(1760000000)));
    database->database()->setFailing("replaceRoute", false);
    EXPECT_TRUE(env.logger->contains("failed to save route"));
    // The row and the store are both asked, since a refused save must not leave them with
    // different departures.
    EXPECT_EQ(cell(0, ListRoles::EtdRole).toString(), listLocalTime(1750000000));
    ASSERT_TRUE(storedRoute("R", stored));
    EXPECT_EQ(stored.etd, 1750000000);
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toString(), "The departure time could not be saved");
}

TEST_F(RoutesListTest, ActivationAndDeactivationGoToTheVoyage)
{
    ASSERT_TRUE(store->addRoute(equatorRoute(L"R", 1, 3)));
    list->initialize();
    auto* voyage = env.app->GetVoyageProcessor();
    ASSERT_TRUE(list->btnActivateRouteClicked(0));
    EXPECT_TRUE(voyage->isVoyageStatusProcessing());
    // A second activation is refused while the voyage is under way.
    EXPECT_FALSE(list->btnActivateRouteClicked(0));
    EXPECT_TRUE(list->btnDeactivateRouteClicked());
    EXPECT_FALSE(list->btnActivateRouteClicked(1));
    EXPECT_TRUE(env.logger->contains("index invalid"));
}

TEST_F(RoutesListTest, TheCheckReportsAndMarksItsRoute)
{
    ASSERT_TRUE(store->addRoute(equatorRoute(L"R", 1, 3)));
    list->initialize();
    QSignalSpy info(list.get(), &RoutesListModel::showInfo);
    QSignalSpy started(list.get(), &RoutesListModel::startCheckRoute);
    QSignalSpy stopped(list.get(), &RoutesListModel::stopCheckRoute);
    QSignalSpy changed(list.get(), &QAbstractItemModel::dataChanged);
    engine.scriptCheck(true, std::vector<WaypointCheckResult>(3));
    list->btnCheckRouteClicked(0);
    // The start is signalled before the call returns, the end after the pool task is done, hence
    // the wait below.
    EXPECT_EQ(started.count(), 1);
    ASSERT_TRUE(waitUntil([&] { return stopped.count() == 1; }));
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toString(), "Route \"R\" checked.");
    EXPECT_EQ(cell(0, ListRoles::DangerRole).toInt(), RCS_Clear);
    EXPECT_EQ(list->getRouteCheckStatus(0), 0);
    // Other changes of the row may be signalled too, so one that names the danger role alone is
    // searched for.
    bool dangerSignalled = false;
    for (const auto& args : changed)
        dangerSignalled |= args[2].value<QVector<int>>() == QVector<int>({ListRoles::DangerRole});
    EXPECT_TRUE(dangerSignalled);

    engine.setFailing("checkRoute", true);
    list->btnCheckRouteClicked(0);
    ASSERT_TRUE(waitUntil([&] { return stopped.count() == 2; }));
    EXPECT_EQ(info.last()[0].toString(), "An error occurred while checking the route.");

    // The store's reset of every check is redrawn; the list's own reset stores nothing.
    changed.clear();
    // Sent by hand, to see the redraw apart from any change in the store's data.
    emit store->allRoutesCheckStatusReseted();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][2].value<QVector<int>>(), QVector<int>({ListRoles::DangerRole}));
    list->resetAllRoutesCheckStatus();
    EXPECT_EQ(cell(0, ListRoles::DangerRole).toInt(), RCS_NotChecked);
    Route stored;
    ASSERT_TRUE(storedRoute("R", stored));
    EXPECT_EQ(stored.checkStatus, RCS_Clear);
}

// The check task is given the chart scene when it is queued: the pool thread never searches the
// window's items, which the GUI thread changes meanwhile.
TEST_F(RoutesListTest, TheCheckTakesTheSceneWhenItIsQueued)
{
    ASSERT_TRUE(store->addRoute(equatorRoute(L"R", 1, 3)));
    list->initialize();
    // Leaves the pool empty, so that the blocking tasks below can take up all its threads.
    ASSERT_TRUE(tasksDone());
    QSignalSpy info(list.get(), &RoutesListModel::showInfo);
    QSignalSpy stopped(list.get(), &RoutesListModel::stopCheckRoute);
    engine.scriptCheck(true, std::vector<WaypointCheckResult>(3));

    // Every pool thread busy until the window has changed.
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    QThreadPool* pool = QThreadPool::globalInstance();
    // A blocking task for each thread keeps the check in the queue. The wait has a time limit, so
    // a test that stops early does not hold the pool for good.
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([gate] { gate.wait_for(std::chrono::milliseconds(testsupport::scaled(30000))); });
    list->btnCheckRouteClicked(0);
    sim::SceneFBO* main = env.item("main");
    ASSERT_TRUE(main);
    // A search for the item named main would fail from here on, so a successful check means that
    // the scene was taken beforehand.
    main->setObjectName(QStringLiteral("renamed"));
    // Lets the blocking tasks end, so the check runs after the renaming.
    open.set_value();
    ASSERT_TRUE(waitUntil([&] { return stopped.count() == 1; }));
    // The name is put back before the checks, so that the item can be found again even if one of
    // them stops the test.
    main->setObjectName(QStringLiteral("main"));
    ASSERT_EQ(info.count(), 1);
    EXPECT_EQ(info[0][0].toString(), "Route \"R\" checked.");
    ASSERT_FALSE(engine.checkCalls().empty());
    EXPECT_EQ(engine.checkCalls().back().scene, "renamed") << "the main scene, as the window held it";
    EXPECT_NE(engine.checkCalls().back().thread, std::this_thread::get_id());
}

TEST_F(RoutesListTest, QueriesOfARow)
{
    list->initialize();
    struct Case
    {
        std::wstring name;
        int32_t status;
        int checkStatus;  // as the page sees it
        bool validName;
    };
    // The page gets 0 for clear, 1 for not checked and 2 for the other statuses listed here. Latin
    // letters, a digit and an underscore make a valid name; a space, a hyphen, Cyrillic letters or
    // an empty text do not.
    const Case cases[] = {
        {L"Fjord_2", RCS_NotChecked, 1, true},
        {L"Fjord 2", RCS_Clear, 0, false},
        {L"Fjord-2", RCS_XtdOrGeometry, 2, false},
        {L"Фьорд", RCS_WarningOrLatitude, 2, false},
        {L"", RCS_Alarm, 2, false},
    };
    int created = 0;
    for (const Case& c : cases) {
        auto route = equatorRoute(QString::number(created).toStdWString(), created, 2);
        route->name = c.name;
        route->checkStatus = c.status;
        ASSERT_TRUE(store->addRoute(route));
        ++created;
    }
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == created; }));
    for (int row = 0; row < created; ++row) {
        const Case& c = cases[row];
        EXPECT_EQ(list->getRouteCheckStatus(row), c.checkStatus) << row;
        EXPECT_EQ(list->isValidRouteNameByIndex(row), c.validName) << row;
        EXPECT_EQ(list->getRouteNameByIndex(row).toStdWString(), c.name) << row;
    }

    // All classes on and buoys in: nothing left out; else in the settings page's order.
    EXPECT_TRUE(list->getOffCheckSettings(0).isEmpty());
    std::shared_ptr<Route> route;
    ASSERT_TRUE(list->getRouteByIndex(0, route));
    // The route is the row's own object, so the changes count without a save. The classes are
    // switched off in the reverse of the expected order, so the answer's order is not that of the
    // changes.
    route->checkSettings.checkSettings[MISCELLANEOUS] = false;
    route->checkSettings.checkSettings[NAVIGATIONAL_HAZARDS] = false;
    route->checkSettings.isBouy = false;
    EXPECT_EQ(list->getOffCheckSettings(0),
              QStringList({korvel::ecs::Routes::getTrStringFromHazard(NAVIGATIONAL_HAZARDS),
                           korvel::ecs::Routes::getTrStringFromHazard(MISCELLANEOUS), "Safe Water Buoys"}));
}

// Rows outside the list: the line of each operation, nothing changed, the default answer.
TEST_F(RoutesListTest, RowsOutsideTheListChangeNothing)
{
    ASSERT_TRUE(store->addRoute(equatorRoute(L"R", 1, 2)));
    list->initialize();
    QSignalSpy modes(list.get(), &RoutesListModel::widgetModeChanged);
    QSignalSpy info(list.get(), &RoutesListModel::showInfo);
    // With one row, these are the nearest indexes on either side of the list.
    for (int row : {-1, 1}) {
        // Cleared in each round and again further down, so that a line found belongs to the calls
        // just made.
        env.logger->clear();
        list->btnShowRouteClicked(row);
        list->btnHideRouteClicked(row);
        EXPECT_TRUE(env.logger->contains("index invalid"));
        list->btnEditRouteClicked(row);
        EXPECT_TRUE(env.logger->contains("invalid index"));
        // Charts with no route chosen: a word to the officer, no error line, no search.
        env.logger->clear();
        info.clear();
        list->btnChartsByRouteClicked(row);
        ASSERT_EQ(info.count(), 1);
        EXPECT_EQ(info.at(0).at(0).toString(), "Choose a route in the list first.");
        EXPECT_EQ(list->getEncsModel()->route(), nullptr);
        EXPECT_FALSE(env.logged("", 4));
        EXPECT_EQ(list->getRouteNameByIndex(row), "N/D");
        list->btnDeleteRouteClicked(row);
        list->setRouteEtd(row, 1);
        EXPECT_EQ(list->getRouteCheckStatus(row), -1);
        EXPECT_TRUE(list->getOffCheckSettings(row).isEmpty());
        EXPECT_FALSE(list->isValidRouteNameByIndex(row));
        EXPECT_TRUE(env.logger->contains("route index invalid"));
        list->btnCheckRouteClicked(row);
        EXPECT_TRUE(env.logger->contains("bad index"));
        // The out parameter is filled beforehand, so that a refused call can be seen to leave the
        // caller's pointer alone.
        std::shared_ptr<Route> untouched = std::make_shared<Route>();
        auto before = untouched;
        EXPECT_FALSE(list->getRouteByIndex(row, untouched));
        EXPECT_EQ(untouched, before);
    }
    EXPECT_EQ(list->rowCount(), 1);
    // No call with a bad row changed the page, not even those for editing and for the charts.
    EXPECT_EQ(modes.count(), 0);
    EXPECT_EQ(engine.shownRoutes().size(), 0u);

    // Refusals of the engine and the store keep the row as it was.
    engine.setFailing("showRoute", true);
    list->btnShowRouteClicked(0);
    EXPECT_TRUE(env.logger->contains("failed to add showed route"));
    // The engine refused, so the row must not claim to be on the chart.
    EXPECT_FALSE(cell(0, ListRoles::ShowRole).toBool());
    database->database()->setFailing("eraseRoute", true);
    list->btnDeleteRouteClicked(0);
    EXPECT_TRUE(env.logger->contains("routesDb delete failed"));
    // A removal signalled in spite of the refusal would arrive here and lower the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->rowCount(), 1);
    database->database()->setFailing("eraseRoute", false);
}

TEST_F(RoutesListTest, WidgetModes)
{
    QSignalSpy modes(list.get(), &RoutesListModel::widgetModeChanged);
    list->setWidgetMode(3);
    // The same mode again sends no signal, so two calls give one.
    list->setWidgetMode(3);
    EXPECT_EQ(modes.count(), 1);
    // The previous mode is just kept for later: it can be read back, but the signal count stays at
    // one.
    list->setPrevWidgetMode(5);
    EXPECT_EQ(list->getPrevWidgetMode(), 5);
    EXPECT_EQ(modes.count(), 1);

    ASSERT_TRUE(store->addRoute(equatorRoute(L"R", 1, 2)));
    list->initialize();
    // Hands the row's route to the ENC model as well as changing the page.
    list->btnChartsByRouteClicked(0);
    EXPECT_EQ(list->widgetMode(), RoutesListModel::EncsMode);
    ASSERT_TRUE(list->getEncsModel()->route());
    EXPECT_EQ(list->getEncsModel()->route()->uid, L"R");
    EXPECT_TRUE(list->isRoute450TransferLogicEnabled());
}

}  // namespace
