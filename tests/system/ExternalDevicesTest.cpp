// The external devices service: sensor availability, console buttons and external connections
// with a started core; battery and power on the upower template and Wi-Fi on the networkmanager
// template of the private system bus; the update check through a stand-in sudo.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

#include "UPowerFixture.h"
#include "common/ComponentFixture.h"
#include "common/FakePrograms.h"
#include "common/GuiThreadProbe.h"
#include "common/TestSupport.h"
#include "gui/GuiBase.h"
#include "plugin/Gui.h"
#include "sensors/MasterSlaveHandler.h"
#include "sensors/Sensors.h"
#include "sensors/SensorsListModel.h"
#include "settings/EcsSettings.h"
#include "settings/Settings.h"
#include "system/ExternalDevices.h"
#include "system/NetworkManagerState.h"
#include "system/power/UPower.h"

ECS_STARTS_THREADS;

using components_test::HostEnv;
using korvel::ecs::devices::ExternalDevices;
using korvel::ecs::settings::EcsSettings;
using korvel::sensors::SensorDatatype;
using korvel::sensors::SensorType;
using testsupport::FakeProgram;

namespace {

korvel::sensors::SensorConfig sensor(SensorType type, bool active)
{
    korvel::sensors::SensorConfig config;
    config.id = "s" + std::to_string(static_cast<int>(type)) + (active ? "a" : "i");
    config.type = static_cast<int>(type);
    config.active = active;
    return config;
}

struct Flags
{
    bool ais, echo, arpa, compas, usw, weather;
};

void expectFlags(const ExternalDevices& d, const Flags& want)
{
    EXPECT_EQ(d.isAisAvailable(), want.ais);
    EXPECT_EQ(d.isEchoAvailable(), want.echo);
    EXPECT_EQ(d.isArpaAvailable(), want.arpa);
    EXPECT_EQ(d.isCompasAvailable(), want.compas);
    EXPECT_EQ(d.isUswStationAvailable(), want.usw);
    EXPECT_EQ(d.isWeatherDeviceAvailable(), want.weather);
}

// A core whose sensors page lists what the host's sensor manager has.
struct StartedCore : HostEnv
{
    StartedCore()
    {
        initializeCore();
        gui = dynamic_cast<korvel::ecs::gui::Gui*>(app->GetGui());
    }
    void setSensors(const std::vector<korvel::sensors::SensorConfig>& configs)
    {
        sensorManager->setConfigs(configs);
        gui->sensorsListModel()->readSensors();
    }
    korvel::ecs::gui::Gui* gui = nullptr;
};

}  // namespace

// ---- sensors ------------------------------------------------------------------------------

// Without a master/slave role the station counts as master: only active local sensors count,
// as the sensors page lists them.
TEST(ExternalDevicesTest, AvailabilityFollowsTheActiveSensorsOfTheSensorsPage)
{
    StartedCore core;
    ASSERT_TRUE(core.gui);
    ExternalDevices devices;
    devices.initialize();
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
          sensor(SensorType::Heading, true), sensor(SensorType::DscRadio, true), sensor(SensorType::Weather, true)},
         {true, true, true, true, true, true}},
        {"one active of two",
         {sensor(SensorType::Arpa, false), sensor(SensorType::Arpa, true)},
         {false, false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list read again runs the check.
        core.setSensors(c.sensors);
        expectFlags(devices, c.want);
    }
}

TEST(ExternalDevicesTest, FlagsSignalOnlyTheirChanges)
{
    StartedCore core;
    ExternalDevices devices;
    QSignalSpy ais(&devices, &ExternalDevices::isAisAvailableChanged);
    QSignalSpy echo(&devices, &ExternalDevices::isEchoAvailableChanged);
    core.setSensors({sensor(SensorType::Ais, true)});
    devices.checkSensors();
    devices.checkSensors();
    EXPECT_EQ(ais.count(), 1);
    EXPECT_EQ(echo.count(), 0);
}

TEST(ExternalDevicesTest, WithoutTheSensorsPageTheFlagsStay)
{
    HostEnv env;
    env.sensorManager->setConfigs({sensor(SensorType::Ais, true)});
    ExternalDevices devices;
    devices.checkSensors();
    EXPECT_FALSE(devices.isAisAvailable());
}

