// The engine stand-in's route services: the route check by the hazard rules, the cells along a
// route, the CATZOC query and the shown routes on the main scene (the voyage: VoyageTest.cpp).
#include <gtest/gtest.h>

#include "FakeChartObjects.h"

#include "sdk/IRouteEdit.h"

#include <QImage>
#include <QPainter>

#include <thread>

#include "FakeSDKScene.h"
#include "EngineFixture.h"
#include "FakeSdkManager.h"
#include "ScenePainter.h"
#include "common/TestSupport.h"
#include "sdk/FeatureAttributeCodeEnum.h"

// Runs the fake engine's route services over small charts built from GeoJSON text, over the
// shipped charts and over painted images. The fixture keeps one SDK manager, one scene and the
// inputs of a route check; `check` puts a store on the scene and runs the check, and `found` reads
// the priorities from the first leg's result. Coverage and CATZOC queries instead use the store
// set on the SENC manager. Shown routes and an open edit reach the picture once the scene has been
// passed to `setScenes`, and the drawing tests then count route-coloured pixels in what is
// painted.
ECS_STARTS_THREADS;

namespace {

using sim::FakeRoutesManager;
using Results = std::vector<std::shared_ptr<WaypointCheckResult>>;

// One cell around 54° N 3° E holding the given features (GeoJSON text).
std::shared_ptr<const sim::ChartStore> routeStoreWith(const QString& features, int cellType = 1)
{
    // The features are filled in last, so a percent sign in their text is not taken for a place
    // marker. An empty string gives a valid cell with an empty list.
    const QString json = QStringLiteral(R"({"type": "FeatureCollection",
  "cell": {"name": "ZZ5HAZ01", "edition": 1, "update": 0, "compilationScale": 12000, "cellType": %1,
           "catzoc": 2, "bounds": {"south": 53.9, "west": 2.9, "north": 54.1, "east": 3.1}},
  "features": [%2]})")
                             .arg(cellType)
                             .arg(features);
    QString error;
    auto store = enginetest::storeOfCell(json, &error);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return store;
}

QString feature(const QString& properties, const QString& geometry)
{
    // Both texts go in with one `arg` call, so nothing inside the properties is replaced by the
    // geometry. The id is fixed at 1, which suits cells of a single feature.
    return QStringLiteral(R"({"type": "Feature", "id": 1, "properties": %1, "geometry": %2})")
        .arg(properties, geometry);
}

QString routePoint(double lat, double lon = 3.0)
{
    // GeoJSON puts the longitude first, so `lon` fills the first place although it is the second
    // parameter. Six decimals keep the point to about 0.1 m.
    return QStringLiteral(R"({"type": "Point", "coordinates": [%1, %2]})").arg(lon, 0, 'f', 6).arg(lat, 0, 'f', 6);
}

// A line across the test leg (which runs along 54° N) at 3° E.
const QString kAcross = QStringLiteral(R"({"type": "LineString", "coordinates": [[3.0, 53.99], [3.0, 54.01]]})");
// A thin area across the test leg at 3° E.
const QString kStrip = QStringLiteral(
    R"({"type": "Polygon", "coordinates": [[[2.999, 53.99], [3.001, 53.99], [3.001, 54.01], [2.999, 54.01], [2.999, 53.99]]]})");
// An area holding the whole leg.
const QString kAround = QStringLiteral(
    R"({"type": "Polygon", "coordinates": [[[2.91, 53.91], [3.09, 53.91], [3.09, 54.09], [2.91, 54.09], [2.91, 53.91]]]})");

Waypoint at(double lat, double lon, int geometry = 0)
{
    // Leg geometry 0 is a rhumb line and 1 a great circle; the geometry belongs to the leg that
    // starts at this waypoint.
    Waypoint wp;
    wp.position = QGeoCoordinate(lat, lon);
    wp.legGeometry = geometry;
    return wp;
}

std::shared_ptr<Route> testLeg()
{
    // A new route at each call, so a test may change its own without touching another's. The leg
    // runs due east for 0.1 degrees, about 3.5 NM at this latitude.
    auto route = std::make_shared<Route>();
    route->uid = L"leg";
    route->waypoints = {at(54.0, 2.95), at(54.0, 3.05)};
    return route;
}

