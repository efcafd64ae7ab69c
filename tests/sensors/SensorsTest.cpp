/*
 * Feeds sensor data to a Sensors object and checks, through its signals, what it passes on to
 * listeners and what it remembers. A datum given to setData is taken or dropped by the station's
 * role, by whether it came from the master, and by a map of the types the master supplies. That
 * map is filled by initialize, by explicit calls, and on a slave by the master's data itself. Each
 * test creates the host environment before the Sensors object, which takes its role and the manual
 * values from there.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ComponentFixture.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/Sensors.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

using components_test::HostEnv;
using korvel::ecs::sensorsProc::Sensors;
using korvel::sensors::SensorDataEvent;
using korvel::sensors::SensorDatatype;

namespace {

// Counts the data that reached the listeners.
struct Received
{
    // The connection keeps this pointer and lasts as long as the Sensors object. A Received must
    // therefore not be moved or copied, and no data may be sent once it is gone.
    explicit Received(Sensors& sensors)
    {
        QObject::connect(&sensors, &Sensors::sensorDataReceived, [this](const SensorDataEvent&) { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

// The event carries no measured value: type and origin are enough for the filter tests.
SensorDataEvent datum(SensorDatatype type, bool fromMaster)
{
    SensorDataEvent event;
    event.dataType = type;
    event.fromMaster = fromMaster;
    event.source = "GPS1";
    return event;
}

}  // namespace

// On a station that is not the master: which data pass, and what the first master datum teaches.
TEST(SensorsTest, SlaveFiltersDataByWhatTheMasterSupplies)
{
    HostEnv env(false);
    struct Case
    {
        const char* name;
        SensorDatatype type;
        int preset;  // -1 no entry, else the entry's value
        bool fromMaster;
        bool taken;
        bool learned;  // dataFromMasterAvaliableChanged emitted
    };
    // A local datum is dropped only if the master supplies its type and the type is not
    // local-only. A master datum is learned whenever the entry is missing or false, even if the
    // datum itself is dropped, as the AisTextMessage case shows.
    const Case cases[] = {
        {"local datum, type unknown", SensorDatatype::GnssLatLon, -1, false, true, false},
        {"local datum, master does not supply", SensorDatatype::GnssLatLon, 0, false, true, false},
        {"local datum, master supplies", SensorDatatype::GnssLatLon, 1, false, false, false},
        {"master datum, type unknown", SensorDatatype::GnssLatLon, -1, true, true, true},
        {"master datum, entry false", SensorDatatype::CompassHeading, 0, true, true, true},
        {"master datum, already known", SensorDatatype::CompassHeading, 1, true, true, false},
        {"local-only type from master", SensorDatatype::AisTextMessage, -1, true, false, true},
        {"local-only type, local, master supplies", SensorDatatype::AisTextMessage, 1, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so nothing learned from the case before remains in its map.
        Sensors sensors;
        // With -1 no call is made, since a missing entry is a state of its own, different from
        // false.
        if (c.preset >= 0)
            sensors.setDataFromMasterAvaliable(c.type, c.preset == 1);
        Received received(sensors);
        // Created after the preset, whose own signal would otherwise be counted as learning.
        QSignalSpy learned(&sensors, &Sensors::dataFromMasterAvaliableChanged);
        sensors.setData(datum(c.type, c.fromMaster));
        EXPECT_EQ(received.count(), c.taken ? 1 : 0);
        EXPECT_EQ(learned.count(), c.learned ? 1 : 0);
    }
}

// A new entry is signalled even when its value is false. Of the three calls the first and the
// third signal, which makes two.
TEST(SensorsTest, MasterAvailabilitySignalsOnlyNewOrChangedEntries)
{
    HostEnv env(false);
    Sensors sensors;
    QSignalSpy changed(&sensors, &Sensors::dataFromMasterAvaliableChanged);
    sensors.setDataFromMasterAvaliable(SensorDatatype::EchoDepth, false);  // new entry
    sensors.setDataFromMasterAvaliable(SensorDatatype::EchoDepth, false);  // same value
    sensors.setDataFromMasterAvaliable(SensorDatatype::EchoDepth, true);  // changed
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(sensors.getDataFromMasetrAvaliable().at(SensorDatatype::EchoDepth));
}

TEST(SensorsTest, InitializeFeedsManualHeadingAndSpeedAsManualSource)
{
    HostEnv env;
    env.initializeCore();  // the switches are signalled only while own ship exists
    // Both manual values have to be set before initialize, which is where they are read and fed.
    env.sensorManager->setManualHeading({123.5, true});
    env.sensorManager->setManualStw({7.25, true});
    Sensors sensors;
    std::vector<SensorDataEvent> data;
    std::vector<korvel::sensors::SwitchSensor> switches;
    QObject::connect(&sensors, &Sensors::sensorDataReceived, [&](const SensorDataEvent& e) { data.push_back(e); });
    QObject::connect(&sensors, &Sensors::sensorSwitched,
                     [&](const korvel::sensors::SwitchSensor& s) { switches.push_back(s); });

    sensors.initialize();

    // The signals are delivered during initialize, so both vectors are complete here. Heading
    // comes before speed in each, and the indices below rely on that order.
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0].dataType, SensorDatatype::CompassHeading);
    EXPECT_EQ(switches[1].dataType, SensorDatatype::Stw);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0].source, "MAN");
    auto heading = std::dynamic_pointer_cast<korvel::sensors::CompassHeading>(data[0].data);
    ASSERT_TRUE(heading);
    EXPECT_DOUBLE_EQ(heading->heading, 123.5);
    EXPECT_TRUE(heading->isValid());
    auto stw = std::dynamic_pointer_cast<korvel::sensors::SpeedTroughWater>(data[1].data);
    ASSERT_TRUE(stw);
    EXPECT_DOUBLE_EQ(stw->speed, 7.25);
    // A manual speed comes without a course. 361.0 lies outside the circle of 360 degrees, and the
    // datum is still marked valid.
    EXPECT_DOUBLE_EQ(stw->course, 361.0);
    EXPECT_TRUE(stw->valid);

    // Afterwards twenty types start as "not supplied by the master".
    const auto map = sensors.getDataFromMasetrAvaliable();
    // An exact count, to be adjusted when a type is added to or removed from those that initialize
    // enters.
    EXPECT_EQ(map.size(), 20u);
    for (const auto& entry : map)
        EXPECT_FALSE(entry.second);
}

TEST(SensorsTest, InitializeWithoutManualValuesFeedsNothing)
{
    HostEnv env;
    Sensors sensors;
    Received received(sensors);
    int switched = 0;
    QObject::connect(&sensors, &Sensors::sensorSwitched, [&] { ++switched; });
    sensors.initialize();
    EXPECT_EQ(received.count(), 0);
    EXPECT_EQ(switched, 0);
}

TEST(SensorsTest, SwitchAndConfigChangesAreSignalled)
{
    HostEnv env;
    env.initializeCore();
    Sensors sensors;
    // Starts with a text the signal does not carry. The switch below has an empty source, so ""
    // shows both that the signal came and that previousSource was not passed in its place.
    std::string source = "unset";
    std::string configId;
    QObject::connect(&sensors, &Sensors::sensorSwitched,
                     [&](const korvel::sensors::SwitchSensor& s) { source = s.source; });
    QObject::connect(&sensors, &Sensors::sensorConfigChanged,
                     [&](const korvel::sensors::SensorConfig& c) { configId = c.id; });
    korvel::sensors::SwitchSensor sw;
    sw.dataType = SensorDatatype::GnssLatLon;
    sw.previousSource = "GPS1";
    sensors.setSensorSwitched(sw);
    EXPECT_EQ(source, "");
    korvel::sensors::SensorConfig config;
    config.id = "echo-1";
    sensors.setSensorConfigChanged(config);
    EXPECT_EQ(configId, "echo-1");
}

// The master takes everything and leaves the map alone.
TEST(SensorsTest, MasterTakesMasterDataWithoutLearning)
{
    HostEnv env;
    env.initializeCore();
    auto* handler = env.app->GetMasterSlaveHandler();
    ASSERT_TRUE(handler);
    Sensors sensors;
    sensors.initialize();  // the handler reports master until it has started
    ASSERT_TRUE(sensors.stationIsMaster());
    Received received(sensors);
    QSignalSpy learned(&sensors, &Sensors::dataFromMasterAvaliableChanged);
    sensors.setData(datum(SensorDatatype::GnssLatLon, true));
    EXPECT_EQ(received.count(), 1);
    EXPECT_EQ(learned.count(), 0);
    // The entry exists because initialize made it, so at() does not throw. It is still false after
    // a datum from the master.
    EXPECT_FALSE(sensors.getDataFromMasetrAvaliable().at(SensorDatatype::GnssLatLon));

    // The role follows the handler: as a slave, local positions are dropped once supplied.
    handler->initialize();
    // The same object reports the new role without being initialized again.
    EXPECT_FALSE(sensors.stationIsMaster());
    // The order matters: the master's datum is taken and sets the entry, and the local one after
    // it is dropped, so the count goes from 1 to 2. The other way round both would pass, giving 3.
    sensors.setData(datum(SensorDatatype::GnssLatLon, true));
    sensors.setData(datum(SensorDatatype::GnssLatLon, false));
    EXPECT_EQ(received.count(), 2);
    EXPECT_EQ(learned.count(), 1);
}
