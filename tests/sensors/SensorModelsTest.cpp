// The sensors page list, discrepancies, synchronisation state and the sensor-fed models.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <climits>

#include "common/ViewModelFixture.h"
#include "gui/GuiBase.h"
#include "korvel/sensors/SensorData.h"
#include "korvel/sync/ISynchronizationPlugin.h"
#include "sensors/DeadReconingModel.h"
#include "sensors/DeviceNodesSettings.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/SensorsListModel.h"
#include "sensors/Sensors.h"
#include "sensors/SyncModel.h"
#include "shell/MessagesModel.h"
#include "common/TestSupport.h"

// Drives the GUI models that live on sensor data and reads them back through their signals, roles
// and getters. The list and discrepancy tests call the model directly, the synchronisation test
// feeds it a table of status codes, and the dead reckoning tests emit a datum from the sensors
// object. For dead reckoning the order matters: the tests change the fake sensor manager first and
// then emit a datum, because the mode check and the drift timer line are worked out when a datum
// arrives. Alerts, log lines and permanent messages are read from the shared test environment.
ECS_STARTS_THREADS;

namespace {

using namespace korvel::ecs::gui;
using namespace korvel::sensors;
using namespace viewmodels_test;

// The configurations are set before initialize(), because that call is what reads them. The spy is
// connected before it too, so the single list change it announces is counted.
TEST(SensorsListModelTest, ReadsTheHostListAndPicksByType)
{
    testsupport::HostEnv env;
    env.sensorManager->setConfigs({sensor("a1", SensorType::Arpa), sensor("e1", SensorType::Echo),
                                   sensor("e2", SensorType::Echo, false), sensor("g1", SensorType::Position)});
    SensorsListModel model;
    QSignalSpy listChanged(&model, &SensorsListModel::sensorsListChanged);
    model.initialize();
    EXPECT_EQ(listChanged.count(), 1);
    ASSERT_EQ(model.getSensors().size(), 4u);
    ASSERT_EQ(model.rowCount(), 4);

    // Filtering by type keeps the order of the host list, e1 before e2, and also returns e2, which
    // was built with a false flag.
    const auto echoes = model.getSpecificSensors(SensorType::Echo);
    ASSERT_EQ(echoes.size(), 2u);
    EXPECT_EQ(echoes[0].id, "e1");
    EXPECT_EQ(echoes[1].id, "e2");
    // A type that no sensor has gives an empty list, not an error.
    EXPECT_TRUE(model.getSpecificSensors(SensorType::Weather).empty());

    // Sorted by type: position, echo, echo, ARPA.
    const auto typeText = [&](int row) {
        // The text is looked up from the row's TypeRole value, so the test follows the order the
        // view shows and not the order of the host list.
        return model.getSensorTypeText(model.data(model.index(row), SensorsListModel::TypeRole).toInt());
    };
    EXPECT_EQ(typeText(0), "Position");
    EXPECT_EQ(typeText(1), "Echo");
    // The ARPA sensor a1 was first in the host list, so finding it in the last row shows that the
    // rows were really sorted.
    EXPECT_EQ(typeText(3), "ARPA");
}

TEST(SensorsListModelTest, EditedParametersAreReReadOnlyWhenAccepted)
{
    testsupport::HostEnv env;
    env.sensorManager->setConfigs({sensor("g1", SensorType::Position)});
    SensorsListModel model;
    model.initialize();
    QSignalSpy changed(&model, &SensorsListModel::sensorParametersChanged);
    // Parameters can only be stored for a sensor picked with editDevice(); before that the call
    // returns false and sends no signal.
    EXPECT_FALSE(model.setEditableSensorParameters({{"PosX", 1.0}})) << "no sensor edited";
    model.editDevice(0);

    ASSERT_TRUE(model.setEditableSensorParameters({{"Name", "GPS"}, {"PosX", 12.5}, {"PosY", -3.0}}));
    EXPECT_EQ(changed.count(), 1);
    // The page hands over doubles and the configuration is compared as float. 12.5 and -3.0 have
    // exact float values, so no rounding enters.
    EXPECT_FLOAT_EQ(model.getSensors().at(0).posX, 12.5f);
    EXPECT_FLOAT_EQ(model.getSensors().at(0).posY, -3.0f);

    // From here the fake turns down changeSensor. The model must then return false, stay silent
    // and go on showing 12.5, so the page does not display a value the host did not take.
    env.sensorManager->refuse("changeSensor");
    EXPECT_FALSE(model.setEditableSensorParameters({{"Name", "GPS"}, {"PosX", 1.0}}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FLOAT_EQ(model.getSensors().at(0).posX, 12.5f);
}

TEST(SensorsListModelTest, DiscrepanciesAreToldPerSource)
{
    testsupport::HostEnv env;
    env.sensorManager->setConfigs({sensor("g2", SensorType::Position), sensor("h2", SensorType::Heading)});
    SensorsListModel model;
    QSignalSpy spy(&model, &SensorsListModel::sensorDiscrepancyChanged);

    SensorDataDifferenceEvent heading;
    heading.dataType = static_cast<int>(SensorDatatype::CompassHeading);
    heading.sensorId = "h2";
    // The difference is kept in a local shared pointer as well as in the event, so its value can
    // be changed later without building a new event.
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

    // Writes through the pointer the heading event already holds, so the same event now carries
    // 4.0 instead of 2.5.
    diff->value = 4.0;
    model.setDiscrepansy(heading);

    // Three calls give three signals in call order, and the second heading does not replace the
    // first one. The count is asserted because the lines below index into the spy.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), "h2");
    EXPECT_EQ(spy.at(0).at(1).toList(), QVariantList{2.5});
    EXPECT_EQ(spy.at(1).at(0).toString(), "g2");
    const QVariantList values = spy.at(1).at(1).toList();
    // A heading difference is told as one value, a position difference as four: latitude,
    // longitude, bearing and distance. The last two are only counted here, not compared.
    ASSERT_EQ(values.size(), 4) << "with the engine: bearing and distance too";
    EXPECT_DOUBLE_EQ(values[0].toDouble(), 59.5);
    EXPECT_DOUBLE_EQ(values[1].toDouble(), 10.5);
    EXPECT_EQ(spy.at(2).at(1).toList(), QVariantList{4.0});
}

TEST(SensorsListModelTest, WithoutSensorManagerNothingIsRecorded)
{
    // The argument leaves the environment without a sensor manager. The model has to log that and
    // stay empty through every call below.
    testsupport::HostEnv env(false);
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
    // One row is a status code with the flags expected after it and the running signal totals, so
    // a signal too many in one step also fails the later rows.
    struct Step
    {
        int status;
        bool inProgress;
        bool success;
        int successSignals;  // total so far
        int progressSignals;  // total so far
    };
    // Status 1 starts a run and keeps the previous result, 2 ends it with success and 3 without. A
    // repeated 2 sends the success signal again, from 1 to 2, though the flag does not change,
    // while progress stays at 2. Status 0 after the end changes nothing, and 7 ends a run without
    // a success signal.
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
    // Reads the result from inside the progress signal. This passes only if the model stores the
    // new result before it announces that the run is over.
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
    // The third success signal belongs to status 3, which reports false.
    EXPECT_EQ(success.at(2).at(0).toBool(), false);
    // Runs end three times in the table: with 2 after 1, with 3 after 1, and with 7 after 1. The
    // repeated 2 and the 0 are no new ends and add no entry.
    EXPECT_EQ(resultSeenAtEnd, (QList<bool>{true, false, false}));
}

struct DeadReckoningTest : SensorFedTest
{
    DeadReconingModel model;
    void SetUp() override
    {
        // The base fixture comes first, since it provides the environment that the model's
        // initialize() then uses.
        SensorFedTest::SetUp();
        ASSERT_TRUE(model.initialize());
    }
    // The defaults give a position datum without a record. That is enough to run the mode check,
    // which needs a datum but not its contents.
    void datum(SensorDatatype type = SensorDatatype::GnssLatLon, std::shared_ptr<SensorData> data = {})
    {
        SensorDataEvent event;
        event.dataType = type;
        event.data = std::move(data);
        // Emits the signal of the sensors object directly, so the datum reaches the model without
        // passing the intake rules in setData().
        emit sensors()->sensorDataReceived(event);
    }
    // Raises and rectifications of the mode alert `title` ("dr", "ep").
    size_t calls(const std::string& op, const std::string& title) const
    {
        size_t n = 0;
        // Both mode alerts use the id 3119 and differ only by title, so the title has to be
        // compared as well. Each match adds 1 to the count.
        for (const auto& call : env.alerts->journal())
            n += call.op == op && call.title == title && call.alertId == 3119;
        return n;
    }
    korvel::ecs::gui::MessagesModel* messages() const { return env.app->GetGui()->messagesModel(); }
    QString driftLine() const { return messages()->permanentMessage(DeadReconingModel::kDriftMessageKey); }
};

TEST_F(DeadReckoningTest, PageValuesGoToTheSensorManagerAndBack)
{
    // Of the seven setters below only setDriftData() sends this signal, hence the count of 1.
    QSignalSpy drift(&model, &DeadReconingModel::driftParametersChanged);
    model.setManualPosition(54.1, 10.2, true);
    model.setManualHeading(123.4, true);
    model.setManualSTW(7.5, false);
    model.setDriftData(2.5, 45.0, 1.5, true);
    model.setPositionCorrection(0.001, -0.002);
    model.setHDGCorrection(1.5);
    model.setSpeedCorrection(-0.3);
    EXPECT_EQ(drift.count(), 1);
    // The list is a flag followed by its values for position, heading, speed and drift, eleven
    // entries in all. The speed was set with its flag off and still comes back as 7.5.
    EXPECT_EQ(model.getManualParameters(),
              (QVariantList{true, 54.1, 10.2, true, 123.4, false, 7.5, true, 2.5, 45.0, 1.5}));
    EXPECT_EQ(model.getCorrections(), (QVariantList{0.001, -0.002, 1.5, -0.3}));

    env.app->setSensorManager({});
    model.setManualHeading(1.0, true);
    EXPECT_TRUE(model.getManualParameters().isEmpty());
    EXPECT_TRUE(model.getCorrections().isEmpty());
    // One line each from the heading setter and the two getters.
    EXPECT_EQ(env.logger->countContaining("sensor manager is nullptr"), 3);
    datum();  // the mode check is silent
    EXPECT_EQ(env.logger->countContaining("sensor manager is nullptr"), 3);
}

TEST_F(DeadReckoningTest, ModeAlertsFollowDeadReckoningAndDrift)
{
    // The four counters are totals since the start of the test, not changes per step.
    struct Step
    {
        const char* what;
        bool deadReckoning;
        bool drift;
        SensorDatatype type;
        size_t drRaised, epRaised, drCleared, epCleared;
        DeadReconingModel::ModeAlert state;
    };
    // Each change of mode rectifies whatever no longer holds: entering DR rectifies "ep", entering
    // EP rectifies "dr", and leaving dead reckoning rectifies both. The very first datum rectifies
    // both too, though nothing was raised, and a step that keeps the mode leaves all four counts
    // alone.
    const Step steps[] = {
        {"no dead reckoning", false, false, SensorDatatype::GnssLatLon, 0, 0, 1, 1, DeadReconingModel::NoModeAlert},
        {"still none", false, false, SensorDatatype::EchoDepth, 0, 0, 1, 1, DeadReconingModel::NoModeAlert},
        {"DR", true, false, SensorDatatype::GnssLatLon, 1, 0, 1, 2, DeadReconingModel::DrAlert},
        {"DR again", true, false, SensorDatatype::AisTargetData, 1, 0, 1, 2, DeadReconingModel::DrAlert},
        {"drift on", true, true, SensorDatatype::EchoDepth, 1, 1, 2, 2, DeadReconingModel::EpAlert},
        {"EP again", true, true, SensorDatatype::GnssLatLon, 1, 1, 2, 2, DeadReconingModel::EpAlert},
        {"drift off", true, false, SensorDatatype::GnssLatLon, 2, 1, 2, 3, DeadReconingModel::DrAlert},
        {"DR ends", false, false, SensorDatatype::GnssLatLon, 2, 1, 3, 4, DeadReconingModel::NoModeAlert},
        {"EP from the start", true, true, SensorDatatype::GnssLatLon, 2, 2, 4, 4, DeadReconingModel::EpAlert},
    };
    // A timer at 0 would switch drift off, so it is kept far from its end for all steps.
    env.sensorManager->setDriftTimer(-3600);
    for (const auto& step : steps) {
        env.sensorManager->setDeadReckoning(step.deadReckoning);
        env.sensorManager->setDrift({step.drift, 2.5, 45.0, 1.0});
        // The data type varies from step to step because the mode must be checked on any datum,
        // not just on positions.
        datum(step.type);
        EXPECT_EQ(calls("raise", "dr"), step.drRaised) << step.what;
        EXPECT_EQ(calls("raise", "ep"), step.epRaised) << step.what;
        EXPECT_EQ(calls("rectify", "dr"), step.drCleared) << step.what;
        EXPECT_EQ(calls("rectify", "ep"), step.epCleared) << step.what;
        EXPECT_EQ(model.modeAlert(), step.state) << step.what;
    }
    // The check runs on every datum: its keys are taken once.
    EXPECT_EQ(calls("createKey", "dr"), 1u);
    EXPECT_EQ(calls("createKey", "ep"), 1u);
    // The journal is kept in one variable so that begin, end and the found iterator all belong to
    // the same container.
    const auto journal = env.alerts->journal();
    const auto ep =
        std::find_if(journal.begin(), journal.end(), [](const auto& c) { return c.op == "raise" && c.title == "ep"; });
    ASSERT_NE(ep, journal.end());
    EXPECT_EQ(ep->priority, 0);
    EXPECT_EQ(ep->category, 1);
    EXPECT_EQ(ep->shortText, L"EP activated");
    EXPECT_EQ(ep->description, L"EP mode activated");
    EXPECT_EQ(ep->translated, L"The DR mode with drift calculation is activated");
}

TEST_F(DeadReckoningTest, DriftTimerCountsDownAndEnds)
{
    env.sensorManager->setDeadReckoning(true);
    model.setDriftData(2.5, 45.0, 1.5, true);
    struct Step
    {
        int timer;
        const char* line;  // the permanent line, "" for none
    };
    // The timer is negative seconds left: -247 is 4 minutes 7 seconds, shown as "04: 07". The line
    // appears from -300 on, so -301 still gives none. INT_MIN is the exception: it means a
    // disabled timer and has a text of its own.
    const Step steps[] = {
        {INT_MIN, "The drift timer (045.0°, 2.5 kn) is disabled"},
        {-301, ""},
        {-300, "The time of drift calculation (045.0°, 2.5 kn) expires after 05: 00"},
        {-247, "The time of drift calculation (045.0°, 2.5 kn) expires after 04: 07"},
        {-1, "The time of drift calculation (045.0°, 2.5 kn) expires after 00: 01"},
    };
    for (const auto& step : steps) {
        env.sensorManager->setDriftTimer(step.timer);
        datum();
        EXPECT_EQ(driftLine(), step.line) << step.timer;
    }
    EXPECT_EQ(model.modeAlert(), DeadReconingModel::EpAlert);

    // Run out: drift goes off once, the officer is told, and DR takes over at the next datum.
    QSignalSpy disabled(&model, &DeadReconingModel::driftDisabled);
    // Zero is the end of the countdown, and the datum that follows makes the model act on it.
    env.sensorManager->setDriftTimer(0);
    datum();
    EXPECT_EQ(disabled.count(), 1);
    EXPECT_FALSE(env.sensorManager->getDrift().enabled);
    // Only the enabled flag is dropped; the other drift values stay in the manager.
    EXPECT_EQ(env.sensorManager->getDrift().timer, 1.5);
    EXPECT_EQ(driftLine(), "");
    EXPECT_EQ(messages()->messageTexts().filter("Drift calculating (045.0°, 2.5 kn) has been discontinued").size(), 1);
    // The timer still stands at 0, but drift is already off, so there is no second signal. This
    // datum is the one that moves the alert from EP to DR.
    datum();
    EXPECT_EQ(disabled.count(), 1);
    EXPECT_EQ(model.modeAlert(), DeadReconingModel::DrAlert);
    EXPECT_EQ(driftLine(), "");

    // Drift without dead reckoning still shows its timer.
    env.sensorManager->setDeadReckoning(false);
    model.setDriftData(2.5, 45.0, 1.5, true);
    env.sensorManager->setDriftTimer(-120);
    datum();
    EXPECT_EQ(driftLine(), "The time of drift calculation (045.0°, 2.5 kn) expires after 02: 00");
    // A drift set just west of north is told as north.
    model.setDriftData(2.5, 359.96, 1.5, true);
    // 359.96 rounds to 360.0 at one decimal, and the line must show that as 000.0.
    env.sensorManager->setDriftTimer(-120);
    datum();
    EXPECT_EQ(driftLine(), "The time of drift calculation (000.0°, 2.5 kn) expires after 02: 00");
}

TEST_F(DeadReckoningTest, SensorValuesReachThePage)
{
    QSignalSpy course(&model, &DeadReconingModel::courseReceived);
    QSignalSpy speed(&model, &DeadReconingModel::speedRecetived);
    QSignalSpy position(&model, &DeadReconingModel::positionReceived);
    auto heading = std::make_shared<CompassHeading>();
    heading->heading = 87.5;
    auto stw = std::make_shared<SpeedTroughWater>();
    stw->speed = 11.2;
    auto fix = std::make_shared<GnssLatLon>();
    fix->latitude = 54.2;
    fix->longitude = 10.5;
    datum(SensorDatatype::CompassHeading, heading);
    datum(SensorDatatype::Stw, stw);
    datum(SensorDatatype::GnssLatLon, fix);
    // No data, or data of another kind than the type says: nothing.
    datum(SensorDatatype::CompassHeading);
    // A position record under the speed type must be dropped by its class; the speed count below
    // stays at 1.
    datum(SensorDatatype::Stw, fix);
    ASSERT_EQ(course.count(), 1);
    EXPECT_EQ(course[0][0].toDouble(), 87.5);
    ASSERT_EQ(speed.count(), 1);
    EXPECT_EQ(speed[0][0].toDouble(), 11.2);
    ASSERT_EQ(position.count(), 1);
    // The position signal carries latitude first, then longitude.
    EXPECT_EQ(position[0][0].toDouble(), 54.2);
    EXPECT_EQ(position[0][1].toDouble(), 10.5);
}

TEST_F(SensorFedTest, DeviceNodesListThisStationWithItsRole)
{
    // The bridge module is set before the model starts, since initialize() asks it for the nodes.
    env.app->setBridgeModule(std::make_shared<sim::FakeBridgeModule>());
    DeviceNodesSettings model;
    // A failed query is logged but does not make initialize() fail; the list just starts empty.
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
    // The role change is read through the same row, without a new initialize().
    handler->setIsMaster(true);
    EXPECT_TRUE(model.data(model.index(0), DeviceNodesSettings::MasterRole).toBool());
}

}  // namespace
