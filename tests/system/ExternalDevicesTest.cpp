#include <gtest/gtest.h>

#include <QSignalSpy>

#include "common/ComponentFixture.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/Sensors.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "gui/GuiBase.h"
#include "system/ExternalDevices.h"

using components_test::HostEnv;
using korvel::ecs::devices::ExternalDevices;
using korvel::ecs::settings::EcsSettings;
using korvel::sensors::SensorDatatype;
using korvel::sensors::SensorType;

namespace {

korvel::sensors::SensorConfig sensor(SensorType type, bool active)
{
    korvel::sensors::SensorConfig config;
    config.id = "s" + std::to_string(static_cast<int>(type));
    config.type = static_cast<int>(type);
    config.active = active;
    return config;
}

struct Flags
{
    bool ais, echo, arpa, compas, usw, weather;
};

Flags flags(const ExternalDevices& d)
{
    return {d.isAisAvailable(),    d.isEchoAvailable(),       d.isArpaAvailable(),
            d.isCompasAvailable(), d.isUswStationAvailable(), d.isWeatherDeviceAvailable()};
}

void expectFlags(const ExternalDevices& d, const Flags& want)
{
    const Flags got = flags(d);
    EXPECT_EQ(got.ais, want.ais);
    EXPECT_EQ(got.echo, want.echo);
    EXPECT_EQ(got.arpa, want.arpa);
    EXPECT_EQ(got.compas, want.compas);
    EXPECT_EQ(got.usw, want.usw);
    EXPECT_EQ(got.weather, want.weather);
}

}  // namespace

// Without a master/slave handler the station counts as master: only active local sensors count.
TEST(ExternalDevicesTest, AvailabilityFollowsActiveLocalSensors)
{
    HostEnv env;
    struct Case
    {
        const char* name;
        std::vector<korvel::sensors::SensorConfig> sensors;
        Flags want;
    };
    const Case cases[] = {
        {"none", {}, {false, false, false, false, false, false}},
        {"inactive only",
         {sensor(SensorType::Ais, false), sensor(SensorType::Echo, false)},
         {false, false, false, false, false, false}},
        {"every kind active",
         {sensor(SensorType::Ais, true), sensor(SensorType::Echo, true), sensor(SensorType::Arpa, true),
          sensor(SensorType::Heading, true), sensor(SensorType::DscRadio, true),
          sensor(SensorType::Weather, true)},
         {true, true, true, true, true, true}},
        {"one active of two",
         {sensor(SensorType::Arpa, false), sensor(SensorType::Arpa, true)},
         {false, false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env.sensorManager->setConfigs(c.sensors);
        ExternalDevices devices;
        devices.initialize();
        expectFlags(devices, c.want);
    }
}

TEST(ExternalDevicesTest, FlagsSignalOnlyTheirChanges)
{
    HostEnv env;
    ExternalDevices devices;
    QSignalSpy ais(&devices, &ExternalDevices::isAisAvailableChanged);
    QSignalSpy echo(&devices, &ExternalDevices::isEchoAvailableChanged);
    env.sensorManager->setConfigs({sensor(SensorType::Ais, true)});
    devices.checkSensors();
    devices.checkSensors();
    EXPECT_EQ(ais.count(), 1);
    EXPECT_EQ(echo.count(), 0);
}

// On a slave, what the master supplies counts as well; on the master it does not.
TEST(ExternalDevicesTest, SlaveCountsDataSuppliedByTheMaster)
{
    HostEnv env;
    env.initializeCore();
    auto* sensors = env.app->GetSensors();
    auto* handler = env.app->GetMasterSlaveHandler();
    ASSERT_TRUE(sensors && handler);
    ExternalDevices devices;
    devices.initialize();

    sensors->setDataFromMasterAvaliable(SensorDatatype::AisTargetData, true);
    EXPECT_FALSE(devices.isAisAvailable()) << "the master ignores the map";

    handler->initialize();  // started: not master until the bridge says so
    sensors->setDataFromMasterAvaliable(SensorDatatype::ArpaTlb, true);
    EXPECT_TRUE(devices.isArpaAvailable());
    EXPECT_TRUE(devices.isAisAvailable());
    sensors->setDataFromMasterAvaliable(SensorDatatype::ArpaTlb, false);
    EXPECT_FALSE(devices.isArpaAvailable());
    sensors->setDataFromMasterAvaliable(SensorDatatype::ArpaTtd, true);
    EXPECT_FALSE(devices.isArpaAvailable()) << "TTD is not an ARPA target source here";
    sensors->setDataFromMasterAvaliable(SensorDatatype::EchoWaterTemperature, true);
    EXPECT_TRUE(devices.isEchoAvailable());
}

TEST(ExternalDevicesTest, BrightnessButtonsStepThePaletteBrightness)
{
    HostEnv env;
    env.initializeCore();
    ASSERT_TRUE(env.app->GetSettings());
    EcsSettings* ecs = env.app->GetSettings()->ecsSettings();
    ASSERT_TRUE(ecs);
    struct Case
    {
        const char* name;
        int palette;
        EcsSettings::E_EcsSettings key;
        double start;
        const char* button;
        int presses;
        double want;
    };
    const Case cases[] = {
        {"day up", 0, EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY, 1.0, "BRIGHT_UP", 1, 1.1},
        {"dusk down", 1, EcsSettings::SYSTEM_DISPLAY_BRIGHT_DUSK, 1.0, "BRIGHT_DOWN", 1, 0.9},
        {"night floor", 2, EcsSettings::SYSTEM_DISPLAY_BRIGHT_NIGHT, 0.2, "BRIGHT_DOWN", 1, 0.2},
        {"tenth step refused", 0, EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY, 1.0, "BRIGHT_UP", 10, 1.9},
        {"lower case ignored", 0, EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY, 1.0, "bright_up", 1, 1.0},
    };
    ExternalDevices devices;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, c.palette);
        ecs->setSetting(c.key, c.start);
        for (int i = 0; i < c.presses; ++i)
            devices.onReceivedSignalFromExternalButton(c.button);
        EXPECT_NEAR(ecs->getSetting(c.key).toDouble(), c.want, 1e-9);
    }

    // A palette without a brightness of its own changes no setting.
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 3);
    int changes = 0;
    QObject::connect(ecs, &EcsSettings::settingChanged, [&] { ++changes; });
    devices.onReceivedSignalFromExternalButton("BRIGHT_UP");
    EXPECT_EQ(changes, 0);
}

TEST(ExternalDevicesTest, WirelessSwitchWithoutSystemBusOnlyLogs)
{
    HostEnv env(false);
    // The system bus connection is made on first use, so this process never reaches a real one.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
    ExternalDevices devices;
    devices.setWirelessEnabled(false);
    EXPECT_TRUE(env.logged("system bus is not available", 4));
}

TEST(ExternalDevicesTest, PowerButtonOpensTheOffDialog)
{
    HostEnv env;
    env.initializeCore();
    auto* gui = env.app->GetGui();
    ASSERT_TRUE(gui);
    QSignalSpy opened(gui, &korvel::ecs::gui::GuiBase::openWidget);
    ExternalDevices devices;
    devices.onReceivedSignalFromExternalButton("PWR_PRESSED");
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), "OffDialog");
}
