// The engine stand-in's grounding check: the dangerous objects within a zone, the switches
// applied when the result is read, the refusals for zones without chart data, and the controls
// tests of the module drive it with.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "EngineFixture.h"
#include "FakeSdkManager.h"
#include "sdk/FeatureAttributeCodeEnum.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using Parameters = std::shared_ptr<GroundingCheckParameters>;

// One cell over the given bounds holding the given features (GeoJSON text).
std::shared_ptr<const sim::ChartStore> storeWith(const QString& features, const QString& bounds = QString())
{
    // Both markers are filled by one call to arg, so text inserted for %1 is not searched again
    // for %2. Features are raw JSON: several must be joined with commas by the caller, and an
    // empty string gives an empty array, a cell that has coverage but charts no objects.
    const QString json =
        QStringLiteral(R"({"type": "FeatureCollection",
  "cell": {"name": "ZZ5GRD01", "edition": 1, "update": 0, "compilationScale": 12000,
           "bounds": %1},
  "features": [%2]})")
            .arg(bounds.isEmpty() ? QStringLiteral(R"({"south": 53.9, "west": 2.9, "north": 54.1, "east": 3.1})")
                                  : bounds,
                 features);
    QString error;
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros return without a value and
    // so cannot stand in a function that returns one. A cell that fails to parse is reported here
    // and the store is still handed back.
    auto store = enginetest::storeOfCell(json, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return store;
}

QString feature(int id, const QString& properties, const QString& geometry)
{
    // The id takes %1 first, which leaves %2 and %3 for the two-string call. Properties and
    // geometry go in as raw JSON without quotes, so each must be a complete object.
    return QStringLiteral(R"({"type": "Feature", "id": %1, "properties": %2, "geometry": %3})")
        .arg(id)
        .arg(properties, geometry);
}

QString point(double lon, double lat)
{
    // GeoJSON puts longitude before latitude, the reverse of QGeoCoordinate. Fixed notation keeps
    // six decimals: 180.005 is written as 180.005000.
    return QStringLiteral(R"({"type": "Point", "coordinates": [%1, %2]})").arg(lon, 0, 'f', 6).arg(lat, 0, 'f', 6);
}

QString line(double lon1, double lat1, double lon2, double lat2)
{
    return QStringLiteral(R"({"type": "LineString", "coordinates": [[%1, %2], [%3, %4]]})")
        .arg(lon1, 0, 'f', 6)
        .arg(lat1, 0, 'f', 6)
        .arg(lon2, 0, 'f', 6)
        .arg(lat2, 0, 'f', 6);
}

QString box(double west, double south, double east, double north)
{
    // arg replaces every occurrence of its marker, so four values fill five vertices, the last
    // repeating the first. That is why the cases expect 5 points for a box. The arguments run
    // west, south, east, north, while zoneParameters takes south, west, north, east.
    return QStringLiteral(R"({"type": "Polygon", "coordinates": [[[%1, %2], [%3, %2], [%3, %4], [%1, %4], [%1, %2]]]})")
        .arg(west, 0, 'f', 6)
        .arg(south, 0, 'f', 6)
        .arg(east, 0, 'f', 6)
        .arg(north, 0, 'f', 6);
}

// The zone of every case: 54.00–54.01 N, 3.00–3.02 E, closed.
Parameters zoneParameters(double south = 54.0, double west = 3.0, double north = 54.01, double east = 3.02)
{
    auto parameters = std::make_shared<GroundingCheckParameters>();
    // The fifth vertex repeats the first to close the ring; a zone without it is refused, as the
    // "not closed" case shows.
    parameters->zone = {QGeoCoordinate(south, west), QGeoCoordinate(north, west), QGeoCoordinate(north, east),
                        QGeoCoordinate(south, east), QGeoCoordinate(south, west)};
    // The cases lean on these limits: a wreck or sounding at 9.0 is deeper than 7.5 and is left
    // out, one at 4.0 is reported. The length fits the default zone, whose 0.01° of latitude is
    // 0.6 nautical miles, and stays the same when a caller passes other corners. The last test
    // expects all six values in the journal text.
    parameters->safetyDepth = 7.5;
    parameters->safetyContour = 10.0;
    parameters->safetyHeight = 21.0;
    parameters->course = 0.0;
    parameters->lengthNm = 0.6;
    parameters->halfWidthNm = 0.3;
    return parameters;
}