struct RoutesManagerTest : ::testing::Test
{
    sim::FakeSdkManager sdk;
    // A reference into `sdk`, which therefore has to be declared before it.
    FakeRoutesManager& routes = sdk.fakeRoutesManager();
    std::shared_ptr<sim::FakeSDKScene> scene = std::make_shared<sim::FakeSDKScene>();
    // The default settings; tests switch single filters off from here.
    QHash<GroundCheckFilters, bool> filters = RouteCheckSettingsParams().checkSettings;
    std::vector<int> excluded;
    Results results;

    RoutesManagerTest() { scene->setName(QStringLiteral("main")); }

    // The leg against the store: safety depth 7.5, contour 10, height 21 m, 0.1 NM away.
    bool check(const std::shared_ptr<const sim::ChartStore>& store, std::shared_ptr<Route> route = testLeg())
    {
        // Replaces the scene's store at each call, so one test can check against several charts.
        scene->setChartStore(store);
        return routes.checkRoute(scene.get(), route, filters, excluded, false, 7.5, 10.0, 21.0, 0.1, results);
    }

    // Priorities of the hazards found for the first leg.
    std::vector<int> found()
    {
        std::vector<int> priorities;
        // No results and no hazards both give an empty list, so the table test asserts the number
        // of results before it compares priorities.
        if (results.empty())
            return priorities;
        for (const auto& hazard : results.front()->hazards) {
            QVariant value;
            EXPECT_TRUE(hazard->getAttributeValue(HAZARD_PRIORITY, value));
            priorities.push_back(value.toInt());
        }
        return priorities;
    }
};

