// The sensors page list, discrepancies, synchronisation state and the sensor-fed models.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ViewModelFixture.h"
#include "korvel/sync/ISynchronizationPlugin.h"
#include "sensors/DeadReconingModel.h"
#include "sensors/DeviceNodesSettings.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/ObservationModel.h"
#include "sensors/SensorsListModel.h"
#include "sensors/Sensors.h"
#include "sensors/SyncModel.h"

namespace {

using namespace korvel::ecs::gui;
using namespace korvel::sensors;
using namespace viewmodels_test;

TEST(SensorsListModelTest, ReadsTheHostListAndPicksByType)
{
    HostEnv env;
    env.sensorManager->setConfigs({sensor("a1", SensorType::Arpa), sensor("e1", SensorType::Echo),
                                   sensor("e2", SensorType::Echo, false), sensor("g1", SensorType::Position)});
    SensorsListModel model;
    QSignalSpy listChanged(&model, &SensorsListModel::sensorsListChanged);
    model.initialize();
    EXPECT_EQ(listChanged.count(), 1);
    ASSERT_EQ(model.getSensors().size(), 4u);
    ASSERT_EQ(model.rowCount(), 4);

    const auto echoes = model.getSpecificSensors(SensorType::Echo);
    ASSERT_EQ(echoes.size(), 2u);
    EXPECT_EQ(echoes[0].id, "e1");
    EXPECT_EQ(echoes[1].id, "e2");
    EXPECT_TRUE(model.getSpecificSensors(SensorType::Weather).empty());

    // Sorted by type: position, echo, echo, ARPA.
    const auto typeText = [&](int row) {
        return model.getSensorTypeText(model.data(model.index(row), SensorsListModel::TypeRole).toInt());
    };
    EXPECT_EQ(typeText(0), "Position");
    EXPECT_EQ(typeText(1), "Echo");
    EXPECT_EQ(typeText(3), "ARPA");
}

TEST(SensorsListModelTest, EditedParametersAreReReadOnlyWhenAccepted)
{
    HostEnv env;
    env.sensorManager->setConfigs({sensor("g1", SensorType::Position)});
    SensorsListModel model;
    model.initialize();
    QSignalSpy changed(&model, &SensorsListModel::sensorParametersChanged);
    EXPECT_FALSE(model.setEditableSensorParameters({{"PosX", 1.0}})) << "no sensor edited";
    model.editDevice(0);

    ASSERT_TRUE(model.setEditableSensorParameters({{"Name", "GPS"}, {"PosX", 12.5}, {"PosY", -3.0}}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FLOAT_EQ(model.getSensors().at(0).posX, 12.5f);
    EXPECT_FLOAT_EQ(model.getSensors().at(0).posY, -3.0f);

    env.sensorManager->refuse("changeSensor");
    EXPECT_FALSE(model.setEditableSensorParameters({{"Name", "GPS"}, {"PosX", 1.0}}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FLOAT_EQ(model.getSensors().at(0).posX, 12.5f);
}

TEST(SensorsListModelTest, DiscrepanciesAreToldPerSource)
{
    HostEnv env;
    env.sensorManager->setConfigs({sensor("g2", SensorType::Position), sensor("h2", SensorType::Heading)});
    SensorsListModel model;
    QSignalSpy spy(&model, &SensorsListModel::sensorDiscrepancyChanged);

    SensorDataDifferenceEvent heading;
    heading.dataType = static_cast<int>(SensorDatatype::CompassHeading);
    heading.sensorId = "h2";
    auto diff = std::make_shared<HeadingDifference>();
    diff->value = 2.5;
    heading.difference = diff;
    model.setDiscrepansy(heading);

    SensorDataDifferenceEvent position;
    position.dataType = static_cast<int>(SensorDatatype::GnssLatLon);
    position.sensorId = "g2";
    auto pos = std::make_shared<PositionDifference>();
    pos->latitude = 59.5;
    pos->longitude = 10.5;
    position.difference = pos;
    model.setDiscrepansy(position);

    diff->value = 4.0;
    model.setDiscrepansy(heading);

    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), "h2");
    EXPECT_EQ(spy.at(0).at(1).toList(), QVariantList{2.5});
    EXPECT_EQ(spy.at(1).at(0).toString(), "g2");
    const QVariantList values = spy.at(1).at(1).toList();
    ASSERT_EQ(values.size(), 4) << "with the engine: bearing and distance too";
    EXPECT_DOUBLE_EQ(values[0].toDouble(), 59.5);
    EXPECT_DOUBLE_EQ(values[1].toDouble(), 10.5);
    EXPECT_EQ(spy.at(2).at(1).toList(), QVariantList{4.0});
}

TEST(SensorsListModelTest, WithoutSensorManagerNothingIsRecorded)
{
    HostEnv env(false);
    SensorsListModel model;
    QSignalSpy spy(&model, &SensorsListModel::sensorDiscrepancyChanged);
    model.setDiscrepansy({});
    model.initialize();
    model.portConnectionStatusChanged("COM1 connected");
    EXPECT_TRUE(env.logged("sensor manager is nullptr"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(SyncModelTest, StatusSetsProgressAndResult)
{
    using S = korvel::sync::SyncProcessStatusStruct;
    struct Step
    {
        int status;
        bool inProgress;
        bool success;
        int successSignals;  // total so far
        int progressSignals;  // total so far
    };
    const Step steps[] = {
        {1, true, false, 0, 1},  {2, false, true, 1, 2},  {2, false, true, 2, 2}, {1, true, true, 2, 3},
        {3, false, false, 3, 4}, {0, false, false, 3, 4}, {1, true, false, 3, 5}, {7, false, false, 3, 6},
    };
    SyncModel model;
    EXPECT_FALSE(model.syncInProgress());
    EXPECT_FALSE(model.syncSuccess());
    QSignalSpy success(&model, &SyncModel::syncSuccessChanged);
    QSignalSpy progress(&model, &SyncModel::syncInProgressChanged);
    // Whoever hears the end of a run reads its result.
    QList<bool> resultSeenAtEnd;
    QObject::connect(&model, &SyncModel::syncInProgressChanged, [&](bool running) {
        if (!running)
            resultSeenAtEnd << model.syncSuccess();
    });
    for (const Step& step : steps) {
        S status;
        status.status = step.status;
        model.onSyncStatusChanged(status);
        EXPECT_EQ(model.syncInProgress(), step.inProgress) << "status " << step.status;
        EXPECT_EQ(model.syncSuccess(), step.success) << "status " << step.status;
        EXPECT_EQ(success.count(), step.successSignals) << "status " << step.status;
        EXPECT_EQ(progress.count(), step.progressSignals) << "status " << step.status;
    }
    EXPECT_EQ(success.at(0).at(0).toBool(), true);
    EXPECT_EQ(success.at(2).at(0).toBool(), false);
    EXPECT_EQ(resultSeenAtEnd, (QList<bool>{true, false, false}));
}

TEST_F(SensorFedTest, DeadReckoningFollowsTheHostOnPositionData)
{
    DeadReconingModel model;
    model.initialize();
    QSignalSpy spy(&model, &DeadReconingModel::isDeadReckoningChanged);
    env.sensorManager->setDeadReckoning(true);
    SensorDataEvent position;
    position.dataType = SensorDatatype::GnssLatLon;
    emit sensors()->sensorDataReceived(position);
    EXPECT_TRUE(model.isDeadReckoning());
    emit sensors()->sensorDataReceived(position);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(SensorFedTest, ObservationDevicesAreTheActivePositionHeadingAndRadarSources)
{
    env.sensorManager->setConfigs({sensor("g1", SensorType::Position), sensor("e1", SensorType::Echo),
                                   sensor("h1", SensorType::Heading, false), sensor("a1", SensorType::Arpa)});
    ObservationModel model;
    model.initialize();
    EXPECT_EQ(model.devices(), (QStringList{"name-g1", "name-a1"}));
    EXPECT_EQ(model.devicesTimer()->interval(), 60000);
    EXPECT_TRUE(model.devicesTimer()->isActive());

    env.sensorManager->setConfigs({sensor("h1", SensorType::Heading)});
    emit sensors()->sensorConfigChanged(sensor("h1", SensorType::Heading));
    EXPECT_EQ(model.devices(), QStringList{"name-h1"});
}

TEST_F(SensorFedTest, DeviceNodesListThisStationWithItsRole)
{
    env.app->setBridgeModule(std::make_shared<sim::FakeBridgeModule>());
    DeviceNodesSettings model;
    EXPECT_TRUE(model.initialize()) << "the bridge module gives no list";
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(env.logged("[Brevant]", 4));
    EXPECT_TRUE(env.logged("failed to get online nodes", 4));

    // The first refresh adds this station's own row, and the row follows the role.
    auto* handler = env.app->GetMasterSlaveHandler();
    handler->initialize();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0), DeviceNodesSettings::IdRole).toString(), "");
    EXPECT_FALSE(model.data(model.index(0), DeviceNodesSettings::MasterRole).toBool());
    handler->setIsMaster(true);
    EXPECT_TRUE(model.data(model.index(0), DeviceNodesSettings::MasterRole).toBool());
}

}  // namespace