// One reported object reduced to what the cases compare. An object with several parts in the zone
// gives several entries with the same id, told apart by their point counts.
struct Found
{
    int id;
    int priority;
    size_t points;
    bool operator==(const Found& o) const { return id == o.id && priority == o.priority && points == o.points; }
};

// gtest picks this up to print readable values when a comparison of vectors fails.
std::ostream& operator<<(std::ostream& out, const Found& f)
{
    return out << "{" << f.id << ", prio " << f.priority << ", " << f.points << " points}";
}

// Reads the result afresh on each call, so switches set since the last read show up. The order of
// the objects is kept, and comparisons with the expected list depend on it.
std::vector<Found> objectsOf(const std::shared_ptr<IGroundingCheckResults>& results)
{
    std::vector<Found> found;
    std::list<IChartObjectSP> objects;
    EXPECT_TRUE(results->getObjects(objects));
    for (const auto& object : objects) {
        QVariant priority;
        EXPECT_TRUE(object->getAttributeValue(HAZARD_PRIORITY, priority));
        std::vector<QGeoCoordinate> points;
        EXPECT_TRUE(object->getGeometryPoints(points));
        // The feature id is reachable only through the concrete class. An object of another class
        // gets -1, which matches no expected entry and fails the comparison instead of crashing.
        const auto* hazard = dynamic_cast<const sim::HazardObject*>(object.get());
        found.push_back({hazard ? hazard->object()->id : -1, priority.toInt(), points.size()});
    }
    return found;
}

// gtest builds a new fixture for each test, so scripts, gates and journalled runs do not carry
// over. The manager is a reference into sdk, so sdk has to be declared before it.
struct GroundCheckManagerTest : ::testing::Test
{
    sim::FakeSdkManager sdk;
    sim::FakeGroundCheckManager& manager = sdk.fakeGroundCheckManager();

    void use(std::shared_ptr<const sim::ChartStore> store)
    {
        // The lambda holds its own shared pointer, which keeps the store alive after the caller's
        // temporary is gone. Calling use again swaps the charts, as the loops over cases do.
        manager.setChartStoreSource([store] { return store; });
    }
};