TEST_F(RoutesManagerTest, HazardRulesPickDangerousObjectsWithTheirPriority)
{
    struct Case
    {
        const char* what;
        QString feature;
        std::vector<int> expected;
        // Runs after the filters and exclusions have been reset, so it changes the defaults for
        // its own case.
        std::function<void(RoutesManagerTest&)> setUp = nullptr;
        int cellType = 1;
    };
    // Captures the filter by value, because the returned function is called long after `off` has
    // ended. The fixture comes in as an argument at that time.
    const auto off = [](GroundCheckFilters filter) {
        return [filter](RoutesManagerTest& t) { t.filters[filter] = false; };
    };
    // Depths of wrecks, rocks and soundings are held against 7.5, depth areas and contours against
    // 10, and bridge clearances against 21: a wreck at 3.0 is a hazard and one at 9.0 is not. A
    // missing depth counts as dangerous. The priorities are 1 for shallow water, land and coast, 2
    // for single dangers and bridges, 3 for areas with special conditions. In the sounding cases
    // the 2.0 is out of reach, so the nearer sounding decides. Cell type 2 makes a user chart,
    // which answers to filters of its own.
    const Case cases[] = {
        {"wreck shallower than the safety depth",
         feature(R"({"class": "WRECKS", "VALSOU": 3.0})", routePoint(54.001)),
         {2}},
        {"wreck deep enough", feature(R"({"class": "WRECKS", "VALSOU": 9.0})", routePoint(54.001)), {}},
        {"wreck of unknown depth", feature(R"({"class": "WRECKS"})", routePoint(54.001)), {2}},
        {"wreck beyond the reach", feature(R"({"class": "WRECKS"})", routePoint(54.003)), {}},
        {"navigational hazards off",
         feature(R"({"class": "OBSTRN"})", routePoint(54.001)),
         {},
         off(NAVIGATIONAL_HAZARDS)},
        {"rock", feature(R"({"class": "UWTROC", "VALSOU": 1.0})", routePoint(53.999)), {2}},
        {"shallow sounding",
         feature(R"({"class": "SOUNDG"})",
                 R"({"type": "MultiPoint", "coordinates": [[3.0, 54.003, 2.0], [3.0, 54.001, 5.0]]})"),
         {2}},
        {"soundings deep enough or too far",
         feature(R"({"class": "SOUNDG"})",
                 R"({"type": "MultiPoint", "coordinates": [[3.0, 54.003, 2.0], [3.0, 54.001, 12.0]]})"),
         {}},
        {"low bridge", feature(R"({"class": "BRIDGE", "VERCLR": 15.0})", kAcross), {2}},
        {"high bridge", feature(R"({"class": "BRIDGE", "VERCLR": 30.0})", kAcross), {}},
        {"safe-water buoy", feature(R"({"class": "BOYSAW"})", routePoint(54.001)), {2}},
        {"safe-water buoy left out",
         feature(R"({"class": "BOYSAW"})", routePoint(54.001)),
         {},
         [](RoutesManagerTest& t) { t.excluded = {18}; }},
        {"depth area shallower than the contour", feature(R"({"class": "DEPARE", "DRVAL1": 5.0})", kStrip), {1}},
        {"depth area deep enough", feature(R"({"class": "DEPARE", "DRVAL1": 12.0})", kStrip), {}},
        {"depth area of unknown depth", feature(R"({"class": "DEPARE"})", kStrip), {1}},
        {"safety contour off", feature(R"({"class": "DEPARE", "DRVAL1": 5.0})", kStrip), {}, off(SAFETY_CONTOUR)},
        {"land around the whole leg", feature(R"({"class": "LNDARE"})", kAround), {1}},
        {"shallow contour", feature(R"({"class": "DEPCNT", "VALDCO": 5.0})", kAcross), {1}},
        {"deep contour", feature(R"({"class": "DEPCNT", "VALDCO": 20.0})", kAcross), {}},
        {"coast", feature(R"({"class": "COALNE"})", kAcross), {1}},
        {"anchorage", feature(R"({"class": "ACHARE"})", kAround), {3}},
        {"anchorage off", feature(R"({"class": "ACHARE"})", kAround), {}, off(ANCORAGE_AREA)},
        {"special areas off", feature(R"({"class": "ACHARE"})", kAround), {}, off(AREAS_SPECIAL_CONDITIONS)},
        {"area to be avoided", feature(R"({"class": "RESARE", "RESTRN": [14]})", kAround), {3}, off(RESTRICTED_AREA)},
        {"area to be avoided off",
         feature(R"({"class": "RESARE", "RESTRN": [14]})", kAround),
         {},
         off(AREA_STOBEAVIODED)},
        {"PSSA off",
         feature(R"({"class": "RESARE", "CATREA": [28]})", kAround),
         {},
         off(PARTICULARY_SENSITIVE_SEA_AREA)},
        {"incineration area under special areas", feature(R"({"class": "ICNARE"})", kAround), {3}},
        {"engine class of sub-kind 2", feature(R"({"classCode": 8200, "8196": 2})", routePoint(54.001)), {2}},
        {"engine class of another sub-kind", feature(R"({"classCode": 8200, "8196": 1})", routePoint(54.001)), {}},
        {"user-chart anchorage", feature(R"({"class": "ACHARE"})", kAround), {3}, nullptr, 2},
        {"user-defined areas off",
         feature(R"({"class": "ACHARE"})", kAround),
         {},
         off(USER_DEFINED_AREAS_FOR_WHICH_SPECIAL_CONDITION_EXIST),
         2},
        {"user-chart depth contour off",
         feature(R"({"class": "DEPCNT", "VALDCO": 5.0})", kAcross),
         {},
         off(MISCELLANEOUS),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this reset a filter switched off by one case would stay off for those after it.
        filters = RouteCheckSettingsParams().checkSettings;
        excluded.clear();
        if (c.setUp)
            c.setUp(*this);
        ASSERT_TRUE(check(routeStoreWith(c.feature, c.cellType)));
        // One result for each waypoint, the last one included although no leg starts there.
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(found(), c.expected);
    }
}

TEST_F(RoutesManagerTest, LegGeometryAndLatitudeAreFlagged)
{
    // A chart without features, so the flags come from the route alone.
    const auto empty = routeStoreWith(QString());
    struct Case
    {
        const char* what;
        std::vector<Waypoint> waypoints;
        std::vector<bool> incorrect;
        std::vector<bool> beyond;
    };
    Waypoint wide = at(54.0, 3.0);
    // The legs are about 1.76 and 3 NM long, with halves of 0.88 and 1.5 NM, so a radius of 2 NM
    // is too wide for both and both get flagged.
    wide.turnRadius = 2.0;  // NM, more than half of either leg it joins
    // A leg's fault is flagged at the waypoint it starts from, so the last waypoint's geometry
    // flag stays false. The great circle from 80° N to the opposite meridian runs over the pole
    // although both ends are below 85°. In the 84° to 86° case the first waypoint is flagged for
    // its leg and the second for its own position.
    const Case cases[] = {
        {"a sound route",
         {at(54.0, 2.95), at(54.0, 3.0), at(54.05, 3.0)},
         {false, false, false},
         {false, false, false}},
        {"a leg shorter than a metre", {at(54.0, 2.95), at(54.0, 2.95)}, {true, false}, {false, false}},
        {"a turn wider than half a leg",
         {at(54.0, 2.95), wide, at(54.05, 3.0)},
         {true, true, false},
         {false, false, false}},
        {"a great circle over 85°", {at(80.0, 0.0, 1), at(80.0, 180.0, 1)}, {false, false}, {true, false}},
        {"a waypoint beyond 85°", {at(84.0, 0.0), at(86.0, 0.0)}, {false, false}, {true, true}},
        {"an invalid position", {at(54.0, 2.95), Waypoint()}, {true, false}, {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto route = testLeg();
        route->waypoints = c.waypoints;
        ASSERT_TRUE(check(empty, route));
        ASSERT_EQ(results.size(), c.waypoints.size());
        for (size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i]->incorrectGeometry, c.incorrect[i]) << i;
            EXPECT_EQ(results[i]->beyondLatitudeLimit, c.beyond[i]) << i;
        }
    }
    auto none = testLeg();
    none->waypoints.clear();
    // Stale results put in on purpose: checking a route without waypoints succeeds and has to
    // empty the list.
    results.resize(3);
    EXPECT_TRUE(check(empty, none));
    EXPECT_TRUE(results.empty());
}

TEST_F(RoutesManagerTest, ReachIsTheMinimumDistanceAndTheLegsLimits)
{
    const auto store = routeStoreWith(feature(R"({"class": "WRECKS"})", routePoint(54.003)));  // about 333 m north
    auto route = testLeg();
    ASSERT_TRUE(check(store, route));
    EXPECT_TRUE(found().empty());
    // The leg heads east, so the wreck to the north is on its port side. The limit adds to the
    // minimum distance, and 370 m reaches the wreck at 333 m.
    route->waypoints[0].xtdPort = 0.1;  // 185 m + 185 m
    ASSERT_TRUE(check(store, route));
    EXPECT_EQ(found(), std::vector<int>{2});
    // The last waypoint's surroundings (222 m from it): its own limits and the distance.
    route->waypoints = {at(54.0, 2.95), at(54.001, 3.0)};
    // The wreck lies to port of the course while the limit is set to starboard, so around the last
    // waypoint the limit of the other side counts too. The distance alone, 185 m, would not reach
    // 222 m.
    route->waypoints[1].xtdStarboard = 0.1;
    ASSERT_TRUE(check(store, route));
    EXPECT_EQ(results[1]->hazards.size(), 1u);
}

TEST_F(RoutesManagerTest, ScriptedAnswersFailuresAndTheGate)
{
    // The script gives the answer in place of the hazard rules; the call is recorded all the same.
    routes.scriptCheck(true, {WaypointCheckResult(), WaypointCheckResult()});
    ASSERT_TRUE(check(routeStoreWith(QString())));
    EXPECT_EQ(results.size(), 2u);
    const auto call = routes.checkCalls().back();
    EXPECT_EQ(call.scene, "main");
    EXPECT_EQ(call.route.uid, L"leg");
    EXPECT_EQ(call.safetyDepth, 7.5);
    EXPECT_EQ(call.minDistanceNm, 0.1);
    // The check runs on the caller's thread, so a slow one blocks whoever asked.
    EXPECT_EQ(call.thread, std::this_thread::get_id());

    routes.clearScriptedCheck();
    routes.setFailing("checkRoute", true);
    // Emptied first so that the check below shows a failed call adds nothing.
    results.clear();
    EXPECT_FALSE(check(routeStoreWith(QString())));
    EXPECT_TRUE(results.empty());
    routes.setFailing("checkRoute", false);

    // A closed gate holds a check inside the call until it is opened again.
    routes.setCheckGateClosed(true);
    bool answered = false;
    std::thread busy([&] {
        // Results of its own, so the thread does not write to the fixture's. `answered` is read
        // after the join, when the thread has finished with it.
        Results mine;
        answered = routes.checkRoute(scene.get(), testLeg(), filters, excluded, true, 0, 0, 0, 0, mine);
    });
    // The thread needs time to get to the gate, so the count is polled for rather than read at
    // once.
    EXPECT_TRUE(testsupport::pollFor([&] { return routes.checksWaiting() != 0; }));
    EXPECT_EQ(routes.checksWaiting(), 1);
    // Has to come before the join, which would otherwise wait for a check that cannot end.
    routes.setCheckGateClosed(false);
    busy.join();
    EXPECT_TRUE(answered);
    // The scripted, the failed and the gated check: refused calls are journalled too.
    EXPECT_EQ(sdk.journal().entries(QStringLiteral("IRoutesManager::checkRoute")).size(), 3u);
}

// Checks run from several threads at once against the shipped charts.
TEST_F(RoutesManagerTest, ConcurrentChecksOfTheShippedCharts)
{
    auto route = std::make_shared<Route>();
    route->uid = L"along";
    for (double lon = 2.95; lon < 3.06; lon += 0.01)
        route->waypoints.push_back(at(54.4985, lon));
    // Sized before the threads start, so the elements do not move, and each thread adds to its own
    // element without a lock.
    std::vector<size_t> hazards(8, 0);
    std::vector<std::thread> checks;
    for (size_t i = 0; i < hazards.size(); ++i) {
        checks.emplace_back([this, route, &hazards, i] {
            Results mine;
            // No scene is passed, so the threads do not share one.
            routes.checkRoute(nullptr, route, filters, excluded, false, 7.5, 10.0, 21.0, 0.0, mine);
            for (const auto& r : mine)
                hazards[i] += r->hazards.size();
        });
    }
    for (auto& check : checks)
        check.join();
    // The counts are compared with one another, so the test does not depend on how many hazards
    // the charts hold.
    for (size_t count : hazards)
        EXPECT_EQ(count, hazards.front());
}

TEST_F(RoutesManagerTest, CellsAlongARouteByDataset)
{
    auto dataset = std::make_shared<sim::FakeChartDataSet>();
    dataset->name = QStringLiteral("Pacific");
    // The first cell crosses the date line, so its west edge, 179, is greater than its east edge,
    // -179. The second lies off both routes and must not turn up.
    for (const char* json : {R"({"type": "FeatureCollection", "cell": {"name": "ZZ1DATE1", "edition": 1, "update": 0,
        "compilationScale": 90000, "bounds": {"south": 10.0, "west": 179.0, "north": 11.0, "east": -179.0}}, "features": []})",
                             R"({"type": "FeatureCollection", "cell": {"name": "ZZ1AWAY1", "edition": 1, "update": 0,
        "compilationScale": 90000, "bounds": {"south": 20.0, "west": 170.0, "north": 21.0, "east": 171.0}}, "features": []})"}) {
        auto cell = sim::ChartStore::readCell(QByteArray(json), dataset->name);
        ASSERT_TRUE(cell);
        dataset->cells.push_back(cell);
    }
    auto local = routeStoreWith(QString());
    std::vector<std::shared_ptr<sim::FakeChartDataSet>> datasets = local->datasets();
    // Appended after the local dataset, which fixes the places in the answer: `found[0]` is the
    // local one and `found[1]` Pacific.
    datasets.push_back(dataset);
    const auto store = std::make_shared<sim::ChartStore>(datasets);
    sdk.fakeSencManager().setChartStore(store);

    const auto names = [](const std::vector<IChartCellSP>& cells) {
        QStringList list;
        for (const auto& cell : cells) {
            std::wstring name;
            cell->getName(name);
            list.append(QString::fromStdWString(name));
        }
        return list;
    };
    std::vector<std::vector<IChartCellSP>> found;
    ASSERT_TRUE(routes.getRouteCoverageDatasets(testLeg(), 1700000000, found));
    // A dataset without a cell on the route keeps its place with an empty list, so the positions
    // still match the store's datasets.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(names(found[0]), QStringList{"ZZ5HAZ01"});
    EXPECT_TRUE(found[1].empty());

    // Across 180°.
    auto dateline = testLeg();
    // The short way is 3 degrees across 180°, not 357 degrees round the other side.
    dateline->waypoints = {at(10.5, 178.5), at(10.5, -178.5)};
    ASSERT_TRUE(routes.getRouteCoverageDatasets(dateline, 1700000000, found));
    EXPECT_TRUE(found[0].empty());
    EXPECT_EQ(names(found[1]), QStringList{"ZZ1DATE1"});
}

