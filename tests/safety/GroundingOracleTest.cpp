// The grounding check against hand-built charts: which objects ahead raise which alert, for own
// ship on six headings, near 180° and at 80° N, and a ship running onto a danger and away.
#include "GroundingFixture.h"

#include "FakeChartObjects.h"
#include "common/TestSupport.h"

// Builds small charts around own ship, runs the real grounding check on them and compares the
// alerts it raises with a table of expected results. Two tests send such cases through one helper,
// which writes the chart, steers, moves the ship and reads the alert journal, the engine's results
// and the manoeuvring zone. The third keeps one chart and moves the ship step by step, following a
// single alert from its raising through acknowledgement to its removal. Course and speed must be
// set before the move, because the new position is what starts a check.
ECS_STARTS_THREADS;

namespace {

using namespace groundingtest;

// Both depths lie below the fixture's 10 m safety contour, so the area counts as a crossing of it.
const QString kShallowArea = R"({"class": "DEPARE", "DRVAL1": 3.0, "DRVAL2": 5.0})";
const QString kOracleRock = R"({"class": "UWTROC", "VALSOU": 1.2})";
// Also shallower than 10 m, yet the cases expect a contour line to raise the navigational hazard,
// not the contour alarm that a depth area raises.
const QString kContour = R"({"class": "DEPCNT", "VALDCO": 5.0})";
const QString kObstruction = R"({"class": "OBSTRN", "CATOBS": 4})";
// Differs from the obstruction above only in CATOBS: it still counts as an object in the
// manoeuvring zone but raises no alert.
const QString kSnag = R"({"class": "OBSTRN", "CATOBS": 1})";
const QString kRestricted = R"({"class": "RESARE"})";

// The cases fill this by position, so the order of the fields matters. An empty {} means no alert
// and nothing in the manoeuvring zone, while the engine still returns every object.
struct Expected
{
    bool contour = false;
    bool hazard = false;
    bool special = false;
    size_t inZone = 0;  // manoeuvring-zone objects
    bool inCheckZone = true;  // the engine returns every object
};

struct Case
{
    std::string what;
    std::vector<Placed> objects;
    Expected expected;
};

class GroundingOracle : public GroundingTest
{
protected:
    // One check of own ship at `at` on `course` against the objects; the alerts raised by it.
    void expect(const QGeoCoordinate& at, double course, const Case& c)
    {
        SCOPED_TRACE(c.what);
        chart(at, course, c.objects);
        steer(course);
        // Marked just before the move, so only this check's calls count. Alerts from earlier cases
        // may still stand unacknowledged, which is why the journal is read and not the list of
        // alerts.
        const size_t from = mark();
        const size_t runs = engine().runs().size();
        ASSERT_TRUE(moveTo(at));
        // Exactly one new run, so the results read next belong to this position.
        ASSERT_EQ(engine().runs().size(), runs + 1);
        const auto found = engine().runs().back().results;
        ASSERT_TRUE(found) << "the engine answered";
        // The engine's own zone is wider than the manoeuvring zone: objects abeam or astern are
        // returned here, yet must be missing from the zone objects below.
        EXPECT_EQ(found->hazards().size(), c.expected.inCheckZone ? c.objects.size() : 0u);
        EXPECT_EQ(!calls("raise", "Crossing safety contour", from).empty(), c.expected.contour);
        EXPECT_EQ(!calls("raise", "Navigational hazard", from).empty(), c.expected.hazard);
        EXPECT_EQ(!calls("raise", "Special area", from).empty(), c.expected.special);
        EXPECT_EQ(check->maneurZoneObjects().size(), c.expected.inZone);
        EXPECT_EQ(status(), QString()) << "the check looked";
    }
};

TEST_F(GroundingOracle, HazardsAheadOnEveryHeading)
{
    steer(0.0);
    double width = 0.0;
    ASSERT_TRUE(ship->getManeurZoneWidth(0, width));
    // Asked from the ship, not fixed, so the rocks 3 m inside and outside the side follow its
    // width. The contour abeam begins 250 - 200 = 50 m to starboard, so that case needs a half
    // width under 50 m.
    const double half = width / 2.0;
    const double length = kNm;  // 6 min at 10 kn
    // The contour across the course has its two points 200 m to either side, both off the zone, so
    // it is found only if the segment between them is tested. The area centred on the zone's side
    // likewise has its centre on the limit and only half its width inside.
    const std::vector<Case> cases = {
        {"shallow area ahead", {square(kShallowArea, 0.8 * kNm, 0, 200)}, {true, false, false, 1}},
        {"rock on the course line", {point(kOracleRock, 0.5 * kNm)}, {false, true, false, 1}},
        {"two-point contour across the course", {lineAcross(kContour, 0.6 * kNm, 0, 400)}, {false, true, false, 1}},
        {"obstruction of category 4", {point(kObstruction, 0.3 * kNm)}, {false, true, false, 1}},
        {"obstruction of another category", {point(kSnag, 0.3 * kNm)}, {false, false, false, 1}},
        {"shallow area abeam", {square(kShallowArea, 0.5 * kNm, 250, 200)}, {}},
        {"rock abeam", {point(kOracleRock, 0.5 * kNm, 250)}, {}},
        {"contour abeam", {lineAcross(kContour, 0.5 * kNm, 250, 400)}, {}},
        {"obstruction abeam", {point(kObstruction, 0.5 * kNm, 250)}, {}},
        {"snag abeam", {point(kSnag, 0.5 * kNm, 250)}, {}},
        {"rock just inside the side", {point(kOracleRock, 0.5 * kNm, half - 3)}, {false, true, false, 1}},
        {"rock just outside the side", {point(kOracleRock, 0.5 * kNm, -(half + 3))}, {}},
        {"rock just short of the length", {point(kOracleRock, length - 20)}, {false, true, false, 1}},
        {"rock just beyond the length", {point(kOracleRock, length + 20)}, {false, false, false, 0, false}},
        {"shallow area half over the side", {square(kShallowArea, 0.5 * kNm, half, 200)}, {true, false, false, 1}},
        {"rock astern", {point(kOracleRock, -0.1 * kNm)}, {}},
        {"restricted area", {square(kRestricted, 0.5 * kNm, 0, 300)}, {false, false, true, 1}},
        // The first part lies off the zone: the second must not be lost behind it.
        {"second part of a shallow area",
         {secondOfTwo(square(kShallowArea, 0.8 * kNm, 0, 200))},
         {true, false, false, 1}},
        {"second part of a contour", {secondOfTwo(lineAcross(kContour, 0.6 * kNm, 0, 400))}, {false, true, false, 1}},
        {"contour, rock and restricted area",
         {square(kShallowArea, 0.8 * kNm, 0, 200), point(kOracleRock, 0.5 * kNm),
          square(kRestricted, 0.5 * kNm, 0, 300)},
         {true, true, true, 3}},
    };
    const QGeoCoordinate at(54.2, 3.1);
    // 359° stands beside 0° to catch errors where the course wraps round north.
    for (double course : {0.0, 45.0, 90.0, 180.0, 270.0, 359.0}) {
        SCOPED_TRACE(course);
        for (const Case& c : cases)
            expect(at, course, c);
    }
    // The alerts as raised: their priorities, categories and texts.
    const auto hazard = env.alerts->alert("Navigational hazard", 3035);
    // The last case of the table raises all three alerts, so each can be looked up here.
    ASSERT_TRUE(hazard);
    EXPECT_EQ(hazard->priority(), 1);
    EXPECT_EQ(hazard->category(), 0);
    EXPECT_EQ(hazard->shortText(), L"Nav. hazard");
    EXPECT_EQ(hazard->message(), L"Navigational hazard");
    const auto contour = env.alerts->alert("Crossing safety contour", 3031);
    ASSERT_TRUE(contour);
    EXPECT_EQ(contour->priority(), 2);
    EXPECT_EQ(contour->message(), L"Crossing safety contour");
    // Shares id 3035 with the navigational hazard; the title and the category, 1 instead of 0,
    // tell them apart.
    const auto special = env.alerts->alert("Special area", 3035);
    ASSERT_TRUE(special);
    EXPECT_EQ(special->priority(), 1);
    EXPECT_EQ(special->category(), 1);
    EXPECT_EQ(special->message(), L"Approaching Area in special conditions");
}

// At 80° N a degree of longitude is only about 19 km, so distances taken in plain degrees would go
// wrong. In the 180° case the rock, 926 m east of 179.995°, is written to the chart at about
// 180.009°.
TEST_F(GroundingOracle, FarNorthAndAcross180)
{
    const Case rock{"rock", {point(kOracleRock, 0.5 * kNm)}, {false, true, false, 1}};
    const Case shallow{"shallow area", {square(kShallowArea, 0.8 * kNm, 0, 200)}, {true, false, false, 1}};
    for (double course : {0.0, 45.0, 90.0, 180.0, 270.0, 359.0}) {
        SCOPED_TRACE(course);
        expect(QGeoCoordinate(80.0, 3.1), course, rock);
        expect(QGeoCoordinate(80.0, 3.1), course, shallow);
    }
    // The rock lies east of 180°, the ship west of it.
    expect(QGeoCoordinate(54.2, 179.995), 90.0, rock);

    // Half a world away at the same latitude is no hazard.
    auto faraway = std::make_shared<sim::FakeChartObject>();
    faraway->classCode = 153;
    faraway->geometry.type = sim::FeatureGeometry::Point;
    faraway->geometry.parts = {{QPointF(0.0, 54.2)}};
    // Scripted results take the place of a chart search, so the check itself has to reject an
    // object almost 180° of longitude away.
    engine().scriptResults(std::vector<IChartObjectSP>{faraway});
    const size_t from = mark();
    ASSERT_TRUE(moveTo(QGeoCoordinate(54.2, 179.995)));
    EXPECT_TRUE(calls("raise", "Navigational hazard", from).empty());
    EXPECT_TRUE(check->maneurZoneObjects().empty());
}

// At 10 kn toward a danger, a position every 10 s; the danger 25 m beyond the zone at the start
// of step 19's approach.
TEST_F(GroundingOracle, RunningOntoADangerAndAway)
{
    struct Scenario
    {
        const char* what;
        QString danger;
        std::string title;
        unsigned id;
        int priority;
    };
    const Scenario scenarios[] = {
        {"rock", kOracleRock, "Navigational hazard", 3035, 1},
        {"shallow area", kShallowArea, "Crossing safety contour", 3031, 2},
    };
    const QGeoCoordinate start(54.2, 3.1);
    const double course = 45.0;
    // 18520 m an hour over 360 intervals gives about 51.4 m a step.
    const double step = 10.0 * kNm / 360.0;  // 10 s at 10 kn
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        // The square's centre is 50 m farther off and its side is 100 m, so its near edge lies at
        // the rock's distance, about 2803 m, and both scenarios share the same step counts.
        const Placed danger = s.danger == kOracleRock ? point(kOracleRock, 1.5 * kNm + 25)
                                                      : square(kShallowArea, 1.5 * kNm + 25 + 50, 0, 100);
        chart(start, course, {danger});
        steer(course);
        env.alerts->clearJournal();
        // Looks the alert up afresh on each call, so a removed alert shows as null.
        const auto alert = [&] { return env.alerts->alert(s.title, s.id); };
        const auto reasons = [&] {
            std::vector<unsigned> found;
            for (const auto& change : env.alerts->changes())
                if (change.title == s.title && change.alertId == s.id)
                    found.push_back(change.reason);
            return found;
        };
        int k = 0;
        // The zone reaches 1852 m ahead. At step 18 it ends at 926 + 1852 = 2778 m, 25 m short of
        // the danger; at step 19 it ends at about 2829 m, past it.
        for (; k < 19; ++k) {
            ASSERT_TRUE(moveTo(relative(start, course, k * step, 0)));
            ASSERT_FALSE(alert()) << "step " << k;
        }
        for (; k < 22; ++k)
            ASSERT_TRUE(moveTo(relative(start, course, k * step, 0)));
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->priority(), s.priority);
        // Steps 19, 20 and 21 each report the danger: the first creates the alert with reason 0,
        // the other two only update it with reason 1.
        EXPECT_EQ(reasons(), (std::vector<unsigned>{0, 1, 1}));

