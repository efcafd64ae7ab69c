// NetworkDevicesModel against a mocked NetworkManager: the rows by device type, their texts, the
// active-interface report to the sensor manager and the device actions.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include "FakeSensorManager.h"
#include "NetworkBusFixture.h"
#include "common/GuiThreadProbe.h"
#include "common/TestSupport.h"
#include "network/NetworkDevicesModel.h"
#include "system/SystemBusInterface.h"

ECS_STARTS_THREADS;

namespace {

using korvel::ecs::gui::NetworkDevicesModel;
using namespace networktest;
using DeviceRoles = NetworkDevicesModel::Roles;
using Interfaces = NetworkDevicesModel::Interfaces;

class DevicesTest : public NetworkBusTest
{
protected:
    void TearDown() override
    {
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
        NetworkBusTest::TearDown();
    }

    QString text(int row, int role) const { return m_model.index(row).data(role).toString(); }
    int rowOf(const QString& interface) const
    {
        for (int row = 0; row < m_model.rowCount(); ++row)
            if (text(row, DeviceRoles::InterfaceRole) == interface)
                return row;
        return -1;
    }
    size_t reports() const { return m_sensors->callCount("setNetworkInterfaces"); }
    Interfaces reported() const { return m_sensors->getNetworkInterfaces(); }
    void ip4(const QString& name, const QStringList& addresses, const QString& gateway, const QStringList& dns)
    {
        nm("SetDeviceIp4Config", {device(name), addresses, gateway, dns});
    }

