// View models of several folders that follow the route store and the voyage processor.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ViewModelFixture.h"
#include "planning/RoutesListModel.h"
#include "routes/VoyageProcessor.h"
#include "routes/VoyageWidgetModel.h"
#include "safety/GroundCheckWidgetModel.h"

namespace {

using namespace korvel::ecs::gui;
using namespace viewmodels_test;

// The grounding-check widget holds rows only while a voyage is monitored.
template<class M> void expectRowsFollowTheVoyage(HostEnv& env)
{
    auto* voyage = env.app->GetVoyageProcessor();
    ASSERT_NE(voyage, nullptr);
    M model;
    model.initialize();
    EXPECT_FALSE(model.isVoyageActive());
    QSignalSpy active(&model, &M::isVoyageActiveChanged);
    voyage->onVoyageActivated(static_cast<StartVoyageResult>(0));
    EXPECT_TRUE(model.isVoyageActive());
    model.setRows({{{"name", "a"}}});
    voyage->onVoyageDeactivated();
    EXPECT_FALSE(model.isVoyageActive());
    EXPECT_EQ(model.rowCount(), 0);
    voyage->onVoyageDeactivated();  // already inactive
    EXPECT_EQ(active.count(), 2);
}

using VoyageWidgetsTest = EcsSettingsTest;

TEST_F(VoyageWidgetsTest, RowsFollowTheVoyage)
{
    expectRowsFollowTheVoyage<GroundCheckWidgetModel>(env);
}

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