TEST_F(RoutesManagerTest, CatzocOfTheQualityAreaElseTheCellElseUnknown)
{
    // The strip spans 2.999 to 3.001 east with CATZOC 4, inside a cell whose own value is 2.
    sdk.fakeSencManager().setChartStore(routeStoreWith(feature(R"({"class": "M_QUAL", "CATZOC": 4})", kStrip)));
    IGroundCheckManager* manager = sdk.groundCheckManager();
    ASSERT_TRUE(manager);
    // The first point lies in the strip, the second in the cell but beside the strip, and the
    // third outside the cell, where the answer is 6 for unknown.
    const std::pair<QGeoCoordinate, int> cases[] = {
        {QGeoCoordinate(54.0, 3.0), 4}, {QGeoCoordinate(54.05, 2.95), 2}, {QGeoCoordinate(10.0, 10.0), 6}};
    for (const auto& [position, expected] : cases) {
        IChartObjectSP holder;
        int catzoc = 0;
        ASSERT_TRUE(manager->getCatzoc(position, holder, catzoc));
        EXPECT_EQ(catzoc, expected);
        // An object comes back just when the value was read from a quality area; the cell's value
        // and the unknown have none.
        EXPECT_EQ(holder != nullptr, expected == 4);
    }
    // The scripted value wins over the strip, which would give 4 at this spot.
    sdk.fakeGroundCheckManager().scriptCatzoc(54.0, 3.0, -1);
    IChartObjectSP holder;
    int catzoc = 0;
    ASSERT_TRUE(manager->getCatzoc(QGeoCoordinate(54.0, 3.0), holder, catzoc));
    EXPECT_EQ(catzoc, -1);
    sdk.fakeGroundCheckManager().setCatzocFailing(true);
    // A value no answer here would give, to show that a failing query leaves the output as it was.
    catzoc = 9;
    EXPECT_FALSE(manager->getCatzoc(QGeoCoordinate(54.0, 3.0), holder, catzoc));
    EXPECT_EQ(catzoc, 9);
    // Three from the table, one scripted and one that failed.
    EXPECT_EQ(sdk.fakeGroundCheckManager().catzocQueries(), 5);
    sdk.setGroundCheckManagerPresent(false);
    EXPECT_EQ(sdk.groundCheckManager(), nullptr);
}