        // Acknowledged, it stays so while the danger stays; a turn away ends it.
        env.alerts->acknowledge(alert()->key());
        ASSERT_TRUE(moveTo(relative(start, course, k++ * step, 0)));
        EXPECT_EQ(alert()->state(), korvel::bam::Acknowledged);
        steer(course + 90.0);
        const QGeoCoordinate turned = relative(start, course, k++ * step, 0);
        ASSERT_TRUE(moveTo(turned));
        // Already acknowledged, so the alert is removed as soon as the danger leaves the zone.
        EXPECT_FALSE(alert());

        // Coming back raises a new alert; unacknowledged, the turn away leaves it rectified.
        steer(course);
        // The position stays the same from here on; only the course changes what lies in the zone.
        ASSERT_TRUE(moveTo(turned));
        ASSERT_TRUE(alert());
        // Reason 0 again shows a new alert, not the earlier one revived.
        EXPECT_EQ(reasons().back(), 0u);
        steer(course + 90.0);
        ASSERT_TRUE(moveTo(turned));
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->state(), korvel::bam::RectifiedUnacknowledged);
        // Acknowledging an alert that is already rectified removes it.
        env.alerts->acknowledge(alert()->key());
        EXPECT_FALSE(alert());
    }

    // As a caution the hazard goes as soon as it is rectified.
    set(GroundingCheckSettings::ALERT_PRIORITY, 1);
    chart(start, course, {point(kOracleRock, 0.5 * kNm)});
    steer(course);
    ASSERT_TRUE(moveTo(start));
    // With this setting the hazard comes under id 3036 instead of 3035 and with priority 0.
    const auto caution = env.alerts->alert("Navigational hazard", 3036);
    ASSERT_TRUE(caution);
    EXPECT_EQ(caution->priority(), 0);
    steer(course + 90.0);
    ASSERT_TRUE(moveTo(start));
    // Nobody acknowledged it, yet it is gone, unlike the warning above, which waited as rectified
    // but unacknowledged.
    EXPECT_FALSE(env.alerts->alert("Navigational hazard", 3036));
}

}  // namespace