TEST_F(GroundCheckManagerTest, FindsTheDangerousObjectsTouchingTheZone)
{
    struct Case
    {
        const char* what;
        QString feature;
        // Entries are id, priority, point count. An empty list still means that the run succeeded:
        // nothing dangerous was found, which differs from a refusal.
        std::vector<Found> expected;
    };
    // Geometry decides as well as attributes. In the triangle case the vertices lie at 2.9, 3.1
    // and 54.3, all outside, yet the edge along 54.005 cuts the zone. The sounding has four
    // points: 9.0 is too deep and 3.05 lies past the zone's 3.02, which leaves two entries of one
    // point each. For land with a hole, the outer ring counts 5 points without the hole's
    // vertices, and the island triangle adds its own entry of 4.
    const Case cases[] = {
        {"wreck inside", feature(1, R"({"class": "WRECKS"})", point(3.01, 54.005)), {{1, 2, 1}}},
        {"wreck outside", feature(1, R"({"class": "WRECKS"})", point(3.03, 54.005)), {}},
        {"wreck on the edge", feature(1, R"({"class": "WRECKS"})", point(3.02, 54.005)), {{1, 2, 1}}},
        {"wreck deep enough", feature(1, R"({"class": "WRECKS", "VALSOU": 9.0})", point(3.01, 54.005)), {}},
        {"contour crossing with both ends outside",
         feature(1, R"({"class": "DEPCNT", "VALDCO": 5.0})", line(2.99, 54.005, 3.03, 54.005)),
         {{1, 1, 2}}},
        {"contour beside the zone",
         feature(1, R"({"class": "DEPCNT", "VALDCO": 5.0})", line(2.99, 54.02, 3.03, 54.02)),
         {}},
        {"shallow area half inside",
         feature(1, R"({"class": "DEPARE", "DRVAL1": 3.0})", box(3.01, 53.99, 3.05, 54.005)),
         {{1, 1, 5}}},  // an area's ring comes closed
        {"shallow area whose vertices all lie far off, one edge across the zone",
         feature(1, R"({"class": "DEPARE", "DRVAL1": 3.0})",
                 R"({"type": "Polygon", "coordinates": [[[2.9, 54.005], [3.1, 54.005], [3.0, 54.3], [2.9, 54.005]]]})"),
         {{1, 1, 4}}},
        {"land around the whole zone",
         feature(1, R"({"class": "LNDARE"})", box(2.95, 53.95, 3.05, 54.05)),
         {{1, 1, 5}}},
        {"area with a hole holding the zone",
         feature(
             1, R"({"class": "LNDARE"})",
             R"({"type": "Polygon", "coordinates": [[[2.95, 53.95], [3.05, 53.95], [3.05, 54.05], [2.95, 54.05], [2.95, 53.95]],
                      [[2.99, 53.99], [3.03, 53.99], [3.03, 54.02], [2.99, 54.02], [2.99, 53.99]]]})"),
         {}},
        {"restricted area", feature(1, R"({"class": "RESARE"})", box(3.005, 54.002, 3.008, 54.004)), {{1, 3, 5}}},
        // A reader of an object's points sees one part: each part in the zone comes on its own.
        {"second of two shallow areas inside",
         feature(
             1, R"({"class": "DEPARE", "DRVAL1": 3.0})",
             R"({"type": "MultiPolygon", "coordinates": [[[[3.05, 54.0], [3.07, 54.0], [3.08, 54.01], [3.07, 54.02], [3.05, 54.02], [3.05, 54.0]]],
                      [[[3.01, 54.002], [3.03, 54.002], [3.03, 54.004], [3.01, 54.004], [3.01, 54.002]]]]})"),
         {{1, 1, 5}}},
        {"both parts of a contour crossing",
         feature(1, R"({"class": "DEPCNT", "VALDCO": 5.0})",
                 R"({"type": "MultiLineString", "coordinates": [[[2.99, 54.002], [3.01, 54.003], [3.03, 54.002]],
                                                                [[2.99, 54.008], [3.03, 54.008]]]})"),
         {{1, 1, 3}, {1, 1, 2}}},
        {"second part of a contour crossing",
         feature(1, R"({"class": "DEPCNT", "VALDCO": 5.0})",
                 R"({"type": "MultiLineString", "coordinates": [[[2.99, 54.05], [3.01, 54.06], [3.03, 54.05]],
                                                                [[2.99, 54.008], [3.03, 54.008]]]})"),
         {{1, 1, 2}}},
        {"land with a hole, the zone over its ring and a second island",
         feature(
             1, R"({"class": "LNDARE"})",
             R"({"type": "MultiPolygon", "coordinates": [[[[2.95, 53.95], [3.05, 53.95], [3.05, 54.05], [2.95, 54.05], [2.95, 53.95]],
                                                          [[3.01, 53.99], [3.03, 53.99], [3.03, 54.02], [3.01, 54.02], [3.01, 53.99]]],
                                                         [[[3.011, 54.004], [3.012, 54.004], [3.012, 54.005], [3.011, 54.004]]]]})"),
         {{1, 1, 5}, {1, 1, 4}}},
        {"sounding: each shallow point inside on its own",
         feature(
             1, R"({"class": "SOUNDG"})",
             R"({"type": "MultiPoint", "coordinates": [[3.005, 54.005, 2.0], [3.01, 54.005, 9.0], [3.015, 54.005, 4.0], [3.05, 54.005, 1.0]]})"),
         {{1, 2, 1}, {1, 2, 1}}},
        {"an object no rule picks", feature(1, R"({"class": "SEAARE"})", box(2.95, 53.95, 3.05, 54.05)), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use(storeWith(c.feature));
        std::shared_ptr<IGroundingCheckResults> results;
        // These have to be ASSERTs, since objectsOf dereferences the result. The pointer is
        // declared inside the loop, so one left from an earlier case cannot pass the check.
        ASSERT_TRUE(manager.runGroundingCheck(zoneParameters(), results));
        ASSERT_TRUE(results);
        EXPECT_EQ(objectsOf(results), c.expected);
    }
}