TEST_F(RoutesManagerTest, ShownRoutesAreKeptByCopyAndDrawnOnTheMainScene)
{
    scene->setChartStore(routeStoreWith(QString()));
    scene->setViewSize(400, 400);
    ASSERT_TRUE(scene->setCenter(QGeoCoordinate(54.0, 3.0)));
    ASSERT_TRUE(scene->setScale(100000));
    // Connects the scene to the routes; showing or hiding one later reaches it without another
    // call.
    routes.setScenes({scene.get()});

    const auto paint = [this] {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        // Takes a new snapshot at each call, so the image shows the routes as they are at that
        // moment.
        sim::paintScene(painter, scene->snapshot());
        return image;
    };
    const auto routeColourAt = [this](const QImage& image, const QGeoCoordinate& position) {
        QPointF item;
        scene->convertPoint(ISDKScene::GeoToItem, QPointF(position.longitude(), position.latitude()), item);
        int hits = 0;
        // Looks at 13 by 13 pixels around the point, so a thin line still counts when rounding or
        // smoothing moves it by a pixel. Each pixel within the colour range adds one.
        for (int dx = -6; dx <= 6; ++dx)
            for (int dy = -6; dy <= 6; ++dy) {
                const QColor c = image.pixelColor(item.toPoint() + QPoint(dx, dy));
                hits += c.red() > 180 && c.green() > 60 && c.green() < 140 && c.blue() < 60;
            }
        return hits;
    };
    const QGeoCoordinate middle(54.0, 3.0);
    // Shows that the chart itself has nothing in the route's colour here, without which the counts
    // below would prove nothing.
    EXPECT_EQ(routeColourAt(paint(), middle), 0);

    auto route = testLeg();
    route->waypoints[1].name = L"East";
    ASSERT_TRUE(routes.showRoute(route));
    // Empties the caller's route after it has been shown; the copy must still have its two points.
    route->waypoints.clear();
    ASSERT_EQ(routes.shownRoutes().size(), 1u);
    EXPECT_EQ(routes.shownRoutes().front()->waypoints.size(), 2u) << "the engine keeps its own copy";
    EXPECT_GT(routeColourAt(paint(), middle), 0);
    EXPECT_GT(routeColourAt(paint(), QGeoCoordinate(54.0, 2.95)), 0);

    EXPECT_FALSE(routes.hideRoute(Route()));
    // The caller's route has no waypoints left and is still found, so it is not matched by its
    // points.
    EXPECT_TRUE(routes.hideRoute(*route));
    EXPECT_EQ(routeColourAt(paint(), middle), 0);
}

