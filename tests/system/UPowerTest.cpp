// The power service client against python3-dbusmock's upower template on the test program's
// private system bus.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "UPowerFixture.h"
#include "common/ScopedSystemBus.h"
#include "common/TestSupport.h"
#include "system/power/UPower.h"

// Drives the UPower client through start, devices coming and going, loss and return of the
// service, retries and a hang, against a mock service the fixture puts on a private bus. Client
// calls return before the service has answered, so the tests wait with waitFor or a signal spy and
// then check the accessors, the spies and the logged lines. Device objects reach the tests through
// deviceAdded and are released after deviceRemoved, so a test that outlives a device watches it
// through a QPointer. The last test needs a process with no system bus, so it stands outside the
// fixture and sets its own logger.
ECS_STARTS_THREADS;

namespace {

const QString kDevices = QStringLiteral("/org/freedesktop/UPower/devices/");

// Keeps the order of emission, so comparing the result with a list also checks the order of the
// announcements. Each recorded pointer is dereferenced, so call this only while the announced
// devices are still alive.
QStringList pathsOf(const QSignalSpy& spy)
{
    QStringList paths;
    for (const QList<QVariant>& arguments : spy)
        paths << arguments.at(0).value<UPowerDevice*>()->objectPath().path();
    return paths;
}

using UPowerTest = upowertest::UPowerServiceTest;
using upowertest::kUPower;
using upowertest::kUPowerPath;

// Only describes the call; the mock makes it when startService passes it on as setup. The seconds
// come back as timeToEmpty, as with bat0's 5025 in the hang test.
sim::MockCall discharging(const char* name, double percentage, qlonglong seconds)
{
    return UPowerTest::battery(name, "AddDischargingBattery", percentage, seconds);
}

// Here the seconds mean the time to full, and the template gives such a battery no time to empty.
sim::MockCall charging(const char* name, double percentage, qlonglong seconds)
{
    return UPowerTest::battery(name, "AddChargingBattery", percentage, seconds);
}

}  // namespace

TEST_F(UPowerTest, StartReadsTheServiceAndAnnouncesItsDevicesInOrder)
{
    startService({discharging("bat0", 85, 5025), charging("bat1", 40, 3600)});
    UPower power;
    // Attached before start so that no announcement can be missed.
    QSignalSpy added(&power, &UPower::deviceAdded);
    power.start();
    EXPECT_FALSE(power.available()) << "nothing is waited for inside the call";
    ASSERT_TRUE(testsupport::waitFor([&] { return power.available(); }, 5000));
    EXPECT_EQ(power.version(), "0.99");
    EXPECT_TRUE(power.isLid());
    EXPECT_EQ(pathsOf(added), QStringList({kDevices + "bat0", kDevices + "bat1"}));
    for (const char* line :
         {"Starting the upower.", "UPower Initializing", "DBus interface created successfully",
          "Reading initial properties...", "Get available devices", "UPower initialized successfully."})
        EXPECT_TRUE(m_logger->contains(line, 0)) << line;

    // A second start on a running client only logs; the count of 2 checked further down shows that
    // it announces nothing again.
    power.start();
    EXPECT_TRUE(m_logger->contains("UPower already running.", 0));

    // Announced again by the service: one object per path.
    ASSERT_TRUE(m_bus->emitSignal(kUPower, kUPowerPath, kUPower, "DeviceAdded", "o",
                                  {QVariant::fromValue(QDBusObjectPath(kDevices + "bat0"))}));
    // A duplicate gives no deviceAdded to wait for, so the log line marks the moment it was
    // handled. Only after that do the unchanged counts prove anything.
    ASSERT_TRUE(testsupport::waitFor([&] { return m_logger->contains("already added", 3); }, 5000));
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(power.devices().size(), 2);

    m_bus->emitSignal(kUPower, kUPowerPath, kUPower, "DeviceRemoved", "o",
                      {QVariant::fromValue(QDBusObjectPath(kDevices + "nothing"))});
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return m_logger->contains("Unknown device removed: " + (kDevices + "nothing").toStdString(), 3); },
        5000));
}