// On a slave, what the master supplies counts as well; on the master it does not.
TEST(ExternalDevicesTest, SlaveCountsDataSuppliedByTheMaster)
{
    StartedCore core;
    auto* sensors = core.app->GetSensors();
    auto* handler = core.app->GetMasterSlaveHandler();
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
    // A local ARPA sensor counts when the master supplies nothing.
    core.setSensors({sensor(SensorType::Arpa, true)});
    EXPECT_TRUE(devices.isArpaAvailable());
}

// ---- console buttons ----------------------------------------------------------------------

TEST(ExternalDevicesTest, BrightnessButtonsStepThePaletteBrightnessAndSaveIt)
{
    StartedCore core;
    EcsSettings* ecs = core.app->GetSettings()->ecsSettings();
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
        // The steps are rounded: ten of them reach the top, and the floor is reached.
        {"ten up reach 2.0", 0, EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY, 1.0, "BRIGHT_UP", 10, 2.0},
        {"eleventh up refused", 0, EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY, 1.0, "BRIGHT_UP", 11, 2.0},
        {"down to the floor", 2, EcsSettings::SYSTEM_DISPLAY_BRIGHT_NIGHT, 0.3, "BRIGHT_DOWN", 1, 0.2},
        {"nine down from 1.0 stop at the floor", 2, EcsSettings::SYSTEM_DISPLAY_BRIGHT_NIGHT, 1.0, "BRIGHT_DOWN", 9,
         0.2},
        {"below the floor refused", 2, EcsSettings::SYSTEM_DISPLAY_BRIGHT_NIGHT, 0.2, "BRIGHT_DOWN", 1, 0.2},
        {"lower case ignored", 0, EcsSettings::SYSTEM_DISPLAY_BRIGHT_DAY, 1.0, "bright_up", 1, 1.0},
    };
    const QMetaEnum keys = QMetaEnum::fromType<EcsSettings::E_EcsSettings>();
    ExternalDevices devices;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, c.palette, false);
        ecs->setSetting(c.key, c.start, false);
        for (int i = 0; i < c.presses; ++i)
            devices.onReceivedSignalFromExternalButton(c.button);
        // Exactly: stored rounded, as the file keeps it.
        EXPECT_EQ(ecs->getSetting(c.key).toDouble(), c.want);
        if (c.want != c.start) {
            QFile file(ecs->store().filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value(keys.valueToKey(c.key)).toDouble(),
                      c.want);
        }
    }

    // A palette without a brightness of its own changes no setting.
    ecs->setSetting(EcsSettings::SYSTEM_DISPLAY_PALETTE, 3);
    int changes = 0;
    QObject::connect(ecs, &EcsSettings::settingChanged, [&] { ++changes; });
    devices.onReceivedSignalFromExternalButton("BRIGHT_UP");
    EXPECT_EQ(changes, 0);
}

TEST(ExternalDevicesTest, PowerButtonOpensTheOffDialog)
{
    StartedCore core;
    QSignalSpy opened(core.gui, &korvel::ecs::gui::GuiBase::openWidget);
    ExternalDevices devices;
    for (const char* ignored : {"pwr_pressed", "PWR_PRESSED\n", ""})
        devices.onReceivedSignalFromExternalButton(ignored);
    EXPECT_EQ(opened.count(), 0);
    devices.onReceivedSignalFromExternalButton("PWR_PRESSED");
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), "OffDialog");
}

TEST(ExternalDevicesTest, ButtonsWithoutACoreDoNothing)
{
    HostEnv env(false);
    ExternalDevices devices;
    for (const char* button : {"PWR_PRESSED", "BRIGHT_UP", "BRIGHT_DOWN", "unknown"})
        devices.onReceivedSignalFromExternalButton(button);
    SUCCEED();
}

// ---- external connections ---------------------------------------------------------------