TEST_F(RoutesManagerTest, CrossTrackLimitsAreDrawnOnlyClearOfTheirLeg)
{
    scene->setChartStore(routeStoreWith(QString()));
    scene->setViewSize(400, 400);
    ASSERT_TRUE(scene->setCenter(QGeoCoordinate(54.0, 3.0)));
    routes.setScenes({scene.get()});
    // Route-coloured pixels 4 to 40 px above and below the leg, across 40 columns at its middle.
    const auto besideLeg = [this] {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        sim::paintScene(painter, scene->snapshot());
        QPointF middle;
        scene->convertPoint(ISDKScene::GeoToItem, QPointF(3.0, 54.0), middle);
        int hits = 0;
        // Starts 4 pixels away because the leg's own line would count as well.
        for (int dx = -20; dx <= 20; ++dx)
            for (int dy = 4; dy <= 40; ++dy)
                for (int side : {-1, 1}) {
                    const QColor c = image.pixelColor(middle.toPoint() + QPoint(dx, side * dy));
                    // Compares the channels with each other instead of with fixed values, since
                    // the colour is mixed with the sea below it.
                    hits += c.red() > c.green() + 40 && c.red() > c.blue() + 60;  // orange on the sea
                }
        return hits;
    };
    struct Case
    {
        double xtdNm;
        double scale;  // 3780 px a metre: 25000 gives 6.6 m a pixel
        bool drawn;
    };
    // 0.0108 NM is 20 m: about 3 pixels from the leg at 1:25000, too close to draw, but 15 at
    // 1:5000. 0.1 NM is 185 m, or 28 pixels at 1:25000, within the 40 that are searched.
    for (const Case& c : {Case{0.0108, 25000, false}, Case{0.1, 25000, true}, Case{0.0108, 5000, true}}) {
        auto route = testLeg();
        route->waypoints[0].xtdPort = c.xtdNm;
        route->waypoints[0].xtdStarboard = c.xtdNm;
        ASSERT_TRUE(scene->setScale(c.scale));
        ASSERT_TRUE(routes.showRoute(route));
        EXPECT_EQ(besideLeg() > 0, c.drawn) << c.xtdNm << " NM at 1:" << c.scale;
        // Each case has to start with no route shown, or the limits of the one before would be
        // counted.
        ASSERT_TRUE(routes.hideRoute(*route));
    }
}

