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

}  // namespace viewmodels_test