// Follows one battery from its arrival through two polls to its removal, starting from a service
// with no devices.
TEST_F(UPowerTest, DevicesFollowTheServiceSignals)
{
    startService();
    UPower power;
    QSignalSpy added(&power, &UPower::deviceAdded);
    QSignalSpy removed(&power, &UPower::deviceRemoved);
    power.start();
    EXPECT_EQ(added.count(), 0);

    ASSERT_TRUE(
        m_bus->callMock(kUPower, kUPowerPath, "AddChargingBattery", {"bat0", "battery", 57.6, qlonglong(90000)}));
    // QSignalSpy::wait returns true only for a new emission, so the count is looked at first: the
    // signal may already have come while the mock was being called, and waiting then would time
    // out.
    ASSERT_TRUE(added.count() == 1 || added.wait(testsupport::scaled(5000)));
    UPowerDevice* device = added.at(0).at(0).value<UPowerDevice*>();
    EXPECT_EQ(device->type(), UPowerDevice::TypeBattery);
    EXPECT_EQ(device->state(), UPowerDevice::StateCharging);
    // The service's 57.6 goes through QVariant::toInt.
    EXPECT_EQ(device->percentage(), 58);
    EXPECT_EQ(device->timeToFull(), 90000u);

    // The values are wrapped in uint and qlonglong because Qt derives the D-Bus type from the C++
    // type. State 4 is what the client reads as StateFullyCharged.
    ASSERT_TRUE(
        m_bus->callMock(kUPower, kUPowerPath, "SetDeviceProperties",
                        {QVariant::fromValue(QDBusObjectPath(kDevices + "bat0")),
                         QVariantMap{{"State", uint(4)}, {"TimeToFull", qlonglong(700)}, {"Percentage", 12.4}}}));
    QSignalSpy updated(device, &UPowerDevice::updated);
    device->update();
    ASSERT_TRUE(updated.wait(testsupport::scaled(5000)));
    EXPECT_EQ(device->state(), UPowerDevice::StateFullyCharged);
    // 12.4 becomes 12 where 57.6 became 58: the conversion rounds to the nearest integer and does
    // not cut off the fraction.
    EXPECT_EQ(device->percentage(), 12);
    EXPECT_EQ(device->timeToFull(), 700u);
    EXPECT_EQ(device->timeToEmpty(), 0u) << "the template's charging battery has none";
    // This second poll meets the missing TimeToEmpty again, which gives a repeated log line the
    // chance to show up in the count below.
    device->update();
    ASSERT_TRUE(updated.wait(testsupport::scaled(5000)));
    EXPECT_EQ(m_logger->countContaining("cannot read org.freedesktop.UPower.Device.TimeToEmpty"), 1)
        << "a missing value is told once, not at every poll";
    EXPECT_EQ(device->type(), UPowerDevice::TypeBattery);

    // The QPointer turns null when the object is destroyed, which a raw pointer cannot show. After
    // the removal, device is only compared as an address and no longer dereferenced.
    QPointer<UPowerDevice> gone = device;
    ASSERT_TRUE(m_bus->callMock(kUPower, kUPowerPath, "RemoveDevice",
                                {QVariant::fromValue(QDBusObjectPath(kDevices + "bat0"))}));
    ASSERT_TRUE(removed.count() == 1 || removed.wait(testsupport::scaled(5000)));
    EXPECT_EQ(removed.at(0).at(0).value<UPowerDevice*>(), device);
    EXPECT_TRUE(power.devices().isEmpty());
    // Released once the signal is through.
    EXPECT_TRUE(testsupport::waitFor([&] { return gone.isNull(); }, 5000));
}

