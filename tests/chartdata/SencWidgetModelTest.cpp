#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "chartdata/SencWidgetModel.h"
#include "common/ViewModelFixture.h"

namespace {

using namespace korvel::ecs::gui;
using namespace viewmodels_test;

TEST(SencWidgetModelTest, OwnsItsModelsAndLoadsTheDatasetTree)
{
    HostEnv env;
    SencWidgetModel model;
    for (QObject* sub : std::initializer_list<QObject*>{model.GetSACertsModel(), model.GetSencTreeModel(),
                                                        model.GetJournalTable(), model.GetSencUpdateListModel()}) {
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->parent(), &model);
    }
    ASSERT_NE(model.GetSencUpdateListModel()->getUpdateRecordsModel(), nullptr);
    EXPECT_EQ(model.GetSencUpdateListModel()->getUpdateRecordsModel()->parent(), model.GetSencUpdateListModel());

    std::vector<std::shared_ptr<IChartDataSet>> datasets;
    env.sdk->sencManager()->getDatasets(datasets);
    model.initialize();
    EXPECT_EQ(model.GetSencTreeModel()->rowCount(), static_cast<int>(datasets.size()));

    env.sdk->fakeSencManager().setDatasetsFail(true);
    EXPECT_FALSE(model.GetSencTreeModel()->reload());
    EXPECT_TRUE(env.logged("failed to get datasets"));
}

TEST(SencWidgetModelTest, WithoutTheChartEngineTheTreeStaysEmpty)
{
    HostEnv env(false);
    SencWidgetModel model;
    model.initialize();
    EXPECT_TRUE(env.logged("senc manager is nullptr"));
    EXPECT_EQ(model.GetSencTreeModel()->rowCount(), 0);
}

}  // namespace