TEST(ExternalDevicesTest, OpenedMarksEachNewConnectionAndClosedTheLastOne)
{
    ExternalDevices devices;
    QStringList events;
    QObject::connect(&devices, &ExternalDevices::externalNetworkConnectionOpened,
                     [&](const QString& name) { events << "opened " + name; });
    QObject::connect(&devices, &ExternalDevices::externalNetworkConnectionClosed,
                     [&](const QString& name) { events << "closed " + name; });
    devices.externalConnectionOpened("VNC");
    devices.externalConnectionOpened("VNC");
    devices.externalConnectionOpened("SSH");
    devices.externalConnectionClosed("VNC");
    EXPECT_EQ(devices.openConnections(), QStringList({"SSH"}));
    devices.externalConnectionClosed("SSH");
    // A name never opened, on the empty list, still says that nothing is open.
    devices.externalConnectionClosed("FW");
    EXPECT_EQ(events, QStringList({"opened VNC", "opened SSH", "closed SSH", "closed FW"}));
    EXPECT_TRUE(devices.openConnections().isEmpty());
}

// ---- update check -------------------------------------------------------------------------

TEST(ExternalDevicesTest, UpdateCheckForwardsTheToolsEnd)
{
    testsupport::FakePrograms fakes;
    ExternalDevices devices;
    QSignalSpy finished(&devices, &ExternalDevices::checkUpdatesFinished);
    const struct
    {
        const char* name;
        FakeProgram sudo;
        bool installed;
        int exitCode, exitStatus;
    } cases[] = {
        {"updates found", {"sudo", 0}, true, 0, 0},
        {"no updates", {"sudo", 1}, true, 1, 0},
        {"not found", {"sudo", 2}, true, 2, 0},
        {"time wrong", {"sudo", 3}, true, 3, 0},
        {"crash", {"sudo", 0, {}, 0, SIGKILL}, true, -1, 1},
        // The page shows "Update checker error" instead of waiting for ever.
        {"missing", {"sudo"}, false, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString sudo = fakes.write(c.sudo);
        devices.maintenanceTool().setProgram(c.installed ? sudo : sudo + "-missing");
        finished.clear();
        devices.checkUpdates();
        ASSERT_TRUE(finished.wait(testsupport::scaled(10000)));
        EXPECT_EQ(finished.at(0).at(1).toInt(), c.exitStatus);
        if (c.exitStatus == 0 || !c.installed) {
            EXPECT_EQ(finished.at(0).at(0).toInt(), c.exitCode);
        }
    }
    EXPECT_EQ(fakes.runs("sudo").size(), 5u);
    EXPECT_EQ(fakes.runs("sudo")[0].arguments,
              QStringList({"/opt/korvel/tamrix/bin/tolvek-maintenance", "check_updates"}));
}

TEST(ExternalDevicesTest, OneUpdateCheckAtATime)
{
    testsupport::FakePrograms fakes;
    ExternalDevices devices;
    devices.maintenanceTool().setProgram(fakes.write({"sudo", 1, {}, 300}));
    QSignalSpy finished(&devices, &ExternalDevices::checkUpdatesFinished);
    devices.checkUpdates();
    devices.checkUpdates();
    ASSERT_TRUE(finished.wait(testsupport::scaled(10000)));
    QTest::qWait(500);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(fakes.runs("sudo").size(), 1u);
    // Its process object is gone; the next check runs.
    EXPECT_TRUE(devices.maintenanceTool().findChildren<QProcess*>().isEmpty());
    devices.checkUpdates();
    EXPECT_TRUE(finished.wait(testsupport::scaled(10000)));
    EXPECT_EQ(fakes.runs("sudo").size(), 2u);
}

// ---- battery and power on the upower template ---------------------------------------------

namespace {

using upowertest::kUPower;
using upowertest::kUPowerPath;

const QString kBattery0 = QStringLiteral("/org/freedesktop/UPower/devices/bat0");
const QString kBattery1 = QStringLiteral("/org/freedesktop/UPower/devices/bat1");

class PowerTest : public upowertest::UPowerServiceTest
{
protected:
    bool setDevice(const QString& path, const QVariantMap& values)
    {
        return m_bus
            ->callMock(kUPower, kUPowerPath, "SetDeviceProperties",
                       {QVariant::fromValue(QDBusObjectPath(path)), values})
            .has_value();
    }
    QString info() const { return m_devices.getBatteryInfoQML().value("info").toString(); }
    // Starts power control and waits until the service's devices are announced.
    void startPower(int devices)
    {
        m_devices.startPowerControl();
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return m_devices.power()->available() && m_devices.power()->devices().size() == devices; }, 5000));
    }
    // One tick of the poll, and the service's answers to it.
    void poll()
    {
        m_devices.pollPower();
        EXPECT_TRUE(testsupport::waitFor([&] { return m_devices.power()->pendingReads() == 0; }, 5000));
    }

    ExternalDevices m_devices;
};

}  // namespace

