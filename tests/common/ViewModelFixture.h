#pragma once
#include <gtest/gtest.h>

#include "common/HostFixture.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"

namespace viewmodels_test {

using testsupport::freshApp;
using testsupport::HostEnv;
using testsupport::sensor;

// A started core and its application settings.
struct EcsSettingsTest : ::testing::Test
{
    HostEnv env;
    korvel::ecs::settings::EcsSettings* ecs = nullptr;
    void SetUp() override
    {
        env.initializeCore();
        ecs = env.app->GetSettings()->ecsSettings();
        ASSERT_NE(ecs, nullptr);
    }
};

// A started core whose sensors component feeds the model under test.
struct SensorFedTest : ::testing::Test
{
    HostEnv env;
    void SetUp() override { env.initializeCore(); }
    korvel::ecs::sensorsProc::Sensors* sensors() const { return env.app->GetSensors(); }
};

}  // namespace viewmodels_test