TEST_F(GroundCheckManagerTest, SwitchesSetAfterTheRunApplyWhenTheResultIsRead)
{
    use(storeWith(feature(1, R"({"class": "WRECKS"})", point(3.01, 54.005)) + "," +
                  feature(2, R"({"class": "DEPARE", "DRVAL1": 3.0})", box(3.0, 54.0, 3.005, 54.002))));
    std::shared_ptr<IGroundingCheckResults> results;
    ASSERT_TRUE(manager.runGroundingCheck(zoneParameters(), results));
    EXPECT_EQ(objectsOf(results), (std::vector<Found>{{1, 2, 1}, {2, 1, 5}}));

    // Starts from the default settings and turns off one switch, so the other entries stay as they
    // were. The wreck then disappears and the shallow area remains.
    QHash<GroundCheckFilters, bool> filters = RouteCheckSettingsParams().checkSettings;
    filters[NAVIGATIONAL_HAZARDS] = false;
    results->setFilters(filters);
    EXPECT_EQ(objectsOf(results), (std::vector<Found>{{2, 1, 5}}));
    // Still one run: the second reading came from the same result without a new check. The size is
    // asserted before indexing, and the recorded run shows the filters set on the result
    // afterwards.
    ASSERT_EQ(manager.runs().size(), 1u);
    EXPECT_EQ(manager.runs()[0].results->filters(), filters);
}

