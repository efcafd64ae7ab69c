// The lookup header: a missing object is reported on the caller's line, in the caller's words
// and at the caller's severity; a present object and a quiet lookup log nothing.
#include <gtest/gtest.h>

#include <string>

#include "FakeSensorManager.h"
#include "common/CoreReset.h"
#include "common/LoggedFixture.h"
#include "core/App.h"
#include "core/Lookup.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using namespace korvel::ecs;

namespace {

class LookupTest : public testsupport::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        m_app = testsupport::freshApp();
    }
    void TearDown() override
    {
        testsupport::releaseCore();
        LoggedTest::TearDown();
    }

    // The line as the log writes it for this file, `line` and this test's body.
    static std::string logged(int line, const char* text)
    {
        return std::string("[Ecdis] ") + __FILE__ + ":" + std::to_string(line) + " TestBody() " + text;
    }

    App* m_app = nullptr;
};

TEST_F(LookupTest, AMissingObjectIsReportedOnTheCallersLineInItsWords)
{
    const int line = __LINE__ + 1;
    EXPECT_EQ(lookup::settings(), nullptr);
    EXPECT_EQ(lookup::ownShip("ownship in nullptr"), nullptr);
    EXPECT_EQ(lookup::routes({"Routes is nullptr", 0}), nullptr);
    EXPECT_FALSE(lookup::sensorManager());
    EXPECT_EQ(lookup::sdkScene(QStringLiteral("main")), nullptr);

    const auto lines = m_logger->lines();
    ASSERT_EQ(lines.size(), 5u);
    const struct
    {
        int severity;
        std::string text;
    } expected[] = {{4, logged(line, "Settings is nullptr")},
                    {4, logged(line + 1, "ownship in nullptr")},
                    {0, logged(line + 2, "Routes is nullptr")},
                    {4, logged(line + 3, "sensor manager is nullptr")},
                    {4, logged(line + 4, "sdkScene is nullptr")}};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].severity, expected[i].severity) << i;
        EXPECT_EQ(lines[i].text, expected[i].text) << i;
    }
}

TEST_F(LookupTest, PresentObjectsAndQuietLookupsLogNothing)
{
    auto sensors = std::make_shared<sim::FakeSensorManager>();
    m_app->setSensorManager(sensors);
    EXPECT_EQ(lookup::sensorManager(), sensors);
    EXPECT_EQ(lookup::app(), m_app);
    EXPECT_EQ(lookup::settings(lookup::quiet), nullptr);
    EXPECT_EQ(lookup::guiRoot(lookup::quiet), nullptr);
    EXPECT_EQ(lookup::messages(), nullptr);  // messages are dropped without a word
    EXPECT_TRUE(m_logger->lines().empty());
}

}  // namespace
