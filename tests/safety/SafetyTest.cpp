/*
 * Exercises UKCManager and GroundingCheck directly, both with their dependencies absent and over a
 * host environment whose core has been initialized. The manager cases check what initialize() logs
 * and registers, when a setter signals, and how the entered chart values are taken over. Where a
 * HostEnv is used it is declared before the object under test, so that C++ destroys the object
 * first, while its environment still stands.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>

#include "common/ComponentFixture.h"
#include "safety/GroundingCheck.h"
#include "safety/UKCManager.h"
#include "settings/ChartSettings.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

using components_test::HostEnv;
using korvel::ecs::GroundingCheck;
using korvel::ecs::UKCManager;

TEST(UKCManagerTest, InitializeWithoutDependenciesLogsEach)
{
    HostEnv env(false);
    UKCManager ukc;
    // Initialization goes on past the first missing dependency: each of the four leaves its own
    // message.
    ukc.initialize();
    for (const char* text :
         {"ownship in nullptr", "settings in nullptr", "alerts manager in nullptr", "ecs settings in nullptr"})
        EXPECT_TRUE(env.logged(text, 4)) << text;
}

TEST(UKCManagerTest, InitializeCreatesTheWaterLevelAlertKeys)
{
    HostEnv env;
    UKCManager ukc;
    ukc.initialize();
    EXPECT_EQ(env.alerts->count("createKey", 3025), 1u);
    EXPECT_EQ(env.alerts->count("createKey", 3024), 1u);
    EXPECT_FALSE(env.logger->contains("alerts manager in nullptr"));
}

// A stored value changes (and is signalled) only when it really differs.
TEST(UKCManagerTest, SettersSignalRealChangesOnly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double stored, value;
        bool signalled;
    };
    // The tolerance scales with the value: 1e-13 on top of 0.0 counts as a change, the larger
    // 1e-12 on top of 10.0 does not, so no fixed epsilon satisfies both rows. NaN differs even
    // from NaN and is signalled again.
    const Case cases[] = {
        {0.0, 0.0, false},  {0.0, 1e-13, true}, {10.0, 10.0 + 1e-12, false},
        {10.0, 10.5, true}, {nan, nan, true},   {5.0, nan, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " -> " << c.value);
        UKCManager ukc;
        ukc.setSafetyDepth(c.stored);
        // Attached after the first store, so that only the second one is counted.
        QSignalSpy changed(&ukc, &UKCManager::safetyDepthChanged);
        ukc.setSafetyDepth(c.value);
        EXPECT_EQ(changed.count(), c.signalled ? 1 : 0);
    }
}

// With UKC management off the entered chart values are in force and followed.
TEST(UKCManagerTest, EnteredValuesApplyWhileUkcManagementIsOff)
{
    HostEnv env;
    env.initializeCore();
    auto* s = env.app->GetSettings();
    ASSERT_TRUE(s && s->ecsSettings() && s->chartSettings());
    using korvel::ecs::settings::ChartSettings;
    using korvel::ecs::settings::EcsSettings;
    // Written before the manager exists: the first values must come from initialize() itself, the
    // later 9.0 from following the setting.
    s->ecsSettings()->setSetting(EcsSettings::UKC_MANAGEMENT_ENABLED, false);
    s->chartSettings()->setSetting(ChartSettings::SAFETY_DEPTH, 12.0);
    s->chartSettings()->setSetting(ChartSettings::SAFETY_CONTOUR, 15.0);
    UKCManager ukc;
    ukc.initialize();
    EXPECT_FALSE(ukc.ukcEnabled());
    EXPECT_DOUBLE_EQ(ukc.safetyDepth(), 12.0);
    EXPECT_DOUBLE_EQ(ukc.safetyContour(), 15.0);

    QSignalSpy depth(&ukc, &UKCManager::safetyDepthChanged);
    s->chartSettings()->setSetting(ChartSettings::SAFETY_DEPTH, 9.0);
    EXPECT_DOUBLE_EQ(ukc.safetyDepth(), 9.0);
    EXPECT_EQ(depth.count(), 1);
}

TEST(GroundingCheckTest, RunsOnlyWithItsSettingsAndStopsOnShutdown)
{
    {
        HostEnv env(false);
        GroundingCheck check;
        check.initialize();
        EXPECT_FALSE(check.isRunning());
        EXPECT_TRUE(env.logged("settings is nullptr", 4));
    }
    HostEnv env;
    env.initializeCore();
    GroundingCheck check;
    check.initialize();
    EXPECT_TRUE(check.isRunning());
    check.shutdown();
    EXPECT_FALSE(check.isRunning());
}