TEST_F(RoutesManagerTest, TheBuilderChangesTheEnginesCopyUntilTheEditStops)
{
    auto route = testLeg();
    RouteEventMark old;
    old.position = QGeoCoordinate(54.0, 3.0);
    old.id = 5;
    // One mark brings id 5 and the other none, so the free ids start at 6.
    route->waypoints[0].eventMarks = {old, RouteEventMark{}};
    auto builder = routes.editRoute(route);
    ASSERT_TRUE(builder);
    // A mark without an id gets one past those the route brings, in the caller's route too.
    EXPECT_EQ(route->waypoints[0].eventMarks[1].id, 6u);
    // Goes in before the old second waypoint, which becomes number 2; the calls below use the new
    // numbers.
    builder->insertPoint(1, QGeoCoordinate(54.1, 3.0));
    builder->setPointAttribute(1, RPA_RhumbLineLeg, true);
    builder->setPointAttribute(1, RPA_XtdPort, 0.2);
    builder->setPointAttribute(7, RPA_XtdPort, 0.2);  // no such point: ignored
    builder->movePoint(2, QGeoCoordinate(54.0, 3.1));
    uint64_t id = 0;
    // The id comes back through the last argument and continues after the 6 already given out.
    builder->addEventMark(1, QGeoCoordinate(54.05, 3.0), id);
    EXPECT_EQ(id, 7u);
    // Marks are addressed by id alone, without the waypoint that holds them.
    builder->moveEventMark(5, QGeoCoordinate(54.01, 3.01));
    builder->deleteEventMark(6);
    auto copy = routes.editedRoute();
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->waypoints.size(), 3u);
    // Setting the rhumb line attribute to true gives geometry 0.
    EXPECT_EQ(copy->waypoints[1].legGeometry, 0);
    EXPECT_EQ(copy->waypoints[1].xtdPort, 0.2);
    EXPECT_EQ(copy->waypoints[2].position, QGeoCoordinate(54.0, 3.1));
    // Mark 6 was deleted, which leaves the moved mark 5.
    ASSERT_EQ(copy->waypoints[0].eventMarks.size(), 1u);
    EXPECT_EQ(copy->waypoints[0].eventMarks[0].position, QGeoCoordinate(54.01, 3.01));
    EXPECT_EQ(copy->waypoints[1].eventMarks.at(0).id, 7u);

    EXPECT_TRUE(routes.stopRouteEdit());
    EXPECT_FALSE(routes.editedRoute());
    // The builder outlives the edit; a call on it then has to be harmless.
    builder->removePoint(0);  // after the stop: nothing
    routes.setEditFailing(true);
    EXPECT_FALSE(routes.editRoute(route));
    routes.setStopEditFailing(true);
    EXPECT_FALSE(routes.stopRouteEdit());
}

