#pragma once
// A started core with the targets' monitoring stopped, so that a test moves the engine's targets
// itself; a Qt warning during the test fails it.
#include <gtest/gtest.h>

#include <memory>

#include "SceneFBO.h"
#include "common/HostFixture.h"
#include "common/TestSupport.h"
#include "core/Lookup.h"
#include "targets/Targets.h"

namespace targetstest {

class TargetsCoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testsupport::takeQtWarnings();
        sim::registerEngineQmlTypes();
        env = std::make_unique<testsupport::HostEnv>();
        env->initializeCore();
        if (auto* core = korvel::ecs::lookup::targets(korvel::ecs::lookup::quiet))
            core->stop();
    }
    // Call after the test's own objects are gone.
    void endCore()
    {
        env.reset();
        EXPECT_TRUE(testsupport::takeQtWarnings().isEmpty());
    }

    std::unique_ptr<testsupport::HostEnv> env;
};

}  // namespace targetstest
