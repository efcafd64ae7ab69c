#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ViewModelFixture.h"
#include "routes/VoyageWidgetModel.h"

namespace {

using namespace korvel::ecs::gui;
using namespace viewmodels_test;

using VoyageWidgetsTest = EcsSettingsTest;

TEST_F(VoyageWidgetsTest, VoyageWidgetFollowsTheDateFormat)
{
    using korvel::ecs::settings::EcsSettings;
    ecs->setSetting(EcsSettings::UNITS_DATE_FORMAT, 1, false);
    VoyageWidgetModel model;
    model.initialize();
    EXPECT_EQ(model.dateFormat(), 1);
    QSignalSpy spy(&model, &VoyageWidgetModel::dateFormatChanged);
    ecs->setSetting(EcsSettings::UNITS_DATE_FORMAT, 2, false);
    ecs->setSetting(EcsSettings::UNITS_DATE_FORMAT, 2, false);
    EXPECT_EQ(model.dateFormat(), 2);
    EXPECT_EQ(spy.count(), 1);
}

}  // namespace