TEST_F(UPowerTest, AServiceThatComesLaterOrRestartsIsFollowed)
{
    UPower power;
    QSignalSpy added(&power, &UPower::deviceAdded);
    QSignalSpy removed(&power, &UPower::deviceRemoved);
    power.start();
    // Not there yet: not available, and nothing to warn of.
    ASSERT_TRUE(settleModuleBus());
    for (const auto& line : m_logger->lines())
        EXPECT_LT(line.severity, korvel::logger::Warning) << line.text;
    EXPECT_FALSE(power.available());
    // A false return means that no request went out, which the zero pending reads confirm.
    EXPECT_FALSE(power.update()) << "nothing is read while unavailable";
    EXPECT_EQ(power.pendingReads(), 0);

    const std::vector<sim::MockCall> devices = {discharging("bat0", 85, 5025), charging("bat1", 40, 3600)};
    startService(devices);
    // Announced as they come (the service's own signals may be first), available once listed.
    ASSERT_TRUE(testsupport::waitFor([&] { return added.count() == 2 && power.available(); }, 5000));
    EXPECT_TRUE(m_logger->contains("DBus service registered and available.", 0));
    // Kept from the first run of the service to show that its device objects are destroyed after
    // the service has gone.
    std::vector<QPointer<UPowerDevice>> first;
    for (const auto& arguments : added)
        first.emplace_back(arguments.at(0).value<UPowerDevice*>());

    ASSERT_TRUE(m_bus->stopMock(kUPower));
    // The client itself withdraws both devices when the service leaves the bus, and clears the
    // version with them.
    ASSERT_TRUE(testsupport::waitFor([&] { return removed.count() == 2; }, 5000));
    EXPECT_FALSE(power.available());
    EXPECT_TRUE(power.version().isEmpty());
    EXPECT_TRUE(power.devices().isEmpty());
    EXPECT_TRUE(m_logger->contains("DBus service unregistered.", 3));
    EXPECT_TRUE(testsupport::waitFor([&] { return !first[0] && !first[1]; }, 5000)) << "removed devices leak";

    // Cleared so that a count of 2 can only come from the second run. The removed spy is not
    // cleared and goes on counting.
    added.clear();
    startService(devices);
    // Announced as they come (the service's own signals may be first), available once listed.
    ASSERT_TRUE(testsupport::waitFor([&] { return added.count() == 2 && power.available(); }, 5000));
    EXPECT_EQ(pathsOf(added), QStringList({kDevices + "bat0", kDevices + "bat1"}));

    power.stop();
    EXPECT_FALSE(power.available());
    // Two removals from the loss of the service and two from stop, which emits them before it
    // returns, so nothing is waited for here.
    EXPECT_EQ(removed.count(), 4);
    power.stop();
    EXPECT_TRUE(m_logger->contains("UPower already stopped.", 0));
}

// An empty version means the service is not ready: init is tried again, once per interval.
TEST_F(UPowerTest, AServiceWithoutVersionIsAskedAgainUntilItHasOne)
{
    startService({discharging("bat0", 85, 5025)});
    ASSERT_TRUE(m_bus->setProperty(kUPower, kUPowerPath, kUPower, "DaemonVersion", QString()));
    UPower power;
    power.setRetryInterval(100);
    QSignalSpy added(&power, &UPower::deviceAdded);
    const std::string notReady = "Could not read initial properties. The UPower might not be initialized yet.";
    power.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return m_logger->countContaining(notReady) == 1; }, 5000));
    EXPECT_FALSE(power.available());
    ASSERT_TRUE(testsupport::waitFor([&] { return m_logger->countContaining(notReady) == 2; }, 5000));
    // A start now (as a registration would) makes no second retry besides the pending one.
    power.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return m_logger->countContaining(notReady) == 3; }, 5000));
    ASSERT_TRUE(m_bus->setProperty(kUPower, kUPowerPath, kUPower, "DaemonVersion", QString("1.90")));
    ASSERT_TRUE(testsupport::waitFor([&] { return power.available(); }, 5000));
    EXPECT_EQ(power.version(), "1.90");
    EXPECT_EQ(added.count(), 1);
    // Three retry intervals of 100 ms, time enough for a stray retry to show itself. The four
    // initialisations expected are the three that found no version and the one that succeeded.
    QTest::qWait(300);
    EXPECT_EQ(m_logger->countContaining("UPower Initializing"), 4);
    EXPECT_EQ(added.count(), 1);
}

// Update only sends the request; the accessors keep the last answer until updated is emitted. The
// first round establishes false for both values, so the later true must come from the second
// answer.
TEST_F(UPowerTest, UpdateReadsOnBatteryAndTheLid)
{
    startService();
    UPower power;
    power.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return power.available(); }, 5000));
    QSignalSpy updated(&power, &UPower::updated);
    ASSERT_TRUE(power.update());
    ASSERT_TRUE(updated.wait(testsupport::scaled(5000)));
    EXPECT_FALSE(power.onBattery());
    EXPECT_FALSE(power.lidIsClosed());
    ASSERT_TRUE(m_bus->setProperty(kUPower, kUPowerPath, kUPower, "OnBattery", true));
    ASSERT_TRUE(m_bus->setProperty(kUPower, kUPowerPath, kUPower, "LidIsClosed", true));
    EXPECT_TRUE(power.update());
    EXPECT_FALSE(power.onBattery()) << "the answer comes later";
    ASSERT_TRUE(updated.wait(testsupport::scaled(5000)));
    EXPECT_TRUE(power.onBattery());
    EXPECT_TRUE(power.lidIsClosed());
}

