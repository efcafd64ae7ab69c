// The engine stand-in's position fix from bearings and distances to marks.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeSdkManager.h"
#include "PositionFixCalculator.h"
#include "common/TestSupport.h"

// Checks position fixes against the known point their lines were measured from. `lineOn` measures
// from a mark to kShip, so a right fix comes back to kShip within a small tolerance. Two tables
// cover the good and the refused inputs with a new calculator for each case, and the last test
// goes through the SDK manager with a scripted result.
ECS_STARTS_THREADS;

namespace {

const QGeoCoordinate kShip(54.45, 3.0);

// A line on the mark as measured from kShip: the bearing from the mark and the distance.
LopPoint lineOn(const QGeoCoordinate& mark, int64_t time = 1000)
{
    sim::FakeSdkManager sdk;
    double distance = 0, azimuth = 0, back = 0;
    // The mark is the start and the ship the end, so the bearing points from the mark to the ship:
    // due south for the mark at 54.50, 3.0.
    sdk.inverseGreatCircle(distance, azimuth, back, mark.latitude(), mark.longitude(), kShip.latitude(),
                           kShip.longitude());
    LopPoint lop;
    lop.latitude = mark.latitude();
    lop.longitude = mark.longitude();
    lop.bearing = static_cast<float>(azimuth);
    lop.distance = static_cast<float>(distance);
    lop.time = time;
    return lop;
}

TEST(PositionFix, FixesFromBearingsDistancesAndBoth)
{
    // With all three lines the latest time, 1060, is on the middle one, so taking the first or
    // last line's time would fail.
    const LopPoint north = lineOn({54.50, 3.0}, 1000);
    const LopPoint east = lineOn({54.44, 3.09}, 1060);
    const LopPoint west = lineOn({54.46, 2.90}, 1030);
    struct Case
    {
        const char* what;
        int type;
        std::vector<LopPoint> lops;
        double tolerance;  // degrees
    };
    // Type 0 uses bearings, 1 distances and 2 both, which is why a single line is enough for type
    // 2. A tolerance of 1e-5 degrees is about 1 m of latitude, 1e-4 about 11 m.
    const Case cases[] = {
        {"two bearings", 0, {north, east}, 1e-5},          {"three bearings", 0, {north, east, west}, 1e-5},
        {"three distances", 1, {north, east, west}, 1e-4}, {"one bearing and distance", 2, {east}, 1e-4},
        {"two of both", 2, {north, west}, 1e-4},
    };
    for (const auto& c : cases) {
        sim::FakePositionFixCalculator calculator;
        QGeoCoordinate fix;
        Observation observation;
        ASSERT_EQ(calculator.calculateFix(c.type, c.lops, fix, observation), 0) << c.what;
        EXPECT_NEAR(fix.latitude(), kShip.latitude(), c.tolerance) << c.what;
        EXPECT_NEAR(fix.longitude(), kShip.longitude(), c.tolerance) << c.what;
        int64_t latest = 0;
        for (const auto& lop : c.lops)
            latest = std::max(latest, lop.time);
        EXPECT_EQ(observation.time, latest) << c.what;
    }
}

TEST(PositionFix, RefusesTooFewParallelOrMissingLines)
{
    LopPoint north = lineOn({54.50, 3.0});
    LopPoint farNorth = lineOn({54.60, 3.0});  // the same bearing line
    LopPoint noBearing = lineOn({54.44, 3.09});
    // NaN stands for a bearing that was not measured; the line then does not count towards the two
    // needed.
    noBearing.bearing = std::nanf("");
    LopPoint far = lineOn({54.44, 3.09});
    far.distance = 0.1f;  // the circles do not meet
    struct Case
    {
        const char* what;
        int type;
        std::vector<LopPoint> lops;
        int code;
    };
    // Code 1 means too few usable lines, 3 lines that give no crossing, 4 an unknown type.
    const Case cases[] = {
        {"no lines", 0, {}, 1},
        {"one bearing", 0, {north}, 1},
        {"a bearing missing", 0, {north, noBearing}, 1},
        {"no lines for both", 2, {}, 1},
        {"parallel bearings", 0, {north, farNorth}, 3},
        {"circles apart", 1, {north, far}, 3},
        {"unknown type", 5, {north, farNorth}, 4},
    };
    for (const auto& c : cases) {
        sim::FakePositionFixCalculator calculator;
        QGeoCoordinate fix;
        Observation observation;
        EXPECT_EQ(calculator.calculateFix(c.type, c.lops, fix, observation), c.code) << c.what;
        // A refusal leaves the outputs without a fix: an invalid position and time 0.
        EXPECT_FALSE(fix.isValid()) << c.what;
        EXPECT_EQ(observation.time, 0) << c.what;
    }
}

TEST(PositionFix, ScriptedAnswerAndAbsentCalculator)
{
    sim::FakeSdkManager sdk;
    ASSERT_NE(sdk.getPositionFixCalculator(), nullptr);
    // The two lines below cross well and would give 0, so the 2 can come from the script alone.
    // The call and its lines are still recorded.
    sdk.fakePositionFixCalculator().setScriptedResult(2);
    QGeoCoordinate fix;
    Observation observation;
    EXPECT_EQ(
        sdk.getPositionFixCalculator()->calculateFix(0, {lineOn({54.5, 3.0}), lineOn({54.44, 3.09})}, fix, observation),
        2);
    EXPECT_EQ(sdk.fakePositionFixCalculator().callCount(), 1);
    EXPECT_EQ(sdk.fakePositionFixCalculator().lastLops().size(), 2u);
    sdk.setPositionFixCalculatorPresent(false);
    EXPECT_EQ(sdk.getPositionFixCalculator(), nullptr);
}

}  // namespace