    std::shared_ptr<sim::FakeSensorManager> m_sensors = std::make_shared<sim::FakeSensorManager>();
    NetworkDevicesModel m_model{[this] { return m_sensors; }, nullptr};
};

TEST_F(DevicesTest, RowsByTypeWithTheirAddressesAndStates)
{
    QAbstractItemModelTester tester(&m_model, QAbstractItemModelTester::FailureReportingMode::Warning);
    m_model.initialize();
    ASSERT_TRUE(waitFor([&] { return m_model.available(); }));
    EXPECT_EQ(m_model.rowCount(), 0);
    ASSERT_EQ(reports(), 1u) << "an empty list is reported too, once NetworkManager has told it";
    EXPECT_TRUE(reported().empty());

    nm("AddBondDevice", {"bond0", "bond0", 100});
    addWifi("wlan0");
    addEthernet("eth0");
    ASSERT_TRUE(waitFor([&] { return m_model.rowCount() == 3; }));
    EXPECT_EQ(text(0, DeviceRoles::InterfaceRole), "eth0");
    EXPECT_EQ(text(1, DeviceRoles::InterfaceRole), "wlan0");
    EXPECT_EQ(text(2, DeviceRoles::InterfaceRole), "bond0");
    EXPECT_EQ(text(0, DeviceRoles::TypeRole), "Ethernet");
    EXPECT_EQ(text(1, DeviceRoles::TypeRole), "Wifi");
    EXPECT_EQ(text(2, DeviceRoles::TypeRole), "Bond");

    ip4("eth0", {"192.168.10.20/24", "192.168.10.21/24"}, "192.168.10.1", {"192.168.10.1", "8.8.8.8"});
    ASSERT_TRUE(waitFor([&] { return !text(0, DeviceRoles::Ip4Role).isEmpty(); }));
    EXPECT_EQ(text(0, DeviceRoles::Ip4Role), "192.168.10.20 192.168.10.21");
    EXPECT_EQ(text(0, DeviceRoles::GateRole), "192.168.10.1");
    EXPECT_EQ(text(0, DeviceRoles::DnsRole), "192.168.10.1;8.8.8.8");
    // No configuration: empty texts. (The library's configuration is valid only with
    // addresses, so "ip address: not set" never shows.)
    for (int role : {DeviceRoles::Ip4Role, DeviceRoles::GateRole, DeviceRoles::DnsRole})
        EXPECT_EQ(text(1, role), "");
    EXPECT_FALSE(m_model.index(0).data(DeviceRoles::StateRole + 1).isValid());
    EXPECT_FALSE(m_model.data(m_model.index(0).sibling(3, 0), DeviceRoles::InterfaceRole).isValid());

    const struct
    {
        uint state;
        const char* text;
    } states[] = {{0, "Condition unknown"},
                  {10, "The device is not under control"},
                  {20, "Unavailable"},
                  {30, "Disconnected"},
                  {40, "Prepared for connection"},
                  {50, "Configure"},
                  {60, "Need authentication"},
                  {70, "Set Address"},
                  {80, "Address verification"},
                  {90, "Connected"},
                  {110, "Switch-off"},
                  {120, "Failed to connect"},
                  {95, ""},
                  {100, "Connected"}};
    for (const auto& s : states) {
        SCOPED_TRACE(s.state);
        nm("SetDeviceState", {device("eth0"), s.state});
        EXPECT_TRUE(waitFor([&] { return m_model.getDevice(0)->state == s.state; }));
        EXPECT_EQ(text(0, DeviceRoles::StateRole), s.text);
    }

    // Removal: the row goes and a report follows; an unknown device changes nothing. First every
    // device's reads answered: a read that a change made stale is made again, and its late answer
    // is a change reported like any other.
    const auto state = korvel::ecs::NetworkManagerState::shared();
    ASSERT_TRUE(waitFor([&] {
        const auto eth0 = state->device(device("eth0"));
        const auto wlan0 = state->device(device("wlan0"));
        return eth0 && wlan0 && !eth0->hardwareAddress.isEmpty() && !wlan0->hardwareAddress.isEmpty();
    }));
    const size_t before = reports();
    nm("RemoveDevice", {device("wlan0")});
    ASSERT_TRUE(waitFor([&] { return m_model.rowCount() == 2; }));
    EXPECT_EQ(rowOf("wlan0"), -1);
    EXPECT_GT(reports(), before);
    const size_t settled = reports();
    ASSERT_TRUE(m_bus->emitSignal(kNetworkManager, kNetworkManagerPath, kNetworkManager, "DeviceRemoved", "o",
                                  {QVariant::fromValue(QDBusObjectPath(device("wlan9")))}));
    ASSERT_TRUE(waitFor([&] { return m_logger->contains("deviceRemoved " + device("wlan9").toStdString()); }));
    EXPECT_EQ(m_model.rowCount(), 2);
    EXPECT_EQ(reports(), settled);
}

TEST_F(DevicesTest, ReportsActiveWiredAndWifiInterfacesOncePerHardwareAddress)
{
    addEthernet("eth0");
    // The template gives every Ethernet device the same hardware address.
    addEthernet("eth1");
    addEthernet("eth2");
    addWifi("wlan0", 100);
    nm("AddBondDevice", {"bond0", "bond0", 100});
    // eth1's own address is 0.0.0.0: its configuration's first address counts; being the later
    // of the two with one hardware address, it is the one reported.
    ip4("eth0", {"10.0.0.5/8"}, "", {});
    ip4("eth1", {"10.0.0.6/8"}, "", {});
    nm("SetDeviceIp4Address", {device("eth1"), "0.0.0.0"});
    ip4("wlan0", {"172.16.0.9/16"}, "", {});
    ip4("bond0", {"192.168.5.1/24"}, "", {});
    // Not managed: not reported.
    ip4("eth2", {"10.0.0.7/8"}, "", {});
    ASSERT_TRUE(setDeviceProperty(device("eth2"), kDeviceInterface, "Managed", false));
    ASSERT_TRUE(setDeviceProperty(device("eth2"), "org.freedesktop.NetworkManager.Device.Wired", "HwAddress",
                                  "02:00:00:00:00:02"));

    m_model.initialize();
    const Interfaces expected = {{"11:22:33:44:55:66", "172.16.0.9"}, {"78:DD:08:D2:3D:43", "10.0.0.6"}};
    ASSERT_TRUE(waitFor([&] { return m_model.rowCount() == 5 && reported() == expected; }));
    EXPECT_EQ(m_model.getActiveInterfaces(), expected);

    // A device that goes down leaves the list at the next report.
    nm("SetDeviceState", {device("wlan0"), 30u});
    ASSERT_TRUE(waitFor([&] { return reported().size() == 1; }));
    EXPECT_EQ(reported(), Interfaces({{"78:DD:08:D2:3D:43", "10.0.0.6"}}));
}

// The report does not hang on the order NetworkManager's answers come in: eth0's reads answered
// after eth1's still leave eth1, the later listed of the two with one hardware address, the one
// reported; and while eth1's new configuration is being read its last one stands, so that eth0
// is never reported in between.
TEST_F(DevicesTest, ReportsByNetworkManagersOrderAndLastKnownStateWhateverTheAnswersOrder)
{
    using korvel::ecs::NetworkManagerState;
    addEthernet("eth0");
    addEthernet("eth1");
    ip4("eth0", {"10.0.0.5/8"}, "", {});
    const QString config =
        nm("SetDeviceIp4Config", {device("eth1"), QStringList{"10.0.0.6/8"}, "", QStringList{}}).toString();
    nm("SetDeviceIp4Address", {device("eth1"), "0.0.0.0"});
    const auto state = NetworkManagerState::shared();
    const auto complete = [&](const QString& name) {
        const auto found = state->device(device(name));
        return found && !found->hardwareAddress.isEmpty() && found->ip4.isValid();
    };
    const Interfaces eth1 = {{"78:DD:08:D2:3D:43", "10.0.0.6"}};

    nm("HoldReads", {device("eth0")});
    m_model.initialize();
    ASSERT_TRUE(waitFor([&] { return complete("eth1") && reported() == eth1; }));
    EXPECT_FALSE(state->device(device("eth0")));
    EXPECT_EQ(nm("ReleaseReads", {device("eth0")}).toUInt(), 1u);
    ASSERT_TRUE(waitFor([&] { return complete("eth0") && m_model.rowCount() == 2; }));
    EXPECT_EQ(reported(), eth1);

    // NetworkManager replaces eth1's configuration; the new one is read late.
    const QString next = config.section('/', 0, -2) + '/' + QString::number(config.section('/', -1).toInt() + 1);
    nm("HoldReads", {next});
    ASSERT_EQ(nm("SetDeviceIp4Config", {device("eth1"), QStringList{"10.0.0.8/8"}, "", QStringList{}}).toString(),
              next);
    nm("SetDeviceIp4Address", {device("eth1"), "0.0.0.0"});
    // The new configuration asked for (after the first change), and the second change seen.
    ASSERT_TRUE(waitFor([&] {
        const auto found = state->device(device("eth1"));
        return nm("HeldReads", {next}).toUInt() == 1 && found->ip4Address == QHostAddress(QStringLiteral("0.0.0.0"));
    }));
    EXPECT_EQ(reported(), eth1);
    nm("ReleaseReads", {next});
    ASSERT_TRUE(waitFor([&] { return reported() == Interfaces({{"78:DD:08:D2:3D:43", "10.0.0.8"}}); }));
}

TEST_F(DevicesTest, DevicesAreSwitchedOffAndBroughtUpWithANamedProfile)
{
    addEthernet("eth0", 30);
    const QString bridge = addProfile(profile("Bridge LAN", "u-b", "802-3-ethernet"));
    addProfile(profile("Other", "u-o", "802-3-ethernet"));
    ASSERT_TRUE(setDeviceProperty(device("eth0"), kDeviceInterface, "AvailableConnections",
                                  QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(bridge)})));
    QString error;
    ASSERT_TRUE(m_bus->callMock(kNetworkManager, device("eth0"), "AddMethod",
                                {kDeviceInterface, "Disconnect", "", "", ""}, &error))
        << error.toStdString();
    m_model.initialize();

    ASSERT_TRUE(waitFor([&] { return m_model.getConnections(0) == QStringList({"Bridge LAN"}); }));
    QStringList all;
    ASSERT_TRUE(waitFor([&] { return (all = m_model.getConnections(-1)).size() == 2; }));
    all.sort();
    EXPECT_EQ(all, QStringList({"Bridge LAN", "Other"}));

    m_model.onEthernetDevice(0, "Other");
    m_model.onEthernetDevice(3, "Bridge LAN");
    EXPECT_TRUE(calls(kNetworkManagerPath, "ActivateConnection").empty());
    m_model.onEthernetDevice(0, "Bridge LAN");
    ASSERT_TRUE(waitFor([&] { return m_logger->contains("result: ok"); }));
    const auto activations = calls(kNetworkManagerPath, "ActivateConnection");
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].at(0).value<QDBusObjectPath>().path(), bridge);
    EXPECT_EQ(activations[0].at(1).value<QDBusObjectPath>().path(), device("eth0"));
    EXPECT_EQ(activations[0].at(2).value<QDBusObjectPath>().path(), "/");
    EXPECT_TRUE(m_logger->contains("result: ok"));

    m_model.offDevice(5);
    m_model.offDevice(0);
    EXPECT_TRUE(waitFor([&] { return calls(device("eth0"), "Disconnect").size() == 1; }));
}

