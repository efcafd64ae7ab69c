// The module's table of view models: one GUI root keeps the models of both tables by name, so a
// name used twice would lose a model; each place in an order is taken once, and a row with a
// place in the post-initialisation has its step.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "plugin/ViewModels.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::ViewModelRow;
using korvel::ecs::gui::ViewModelTable;

namespace {

TEST(ViewModelsTest, NamesAndPlacesAreTakenOnce)
{
    std::set<std::string> names;
    for (const ViewModelTable& table :
         {korvel::ecs::gui::baseViewModels(), korvel::ecs::gui::applicationViewModels()}) {
        std::set<int> published;
        std::set<int> started;
        for (const ViewModelRow& row : table) {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(names.insert(row.name).second);
            EXPECT_NE(row.make, nullptr);
            if (row.publishAt > 0) {
                EXPECT_TRUE(published.insert(row.publishAt).second);
            }
            if (row.initializeAt > 0) {
                EXPECT_TRUE(started.insert(row.initializeAt).second);
                EXPECT_NE(row.initialize, nullptr);
            }
        }
    }
}

}  // namespace
