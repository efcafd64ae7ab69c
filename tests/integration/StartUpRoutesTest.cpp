// The routes stored in the host's database are in the route store once the module has started.
#include <gtest/gtest.h>

#include "common/HostFixture.h"
#include "common/RouteFixture.h"
#include "gui/GuiBase.h"
#include "routes/Routes.h"
#include "common/TestSupport.h"

// Two routes go into the database before the core is initialised. The store stays empty until the
// GUI emits scenesReady, which sets off the load.
ECS_STARTS_THREADS;

TEST(StartUpRoutes, TheStoreLoadsTheStoredRoutesWhenTheScenesAreReady)
{
    testsupport::HostEnv env;
    for (const wchar_t* uid : {L"first", L"second"})
        ASSERT_TRUE(env.routesDb->database()->insertRoute(routetest::fullRoute(uid)));
    env.initializeCore();
    korvel::ecs::Routes* routes = env.app->GetRoutes();
    ASSERT_TRUE(routes);
    EXPECT_TRUE(routes->getRoutes()->empty()) << "nothing before the start";

    emit env.app->GetGui()->scenesReady();
    // The load need not be finished when the emit returns, hence the wait; front() is read only
    // once both routes are in.
    ASSERT_TRUE(routetest::waitUntil([&] { return routes->getRoutes()->size() == 2; }));
    EXPECT_EQ(routes->getRoutes()->front()->uid, L"first");
    EXPECT_FALSE(env.logger->contains("routesDb", 4));
}
