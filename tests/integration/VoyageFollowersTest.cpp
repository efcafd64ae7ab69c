// View models of several folders that follow the route store and the voyage processor.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ViewModelFixture.h"
#include "planning/RoutesListModel.h"
#include "routes/VoyageProcessor.h"
#include "routes/VoyageWidgetModel.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using namespace viewmodels_test;

TEST(RouteEditorTest, WithoutCoreComponentsNothingIsFollowed)
{
    HostEnv env(false);
    RoutesListModel list;
    list.initialize();
    VoyageWidgetModel voyage;
    voyage.initialize();
    EXPECT_TRUE(env.logged("routes is nullptr"));
    EXPECT_TRUE(env.logged("voyage processor is nullptr"));
    EXPECT_EQ(voyage.rowCount(), 0);
}

}  // namespace
