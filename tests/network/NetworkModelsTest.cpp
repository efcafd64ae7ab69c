/*
 * Both network models, built with their default arguments, must initialize without a Qt warning,
 * the devices model leaving its refresh timer running.
 */
#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "network/NetworkConnectionsModel.h"
#include "network/NetworkDevicesModel.h"

namespace {

TEST(NetworkModelsTest, InitializeListsWithoutWarnings)
{
    // Discards warnings collected earlier, so the final check sees only those raised here.
    testsupport::takeQtWarnings();
    korvel::ecs::gui::NetworkConnectionsModel connections;
    connections.initialize();
    korvel::ecs::gui::NetworkDevicesModel devices;
    devices.initialize();
    EXPECT_TRUE(devices.refreshTimer()->isActive());
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

}  // namespace