TEST_F(RoutesManagerTest, TheEditLayerPicksTheOpenEdit)
{
    auto layer = routes.getRouteEditLayer();
    ASSERT_TRUE(layer);
    std::vector<std::shared_ptr<RouteElement>> found;
    // Longitude in x and latitude in y: 2.94 to 2.96 east and 53.99 to 54.01 north. It holds the
    // first waypoint, the mark beside it and the start of the first leg.
    const QRectF aroundFirst(2.94, 53.99, 0.02, 0.02);
    // The layer can be fetched before an edit is open, but it has nothing to pick and no index to
    // give.
    EXPECT_FALSE(layer->pickElements(15, aroundFirst, found));
    unsigned index = 99;
    EXPECT_FALSE(layer->getNewWaypointIndex(index));

    auto route = testLeg();
    route->waypoints.push_back(at(54.0, 3.15));
    RouteEventMark mark;
    mark.position = QGeoCoordinate(54.0, 2.951);
    route->waypoints[0].eventMarks = {mark};
    ASSERT_TRUE(routes.editRoute(route));
    // Waypoints, then marks, then legs, each by its bit.
    ASSERT_TRUE(layer->pickElements(15, aroundFirst, found));
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0]->kind, RouteElement::WaypointKind);
    EXPECT_EQ(found[1]->kind, RouteElement::EventMarkKind);
    // `editRoute` wrote the new id into the caller's route, so the two can be compared.
    EXPECT_EQ(found[1]->eventMarkId, route->waypoints[0].eventMarks[0].id);
    EXPECT_EQ(found[2]->kind, RouteElement::LegKind);
    // Bit 2 asks for legs alone. The box spans 2.99 to 3.01 east, on the first leg, whose number
    // is 0.
    ASSERT_TRUE(layer->pickElements(2, QRectF(2.99, 53.999, 0.02, 0.002), found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->number, 0u);
    // A rectangle of no size picks what lies on it.
    EXPECT_TRUE(layer->pickElements(1, QRectF(3.05, 54.0, 0.0, 0.0), found));

    struct Case
    {
        QRectF pick;
        unsigned index;
    };
    // A point beside the first leg gives 1, between its two waypoints; one beside the second gives
    // 2; one past the end at 3.15 gives 3, which appends.
    for (const Case& c : {Case{QRectF(3.0, 54.05, 0.0, 0.0), 1}, Case{QRectF(3.1, 53.95, 0.0, 0.0), 2},
                          Case{QRectF(3.3, 54.0, 0.0, 0.0), 3}}) {
        // The index is worked out for the latest pick, so this has to come first. Its result is
        // not asserted, as these points lie off the route.
        layer->pickElements(15, c.pick, found);
        ASSERT_TRUE(layer->getNewWaypointIndex(index));
        EXPECT_EQ(index, c.index) << c.pick.x();
    }
    // The scene shows the edit with the highlight, and nothing of it once it stops.
    routes.setScenes({scene.get()});
    // The edit was opened before the scene was handed over and still shows up in it.
    ASSERT_TRUE(scene->snapshot().edited);
    EXPECT_EQ(scene->snapshot().edited->waypoints.size(), 3u);
    layer->highlightPosition(QGeoCoordinate(54.0, 3.0));
    EXPECT_EQ(scene->snapshot().editHighlight, QGeoCoordinate(54.0, 3.0));
    layer->clearHighlight();
    EXPECT_FALSE(scene->snapshot().editHighlight);
    EXPECT_TRUE(routes.stopRouteEdit());
    // With the edit stopped, the layer answers as it did before one was opened.
    EXPECT_FALSE(layer->pickElements(15, aroundFirst, found));
    EXPECT_FALSE(scene->snapshot().edited);
}

}  // namespace