TEST_F(PowerTest, TheBatteryTextFollowsStateChargeAndTime)
{
    startService({battery("bat0", "AddDischargingBattery", 85, 5025)});
    // The template's discharging battery has no time to full; the cases charge it.
    ASSERT_TRUE(m_bus->callMock(
        kUPower, kBattery0, "AddProperty",
        {"org.freedesktop.UPower.Device", "TimeToFull", QVariant::fromValue(QDBusVariant(qlonglong(0)))}));
    startPower(1);
    poll();
    const QVariantMap first = m_devices.getBatteryInfoQML();
    EXPECT_EQ(first.value("serviceAvailable"), true);
    EXPECT_EQ(first.value("onBattery"), false);
    EXPECT_EQ(first.value("info"), "85, left: 01. 23.");
    EXPECT_EQ(first.value("state"), 2);
    EXPECT_EQ(first.value("percentage"), 85);

    const struct
    {
        QVariantMap device;
        const char* text;
    } cases[] = {
        {{{"State", uint(1)}, {"Percentage", 40.0}, {"TimeToFull", qlonglong(3600)}},
         "40, time to full charge: 01. 00."},
        // Not wrapped at a day.
        {{{"TimeToFull", qlonglong(90000)}}, "40, time to full charge: 25. 00."},
        {{{"State", uint(4)}, {"Percentage", 100.0}}, "100"},
        {{{"State", uint(2)}, {"Percentage", 57.6}, {"TimeToEmpty", qlonglong(59)}}, "58, left: 00. 00."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(setDevice(kBattery0, c.device));
        poll();
        EXPECT_EQ(info(), c.text);
    }
}

TEST_F(PowerTest, APollSignalsOnlyWhatChanged)
{
    startService({battery("bat0", "AddDischargingBattery", 85, 5025)});
    startPower(1);
    QSignalSpy changed(&m_devices, &ExternalDevices::batteryInfoChanged);
    poll();
    EXPECT_EQ(changed.count(), 1);
    poll();
    EXPECT_EQ(changed.count(), 1) << "nothing changed";
    // Only the remaining time: the text changes.
    ASSERT_TRUE(setDevice(kBattery0, {{"TimeToEmpty", qlonglong(4000)}}));
    poll();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(info(), "85, left: 01. 06.");
    ASSERT_TRUE(m_bus->setProperty(kUPower, kUPowerPath, kUPower, "OnBattery", true));
    poll();
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(m_devices.getBatteryInfoQML().value("onBattery"), true);
}

TEST_F(PowerTest, TheFirstBatteryStays)
{
    startService({battery("bat0", "AddDischargingBattery", 85, 5025), battery("bat1", "AddChargingBattery", 40, 3600)});
    startPower(2);
    poll();
    EXPECT_EQ(info(), "85, left: 01. 23.");
    ASSERT_TRUE(
        m_bus->callMock(kUPower, kUPowerPath, "RemoveDevice", {QVariant::fromValue(QDBusObjectPath(kBattery1))}));
    ASSERT_TRUE(testsupport::waitFor([&] { return m_devices.power()->devices().size() == 1; }, 5000));
    poll();
    EXPECT_EQ(info(), "85, left: 01. 23.");

    // Without a battery the text changes only with the on-battery value.
    ASSERT_TRUE(
        m_bus->callMock(kUPower, kUPowerPath, "RemoveDevice", {QVariant::fromValue(QDBusObjectPath(kBattery0))}));
    ASSERT_TRUE(testsupport::waitFor([&] { return m_devices.power()->devices().isEmpty(); }, 5000));
    poll();
    EXPECT_EQ(info(), "85, left: 01. 23.");
    ASSERT_TRUE(m_bus->setProperty(kUPower, kUPowerPath, kUPower, "OnBattery", true));
    poll();
    EXPECT_EQ(info(), "Battery is not available");
}

TEST_F(PowerTest, TheServiceLeavingAndComingBack)
{
    startService({battery("bat0", "AddDischargingBattery", 85, 5025)});
    m_devices.setPowerPollInterval(20);
    m_devices.startPowerControl();
    ASSERT_TRUE(testsupport::waitFor([&] { return info() == "85, left: 01. 23."; }, 5000));

    ASSERT_TRUE(m_bus->stopMock(kUPower));
    ASSERT_TRUE(testsupport::waitFor([&] { return info() == "Service is not available"; }, 5000));
    EXPECT_EQ(m_devices.getBatteryInfoQML().value("serviceAvailable"), false);

    // Back without a battery and on-battery unchanged: the text stays.
    startService();
    ASSERT_TRUE(
        testsupport::waitFor([&] { return m_devices.getBatteryInfoQML().value("serviceAvailable").toBool(); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(info(), "Service is not available");
}

// A power service that hangs holds up nothing: the GUI thread's probe stays on time while the
// poll keeps running, the battery shows as not available, and it comes back when the service
// answers again.
TEST_F(PowerTest, AHungServiceLeavesTheGuiThreadOnTime)
{
    startService({battery("bat0", "AddDischargingBattery", 85, 5025)});
    m_devices.setPowerPollInterval(100);
    startPower(1);
    ASSERT_TRUE(testsupport::waitFor([&] { return info() == "85, left: 01. 23."; }, 5000));

    testsupport::GuiThreadProbe probe;
    ASSERT_TRUE(m_bus->pauseMock(kUPower, true));
    probe.start();
    // Past the bound of the calls left unanswered (2 s): a blocking poll would hold the
    // thread that long at each tick.
    ASSERT_TRUE(testsupport::waitFor([&] { return info() == "Service is not available"; }, 10000));
    const int seen = probe.ticks();
    ASSERT_TRUE(testsupport::waitFor([&] { return probe.ticks() >= seen + 25; }, 20000));
    probe.stop();
    // Late by the machine's load at most, far below a call held for its 2 s bound.
    EXPECT_LT(probe.worstLatenessMs(), std::min(testsupport::scaled(150), 1000));
    EXPECT_EQ(m_devices.getBatteryInfoQML().value("serviceAvailable"), false);

    ASSERT_TRUE(m_bus->pauseMock(kUPower, false));
    ASSERT_TRUE(testsupport::waitFor([&] { return info() == "85, left: 01. 23."; }, 10000));
    EXPECT_EQ(m_devices.getBatteryInfoQML().value("serviceAvailable"), true);
}

// The bus daemon killed and started again, its services with it: the module's own connection
// comes back, and with it the battery (read afresh: the service starts again with its first
// values) and the switches.
class BusRestartTest : public PowerTest
{
};

TEST_F(BusRestartTest, TheBatteryAndTheSwitchesComeBackWithTheBus)
{
    startService({battery("bat0", "AddDischargingBattery", 85, 5025)});
    startMock(sim::dbusmockTemplate("networkmanager", testsupport::bus::kNetworkManager));
    m_devices.setPowerPollInterval(100);
    startPower(1);
    ASSERT_TRUE(setDevice(kBattery0, {{"Percentage", 40.0}}));
    ASSERT_TRUE(testsupport::waitFor([&] { return info() == "40, left: 01. 23."; }, 5000));

    QString error;
    ASSERT_TRUE(m_bus->restart(&error)) << error.toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return info() == "85, left: 01. 23."; }, 20000)) << info().toStdString();
    EXPECT_EQ(m_devices.getBatteryInfoQML().value("serviceAvailable"), true);
    EXPECT_FALSE(m_logger->contains("not connected"));

    m_devices.setWirelessEnabled(false);
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return m_bus->property(testsupport::bus::kNetworkManager, testsupport::bus::kNetworkManagerPath,
                                   testsupport::bus::kNetworkManager, "WirelessEnabled") == QVariant(false);
        },
        5000));
    EXPECT_FALSE(m_logger->contains("not available"));
}

