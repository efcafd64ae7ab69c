// The route editor and list: their sub-models and start.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ViewModelFixture.h"
#include "core/Lookup.h"
#include "planning/RoutesEditModel.h"
#include "planning/RoutesEventModel.h"
#include "planning/RoutesListModel.h"
#include "common/TestSupport.h"

// Checks that the route edit and list models are the QObject parents of their sub-models, and that
// the edit model takes its store and scene from a started core.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using namespace viewmodels_test;

TEST(RouteEditorTest, SubModelsBelongToTheirOwners)
{
    QObject root;
    auto* edit = new RoutesEditModel(&root);
    auto* list = new RoutesListModel(&root);
    ASSERT_NE(edit->eventModel(), nullptr);
    ASSERT_NE(edit->hazardsModel(), nullptr);
    ASSERT_NE(list->getEncsModel(), nullptr);
    // A QObject deletes its children, so this parent ties the sub-model's life to the model that
    // hands it out.
    EXPECT_EQ(edit->eventModel()->parent(), edit);
    EXPECT_EQ(edit->hazardsModel()->parent(), edit);
    EXPECT_EQ(list->getEncsModel()->parent(), list);
}

TEST(RouteEditorTest, InitializeTakesTheRouteStore)
{
    HostEnv env;
    env.initializeCore();
    RoutesEditModel edit;
    // Comes after initializeCore, which makes the store compared below.
    edit.initialize();
    EXPECT_EQ(edit.routes(), env.app->GetRoutes());
    EXPECT_EQ(edit.scene(), korvel::ecs::lookup::sceneItem("main", korvel::ecs::lookup::quiet));
}

}  // namespace
