// The geodetic calculators over the engine's geodesy.
#include <gtest/gtest.h>

#include <cmath>

#include "common/ViewModelFixture.h"
#include "widgets/ToolsModel.h"
#include "common/TestSupport.h"

// Checks direct and reverse geodesic calculations on a `ToolsModel`, which takes its engine from
// the `HostEnv` built just before it. Reverse answers are numbers and direct answers are formatted
// coordinate strings, and the last argument picks the rhumb line over the great circle. A
// calculation that fails keeps its shape with "N/D" or NaN entries, while a missing engine gives
// an empty list.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using viewmodels_test::HostEnv;

TEST(ToolsModelTest, GreatCircleAndRhumbLineGiveDifferentAnswers)
{
    HostEnv env;
    ToolsModel tools;
    const QVector<double> circle = tools.calcReverseGeoTask(54.5, 3.0, 60.0, 30.0, false);
    const QVector<double> rhumb = tools.calcReverseGeoTask(54.5, 3.0, 60.0, 30.0, true);
    ASSERT_EQ(circle.size(), 3);
    ASSERT_EQ(rhumb.size(), 3);
    EXPECT_GT(rhumb[0], circle[0]) << "the rhumb line is longer";
    EXPECT_NE(circle[1], rhumb[1]);
    EXPECT_NEAR(rhumb[2], std::fmod(rhumb[1] + 180, 360), 1e-6) << "a rhumb line's reverse course";

    const QStringList north = tools.calcDirectGeoTask(54.5, 3.0, 0.0, 60.0, false);
    // Sixty nautical miles are 111.12 km, slightly less than a degree of latitude here on the
    // ellipsoid, so the end falls just short of 55°30'.
    ASSERT_EQ(north.size(), 2);
    EXPECT_TRUE(north[0].startsWith("55°29.")) << north[0].toStdString();
    EXPECT_EQ(north[1], "003°00.000'E");
    const QStringList east = tools.calcDirectGeoTask(54.5, 3.0, 90.0, 600.0, false);
    const QStringList eastRhumb = tools.calcDirectGeoTask(54.5, 3.0, 90.0, 600.0, true);
    EXPECT_NE(east, eastRhumb);
    EXPECT_TRUE(eastRhumb[0].startsWith("54°30.000'")) << "a rhumb line east keeps its latitude";
}

TEST(ToolsModelTest, NoAnswerReadsND)
{
    HostEnv env;
    ToolsModel tools;
    const struct
    {
        const char* name;
        double lat;
        // Null means the input itself must be turned down; otherwise it names the engine operation
        // made to fail, and `rhumb` must pick the branch that calls it.
        const char* failing;
        bool rhumb;
    } cases[] = {
        {"latitude beyond 90", 95.0, nullptr, false},
        {"NaN latitude", std::nan(""), nullptr, true},
        {"engine refuses great circle", 54.5, "directGreatCircle", false},
        {"engine refuses rhumb line", 54.5, "directRhumbLine", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failing)
            env.sdk->setGeodesyFailing(c.failing, true);
        const QStringList end = tools.calcDirectGeoTask(c.lat, 3.0, 45.0, 10.0, c.rhumb);
        EXPECT_EQ(end, QStringList({"N/D", "N/D"}));
        // The environment is shared by the cases, so the failure is lifted before the next one.
        if (c.failing)
            env.sdk->setGeodesyFailing(c.failing, false);
    }
    for (const char* operation : {"inverseGreatCircle", "inverseRhumbLine"}) {
        SCOPED_TRACE(operation);
        env.sdk->setGeodesyFailing(operation, true);
        // "inverse" has seven letters, so index 7 holds 'G' or 'R' and tells which line to ask
        // for.
        const QVector<double> answer = tools.calcReverseGeoTask(54.5, 3.0, 55.0, 4.0, operation[7] == 'R');
        ASSERT_EQ(answer.size(), 3);
        for (double v : answer)
            EXPECT_TRUE(std::isnan(v));
    }
}

TEST(ToolsModelTest, WithoutTheEngineTheAnswersAreEmpty)
{
    HostEnv env(true, false);
    ToolsModel tools;
    EXPECT_TRUE(tools.calcDirectGeoTask(54.5, 3.0, 45.0, 10.0, false).isEmpty());
    EXPECT_TRUE(tools.calcReverseGeoTask(54.5, 3.0, 55.0, 4.0, true).isEmpty());
    // One log entry for each of the two calls.
    EXPECT_EQ(env.logger->countContaining("sdk manager is nullptr"), 2u);
}

}  // namespace