// The bus daemon killed and not back yet: the battery is shown as not available, not with its
// last values as current, the network state is let go, and the loss is one line of the log, not
// one of the bus and one of each service that went with it.
TEST_F(BusRestartTest, ALostBusShowsTheServicesNotAvailableInOneLine)
{
    startService({battery("bat0", "AddDischargingBattery", 85, 5025)});
    startMock(sim::dbusmockTemplate("networkmanager", testsupport::bus::kNetworkManager));
    m_devices.setPowerPollInterval(100);
    startPower(1);
    ASSERT_TRUE(testsupport::waitFor([&] { return info() == "85, left: 01. 23."; }, 5000));
    const auto network = korvel::ecs::NetworkManagerState::shared();
    ASSERT_TRUE(testsupport::waitFor([&] { return network->available(); }, 5000));
    m_logger->clear();

    ASSERT_EQ(::kill(pid_t(m_bus->processIds().at(0)), SIGKILL), 0);
    EXPECT_TRUE(testsupport::waitFor([&] { return info() == "Service is not available"; }, 10000))
        << info().toStdString();
    EXPECT_EQ(m_devices.getBatteryInfoQML().value("serviceAvailable"), false);
    EXPECT_TRUE(testsupport::waitFor([&] { return !network->available(); }, 10000));
    // Polls go on meanwhile.
    QTest::qWait(1000);
    QStringList warnings;
    for (const auto& line : m_logger->lines()) {
        if (line.severity >= korvel::logger::Warning)
            warnings << QString::fromStdString(line.text);
    }
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].endsWith("the system bus is gone; its services are asked again once it is back"))
        << warnings[0].toStdString();

    QString error;
    ASSERT_TRUE(m_bus->restart(&error)) << error.toStdString();
    EXPECT_TRUE(testsupport::waitFor([&] { return info() == "85, left: 01. 23."; }, 20000)) << info().toStdString();
}

