// Markers and manual chart updates.
#include <gtest/gtest.h>

#include <QGeoCoordinate>
#include <QTimer>

#include "common/ViewModelFixture.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/MarkersModel.h"

namespace {

using namespace korvel::ecs::gui;
using namespace viewmodels_test;

TEST(PublishingModelsTest, ManualUpdatesCleanupEverySixHours)
{
    ManualUpdates manual;
    EXPECT_EQ(manual.purgeTimer(), nullptr);
    EXPECT_TRUE(manual.initialize());
    ASSERT_NE(manual.purgeTimer(), nullptr);
    EXPECT_EQ(manual.purgeTimer()->interval(), 6 * 60 * 60 * 1000);
    EXPECT_TRUE(manual.purgeTimer()->isActive());
}

TEST(MarkersModelTest, DistanceAndBearingFollowOwnShip)
{
    HostEnv env;
    env.markers->insertMarker({1, QGeoCoordinate(60.0, 10.0), 0, 0, 0});
    MarkersModel model;  // loads the markers at construction
    ASSERT_EQ(model.rowCount(), 1);
    model.onOwnShipPositionChanged(99999, 99999);  // no position: values stay
    EXPECT_DOUBLE_EQ(model.rows().at(0).value("distance").toDouble(), 0.0);

    model.onOwnShipPositionChanged(59.0, 10.0);  // one degree south of the marker
    const QVariantMap row = model.rows().at(0);
    EXPECT_NEAR(row.value("distance").toDouble(), 60.0, 0.5);
    EXPECT_NEAR(row.value("bearing").toDouble(), 0.0, 0.01);
    EXPECT_NEAR(row.value("reverseBearing").toDouble(), 180.0, 0.01);

    env.markers->setRefuseAll(true);
    EXPECT_FALSE(model.reload());
    EXPECT_TRUE(env.logged("failed to read markers"));
}

}  // namespace