// A service that hangs: no request waits for it, only one is out at a time, the values stay and
// the client counts as not available until the service answers again.
TEST_F(UPowerTest, AHungServiceLeavesTheValuesAndIsNotAvailableUntilItAnswers)
{
    startService({discharging("bat0", 85, 5025)});
    // True is chosen because it differs from the false a reset would leave, so the check during
    // the hang can tell a kept value from a lost one.
    ASSERT_TRUE(m_bus->setProperty(kUPower, kUPowerPath, kUPower, "OnBattery", true));
    UPower power;
    // Makes the unanswered reads give up after 300 ms, well within the 5 s waited for the client
    // to become unavailable.
    power.setCallTimeout(300);
    power.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return power.available() && power.devices().size() == 1; }, 5000));
    QSignalSpy updated(&power, &UPower::updated);
    power.update();
    ASSERT_TRUE(updated.wait(testsupport::scaled(5000)));
    ASSERT_TRUE(power.onBattery());
    UPowerDevice* battery = power.devices().value(0);
    ASSERT_TRUE(battery);

    ASSERT_TRUE(m_bus->pauseMock(kUPower, true));
    // The limit checked below grows with the machine's scaling but stops at 1000 ms: a factor of
    // 20 would give 2000, which a call blocked for its 2 s could pass.
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(power.update());
    battery->update();
    // A call that waited would take its 2 s bound; a loaded machine only delays the two.
    EXPECT_LT(took.elapsed(), std::min(testsupport::scaled(100), 1000)) << "the calls do not wait";
    // One read of the service and one of the battery: the client's count includes those of its
    // devices.
    EXPECT_EQ(power.pendingReads(), 2);
    power.update();
    battery->update();
    EXPECT_EQ(power.pendingReads(), 2) << "one request at a time";
    ASSERT_TRUE(testsupport::waitFor([&] { return !power.available(); }, 5000));
    EXPECT_TRUE(power.onBattery());
    EXPECT_EQ(battery->percentage(), 85);
    EXPECT_EQ(battery->timeToEmpty(), 5025u);
    EXPECT_TRUE(m_logger->contains("cannot read org.freedesktop.UPower of /org/freedesktop/UPower", 3));
    EXPECT_TRUE(m_logger->contains("NoReply", 3));

    ASSERT_TRUE(m_bus->pauseMock(kUPower, false));
    // The value changes along with the recovery, so onBattery turning false proves a fresh answer
    // and not the value kept through the hang.
    ASSERT_TRUE(m_bus->setProperty(kUPower, kUPowerPath, kUPower, "OnBattery", false));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            // Asked again at each poll of the condition, because a request made while an earlier
            // one is still out starts no new read.
            power.update();
            return power.available() && !power.onBattery();
        },
        5000));
}

// No system bus at all: the bus's absence told, zero values. Without the private bus, in a
// process of its own.
TEST(UPowerWithoutBusTest, WarnsAndStaysUnavailable)
{
    auto logger = std::make_shared<sim::FakeLogger>();
    korvel::logger::LOG::setLogger(logger);
    // Qt keeps one shared system bus connection per process, so a bus opened by an earlier test
    // would still be connected here.
    if (QDBusConnection::systemBus().isConnected())
        GTEST_SKIP() << "this process has a system bus (run the test on its own)";
    // The application's connection, as the module has it.
    testsupport::ScopedSystemBus bus;
    UPower power;
    QSignalSpy added(&power, &UPower::deviceAdded);
    power.start();
    EXPECT_FALSE(power.available());
    EXPECT_FALSE(power.update());
    EXPECT_TRUE(testsupport::waitFor([&] { return logger->contains("the system bus cannot be reached"); }));
    // Built directly, since without a service none is ever announced. Its update must return and
    // leave the initial zero percentage and unknown type.
    UPowerDevice device(QDBusObjectPath("/org/freedesktop/UPower/devices/bat0"), nullptr);
    EXPECT_TRUE(logger->contains("System DBus not connected", 3));
    device.update();
    EXPECT_EQ(device.percentage(), 0);
    EXPECT_EQ(device.type(), UPowerDevice::TypeUnknown);
    EXPECT_EQ(added.count(), 0);
    korvel::logger::LOG::setLogger({});
}
