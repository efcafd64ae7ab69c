// Markers and manual chart updates.
#include <gtest/gtest.h>

#include <QGeoCoordinate>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "common/ViewModelFixture.h"
#include "userobjects/ManualUpdates.h"
#include "userobjects/MarkersModel.h"
#include "common/TestSupport.h"

// Checks the purge timer of the manual updates object, then the markers model against a fake
// database. The marker tests compare the model's list with the database's after changes, so a
// difference between the two shows. Making the database refuse everything, or removing it,
// separates creating and deleting, which need its consent, from moving a marker, which does not.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using namespace viewmodels_test;

TEST(PublishingModelsTest, ManualUpdatesCleanupEverySixHours)
{
    ManualUpdates manual;
    EXPECT_EQ(manual.purgeTimer(), nullptr);
    EXPECT_TRUE(manual.initialize());
    ASSERT_NE(manual.purgeTimer(), nullptr);
    // The interval is in milliseconds, 21,600,000 for six hours, which fits an int.
    EXPECT_EQ(manual.purgeTimer()->interval(), 6 * 60 * 60 * 1000);
    EXPECT_TRUE(manual.purgeTimer()->isActive());
}

int indexAt(const MarkersModel& model, int row)
{
    return model.markers().at(static_cast<size_t>(row)).index;
}

std::vector<int> storedIndices(const sim::FakeMarkersDatabase& db)
{
    std::vector<int> indices;
    for (const Marker& m : db.markers())
        indices.push_back(m.index);
    // Sorted so that the comparison is about which indices are stored and not about the order the
    // database keeps them in.
    std::sort(indices.begin(), indices.end());
    return indices;
}

TEST(MarkersModelTest, PlacingTakesTheSmallestFreeIndexUpToFour)
{
    HostEnv env;
    // Both markers go in before the model is constructed, because the model reads the database at
    // that moment.
    env.markers->insertMarker({3, QGeoCoordinate(60.0, 10.0), 0, 0, 0});
    env.markers->insertMarker({1, QGeoCoordinate(60.1, 10.0), 0, 0, 0});
    MarkersModel model;
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(indexAt(model, 0), 3);  // as the database gave them, until the next creation

    // With 3 and 1 taken, latitude 61 gets index 2 and latitude 62 gets index 4. The third finds
    // none of the four free and is dropped.
    for (double lat : {61.0, 62.0, 63.0})
        model.createMarker(QGeoCoordinate(lat, 11.0));
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(storedIndices(*env.markers), (std::vector<int>{1, 2, 3, 4}));
    // A creation also puts the rows in index order, so row 0 now holds index 1.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(indexAt(model, row), row + 1);
    EXPECT_EQ(model.markers().at(1).position.latitude(), 61.0);

    // The argument is a marker's index, not its row. The next creation fills the gap, and the new
    // marker appears in row 1 between indices 1 and 3.
    model.deleteMarker(2);
    EXPECT_EQ(storedIndices(*env.markers), (std::vector<int>{1, 3, 4}));
    model.createMarker(QGeoCoordinate(64.0, 11.0));
    EXPECT_EQ(indexAt(model, 1), 2);
    EXPECT_EQ(model.markers().at(1).position.latitude(), 64.0);

    model.updateMarkerPosition(3, QGeoCoordinate(65.0, 12.0));
    for (const Marker& m : env.markers->markers()) {
        if (m.index == 3) {
            EXPECT_EQ(m.position, QGeoCoordinate(65.0, 12.0));
        }
    }
    EXPECT_EQ(model.markers().at(2).position.latitude(), 65.0);
}

TEST(MarkersModelTest, RefusalsLeaveTheListButADragMovesItFirst)
{
    HostEnv env;
    MarkersModel model;
    env.markers->setRefuseAll(true);
    model.createMarker(QGeoCoordinate(60.0, 10.0));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(env.logged("Inserting marker error"));

    env.markers->setRefuseAll(false);
    model.createMarker(QGeoCoordinate(60.0, 10.0));
    // The refused deletion below must leave the row in place, since the marker is still stored.
    env.markers->setRefuseAll(true);
    model.deleteMarker(1);
    ASSERT_EQ(model.rowCount(), 1);
    // The dragged marker stays where it was dropped, though the database refused it.
    model.updateMarkerPosition(1, QGeoCoordinate(61.0, 10.0));
    EXPECT_EQ(model.markers().at(0).position.latitude(), 61.0);
    EXPECT_EQ(env.markers->markers().at(0).position.latitude(), 60.0);

    env.app->setMarkersDatabase({});
    model.createMarker(QGeoCoordinate(62.0, 10.0));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(env.logged("markersDB is nullptr"));
}

}  // namespace