// The switch the start makes while the module's connection cannot be made yet (the daemon
// stopped) is made once the daemon answers.
TEST_F(BusRestartTest, ASwitchWaitsForTheBus)
{
    startMock(sim::dbusmockTemplate("networkmanager", testsupport::bus::kNetworkManager));
    const pid_t daemon = pid_t(m_bus->processIds().at(0));
    ASSERT_EQ(::kill(daemon, SIGSTOP), 0);
    // A connection of its own asked for while the daemon is stopped.
    systemBus().setAddress(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"));
    ASSERT_TRUE(testsupport::waitFor([this] { return !systemBus().isConnected(); }));
    m_devices.setWirelessEnabled(false);
    EXPECT_TRUE(m_logger->contains("switched once it is"));
    ASSERT_EQ(::kill(daemon, SIGCONT), 0);
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return m_bus->property(testsupport::bus::kNetworkManager, testsupport::bus::kNetworkManagerPath,
                                   testsupport::bus::kNetworkManager, "WirelessEnabled") == QVariant(false);
        },
        20000));
    systemBus().setAddress({});
}

// No system bus: the client never becomes available, and a switch waits for the bus. Without the
// private bus, on its own.
TEST(ExternalDevicesWithoutBusTest, TheBatteryIsNotAvailable)
{
    HostEnv env(false);
    if (QDBusConnection::systemBus().isConnected())
        GTEST_SKIP() << "this process has a system bus (run the test on its own)";
    ExternalDevices devices;
    QSignalSpy changed(&devices, &ExternalDevices::batteryInfoChanged);
    devices.initialize();
    devices.pollPower();
    EXPECT_EQ(devices.getBatteryInfoQML().value("info"), "Battery is not available");
    EXPECT_EQ(devices.getBatteryInfoQML().value("serviceAvailable"), false);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(devices.isWifiExist());
    devices.setWirelessEnabled(false);
    EXPECT_TRUE(env.logged("switched once it is", 2));
}

// ---- Wi-Fi on the networkmanager template -------------------------------------------------