// NetworkManager hung before the model starts: nothing waits for it (the GUI thread's probe stays
// on time past the bound of the reads it leaves unanswered), the page has no rows and says it is
// not available, the sensor manager is told nothing; once it answers, the rows and the report
// come without the model being asked again.
TEST_F(DevicesTest, AHungNetworkManagerIsNotAvailableUntilItAnswers)
{
    addEthernet("eth0");
    ip4("eth0", {"192.168.10.20/24"}, "192.168.10.1", {});
    ASSERT_TRUE(m_bus->pauseMock(kNetworkManager, true));
    testsupport::GuiThreadProbe probe;
    probe.start();
    m_model.initialize();
    ASSERT_TRUE(waitFor([&] { return m_logger->contains("NoReply"); }));
    const int seen = probe.ticks();
    ASSERT_TRUE(waitFor([&] { return probe.ticks() >= seen + 10; }));
    probe.stop();
    // Late by the machine's load at most, far below a read held for its 2 s bound.
    EXPECT_LT(probe.worstLatenessMs(), std::min(testsupport::scaled(150), 1000));
    EXPECT_FALSE(m_model.available());
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_EQ(reports(), 0u);

    ASSERT_TRUE(m_bus->pauseMock(kNetworkManager, false));
    ASSERT_TRUE(waitFor([&] { return reported() == Interfaces({{"78:DD:08:D2:3D:43", "192.168.10.20"}}); }));
    EXPECT_TRUE(m_model.available());
    ASSERT_EQ(m_model.rowCount(), 1);
    // The report may come from the device's own address; its configuration is another read.
    ASSERT_TRUE(waitFor([&] { return !text(0, DeviceRoles::Ip4Role).isEmpty(); }));
    EXPECT_EQ(text(0, DeviceRoles::Ip4Role), "192.168.10.20");
}

}  // namespace