TEST_F(GroundCheckManagerTest, NoChartDataIsNoSafeWater)
{
    use(storeWith(QString()));
    // Moves every vertex, the closing one included, so the ring stays closed. A shift of 1.0 puts
    // the zone at 55.00–55.01 N, beyond the cell's northern bound of 54.1, and the refusal can
    // only come from coverage.
    const auto shifted = [](double dLat, double dLon) {
        auto parameters = zoneParameters();
        for (auto& vertex : parameters->zone)
            vertex = QGeoCoordinate(vertex.latitude() + dLat, vertex.longitude() + dLon);
        return parameters;
    };
    struct Case
    {
        const char* what;
        Parameters parameters;
        bool answered;
    };
    auto open = zoneParameters();
    open->zone.pop_back();
    auto notANumber = zoneParameters();
    notANumber->zone.front() = QGeoCoordinate(qQNaN(), 3.0);
    // First and last vertex are kept alike, so this case tests the bad latitude and not a ring
    // left open.
    notANumber->zone.back() = notANumber->zone.front();
    // Partial coverage is refused too: with east at 3.2 the zone starts inside the cell but passes
    // its bound of 3.1. The first case shows that a charted cell without any objects still gives
    // an answer.
    const Case cases[] = {
        {"inside the cell", zoneParameters(), true},
        {"one corner beyond the cell", zoneParameters(54.0, 3.0, 54.01, 3.2), false},
        {"wholly beyond the charts", shifted(1.0, 0.0), false},
        {"not closed", open, false},
        {"not a number", notANumber, false},
        {"no parameters", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<IGroundingCheckResults> results;
        EXPECT_EQ(manager.runGroundingCheck(c.parameters, results), c.answered);
        EXPECT_EQ(bool(results), c.answered);
    }

    // Beyond 85° the engine does not look, charts or not.
    use(storeWith(QString(), R"({"south": 84.0, "west": 2.0, "north": 86.0, "east": 4.0})"));
    // The cell reaches from 84 to 86, so both zones below are charted and only latitude separates
    // them: 84.95 is answered, 85.01 is refused.
    std::shared_ptr<IGroundingCheckResults> results;
    EXPECT_TRUE(manager.runGroundingCheck(zoneParameters(84.9, 3.0, 84.95, 3.02), results));
    EXPECT_FALSE(manager.runGroundingCheck(zoneParameters(84.99, 3.0, 85.01, 3.02), results));
}

TEST_F(GroundCheckManagerTest, AZoneAcrossTheAntimeridianFindsTheObjectsOfACellCrossingIt)
{
    // The cell's features east of 180° carry longitudes beyond it.
    use(storeWith(feature(1, R"({"class": "WRECKS"})", point(180.005, 54.005)) + "," +
                      feature(2, R"({"class": "WRECKS"})", point(179.995, 54.005)) + "," +
                      feature(3, R"({"class": "WRECKS"})", point(-179.0, 54.005)),
                  R"({"south": 53.9, "west": 179.9, "north": 54.1, "east": -179.9})"));
    std::shared_ptr<IGroundingCheckResults> results;
    // West is numerically greater than east here. Longitude 180.005 is the same place as -179.995,
    // inside the zone, while -179.0 lies almost a degree past its eastern edge. Taken as plain
    // numbers, -179.99 to 179.99 would span nearly the whole globe and wrongly include the third
    // wreck.
    ASSERT_TRUE(manager.runGroundingCheck(zoneParameters(54.0, 179.99, 54.01, -179.99), results));
    EXPECT_EQ(objectsOf(results), (std::vector<Found>{{1, 2, 1}, {2, 2, 1}}));
}

TEST_F(GroundCheckManagerTest, ScriptedFailingGatedAndJournalledRuns)
{
    use(storeWith(QString()));
    auto object = std::make_shared<sim::FakeChartObject>();
    object->id = 42;
    manager.scriptResults(std::vector<IChartObjectSP>{object});
    std::shared_ptr<IGroundingCheckResults> results;
    // A scripted answer needs no chart data and is never filtered.
    ASSERT_TRUE(manager.runGroundingCheck(zoneParameters(60.0, 10.0, 60.01, 10.02), results));
    std::list<IChartObjectSP> objects;
    ASSERT_TRUE(results->getObjects(objects));
    // Compares shared pointers, so the very object that was scripted has to come back.
    EXPECT_EQ(objects, std::list<IChartObjectSP>{object});
    manager.scriptResults(std::nullopt);

    manager.setRunFailing(true);
    // The pointer still holds the scripted answer, so it is cleared first; otherwise the check
    // that a failed run gives no result would prove nothing.
    results.reset();
    EXPECT_FALSE(manager.runGroundingCheck(zoneParameters(), results));
    EXPECT_FALSE(results);
    manager.setRunFailing(false);

    auto gate = std::make_shared<sim::Gate>();
    manager.setGate(gate);
    std::thread::id worker;
    bool answered = false;
    // The run blocks at the gate, so it needs its own thread: on the test's thread, open would
    // never be reached. The worker writes to worker and answered by reference, and the test reads
    // them only after join.
    std::thread check([&] {
        worker = std::this_thread::get_id();
        std::shared_ptr<IGroundingCheckResults> held;
        answered = manager.runGroundingCheck(zoneParameters(), held);
    });
    // Waits until the run is held at the gate, so the count below is taken while the check is
    // still unfinished. The three runs are the scripted, the failed and the gated one.
    ASSERT_TRUE(gate->waitHeld());
    EXPECT_EQ(manager.runs().size(), 3u) << "journalled before the gate";
    // The gate must open before join, or both threads would wait for each other.
    gate->open();
    check.join();
    EXPECT_TRUE(answered);

    const auto runs = manager.runs();
    ASSERT_EQ(runs.size(), 3u);
    // The run is recorded with the thread that called it, which lets tests tell whether a check
    // ran off the main thread.
    EXPECT_EQ(runs[2].thread, worker);
    EXPECT_EQ(runs[2].parameters.zone.size(), 5u);
    EXPECT_DOUBLE_EQ(runs[2].parameters.safetyDepth, 7.5);
    EXPECT_FALSE(runs[1].results) << "the failed run left no result";
    const auto journal = sdk.journal().entries(QStringLiteral("IGroundCheckManager::runGroundingCheck"));
    ASSERT_EQ(journal.size(), 3u);
    // The zone appears as its vertex count, 5, followed by the values from zoneParameters: safety
    // depth, contour, height, course, length and half width. Whole numbers print without decimals,
    // 10.0 as 10.
    EXPECT_EQ(journal[2].text(), "IGroundCheckManager::runGroundingCheck(5, 7.5, 10, 21, 0, 0.6, 0.3)");
}

}  // namespace