namespace {

using testsupport::bus::kNetworkManager;
using testsupport::bus::kNetworkManagerMock;
using testsupport::bus::kNetworkManagerPath;

class WifiTest : public testsupport::BusTest
{
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        if (IsSkipped())
            return;
        startMock(sim::dbusmockTemplate("networkmanager", kNetworkManager));
    }
    // A method of the template's own object; its answer's first value.
    QVariant nm(const char* method, const QVariantList& arguments)
    {
        QString error;
        const auto reply = m_bus->callMock(kNetworkManager, kNetworkManagerMock, method, arguments, &error);
        EXPECT_TRUE(reply) << method << ": " << error.toStdString();
        return reply && !reply->isEmpty() ? reply->first() : QVariant();
    }
    bool setSwitch(const char* name, bool on)
    {
        return m_bus->setProperty(kNetworkManager, kNetworkManagerPath, kNetworkManager, name, on);
    }
    // An access point with that SSID, a profile for it and its activation on the device.
    QString connect(const QString& device, const QString& name, const QString& ssid)
    {
        const QString ap = nm("AddAccessPoint", {device, name + "_ap", ssid, "00:11:22:33:44:55", 2u, 2437u, 54000u,
                                                 QVariant::fromValue(uchar(80)), 0u})
                               .toString();
        const QString profile = nm("AddWiFiConnection", {device, name, ssid, ""}).toString();
        return nm("AddActiveConnection", {QStringList{device}, profile, ap, name + "_active", 2u}).toString();
    }

    ExternalDevices m_devices;
};

}  // namespace

TEST_F(WifiTest, WifiFollowsTheDeviceTheSwitchesAndTheActiveConnection)
{
    // Switched off in software before the watching starts (the plug-in does so at every start):
    // shown disabled though the hardware switch is on.
    ASSERT_TRUE(setSwitch("WirelessEnabled", false));
    m_devices.initializeWifiWatching();
    EXPECT_FALSE(m_devices.isWifiEnabled());
    EXPECT_FALSE(m_devices.isWifiExist());
    EXPECT_FALSE(m_devices.isWifiConnected());
    EXPECT_EQ(m_devices.wifiInfo(), "Not connected");

    const QString device = nm("AddWiFiDevice", {"wlan0", "wlan0", 30}).toString();
    ASSERT_TRUE(testsupport::waitFor([&] { return m_devices.isWifiExist(); }, 5000));
    EXPECT_FALSE(m_devices.isWifiConnected()) << "a device alone is no connection";

    // Both switches count.
    const struct
    {
        bool software, hardware, enabled;
    } switches[] = {{true, true, true}, {true, false, false}, {false, false, false}, {true, true, true}};
    for (const auto& s : switches) {
        SCOPED_TRACE(std::to_string(s.software) + std::to_string(s.hardware));
        ASSERT_TRUE(setSwitch("WirelessEnabled", s.software));
        ASSERT_TRUE(setSwitch("WirelessHardwareEnabled", s.hardware));
        EXPECT_TRUE(testsupport::waitFor([&] { return m_devices.isWifiEnabled() == s.enabled; }, 5000));
        QTest::qWait(50);
        EXPECT_EQ(m_devices.isWifiEnabled(), s.enabled);
    }

    QSignalSpy info(&m_devices, &ExternalDevices::wifiInfoChanged);
    // The SSID's bytes as UTF-8.
    const QString active = connect(device, "bridge",
                                   QString::fromUtf8("Br\xc3\xbc"
                                                     "cke 5G"));
    ASSERT_TRUE(testsupport::waitFor([&] { return m_devices.isWifiConnected(); }, 5000));
    EXPECT_EQ(m_devices.wifiInfo(), QString::fromUtf8("Br\xc3\xbc"
                                                      "cke 5G"));
    nm("RemoveActiveConnection", {device, active});
    ASSERT_TRUE(testsupport::waitFor([&] { return !m_devices.isWifiConnected(); }, 5000));
    EXPECT_EQ(m_devices.wifiInfo(), "Not connected");

    connect(device, "hidden", "");
    ASSERT_TRUE(testsupport::waitFor([&] { return m_devices.isWifiConnected(); }, 5000));
    EXPECT_EQ(m_devices.wifiInfo(), "Hidden SSID");
    EXPECT_EQ(info.count(), 3);
}

TEST_F(WifiTest, WirelessAndNetworkingAreSwitchedThroughNetworkManager)
{
    m_devices.setWirelessEnabled(false);
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return m_bus->property(kNetworkManager, kNetworkManagerPath, kNetworkManager, "WirelessEnabled") ==
                   QVariant(false);
        },
        5000));
    m_devices.setNetworkingEnabled(false);
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return m_bus->methodCalls(kNetworkManager, kNetworkManagerPath, "Enable").size() == 1; }, 5000));
    EXPECT_EQ(m_bus->methodCalls(kNetworkManager, kNetworkManagerPath, "Enable").at(0), QVariantList({false}));
}
