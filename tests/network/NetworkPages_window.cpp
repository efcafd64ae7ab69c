// The network pages on a real (virtual) display with the whole core started on the private
// system bus of the demo host's mock services (eth0 up with its address, eth1 down, the bond0
// profile with two members, three networks in reach of wlan0). With ECS_SCREENSHOT_DIR set, the
// devices page, the profiles page and the bond's edit page leave screenshots there.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "common/PageWindowFixture.h"
#include "common/TestSupport.h"
#include "network/NetworkConnectionsModel.h"
#include "system/NetworkManagerState.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::NetworkConnectionsModel;

namespace {

constexpr int kWaitMs = 15000;

class NetworkPagesTest : public testsupport::PageWindowTest
{
protected:
    void TearDown() override
    {
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
        PageWindowTest::TearDown();
    }

    // A network page in a window of its own, on the core's QML engine and context.
    QQuickItem* showPage(const QString& type)
    {
        return PageWindowTest::showPage("qrc:/common/qml/Settings/NetworkPages", type, {1000, 760});
    }
    void screenshot(const char* name) { EXPECT_TRUE(testsupport::screenshotIfAsked(m_page.get(), name)); }
    NetworkConnectionsModel* connections() const
    {
        return qobject_cast<NetworkConnectionsModel*>(m_gui->viewModel("NetworkConnModel"));
    }
};

}  // namespace

TEST_F(NetworkPagesTest, TheDevicesPageShowsStatesAndAddresses)
{
    ASSERT_TRUE(showPage("NetDevicesPage"));
    QQuickItem* eth0 = waitForWiredDeviceRow(kWaitMs);
    ASSERT_TRUE(eth0);
    EXPECT_EQ(textIn(eth0, "deviceTitle"), "eth0 Connected");
    EXPECT_EQ(textIn(eth0, "dns"), "DNS: 192.168.10.1;192.168.10.2");
    EXPECT_TRUE(testsupport::quickItems(eth0, "disconnectButton").value(0)->isVisible());
    QQuickItem* eth1 = item("deviceRow_eth1");
    ASSERT_TRUE(eth1);
    EXPECT_EQ(textIn(eth1, "deviceTitle"), "eth1 Disconnected");
    ASSERT_TRUE(item("deviceRow_wlan0"));

    // The profiles eth1 may take are offered.
    click(testsupport::quickItems(eth1, "connectButton").value(0));
    QQuickItem* dialog = item("connectDialog");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->property("opened").toBool());
    EXPECT_EQ(dialog->property("listModel").toStringList(), QStringList({"Bridge LAN"}));
    // Grown in.
    EXPECT_TRUE(testsupport::waitFor([&] { return dialog->opacity() == 1.0; }, kWaitMs));
    screenshot("network-devices");
}

// NetworkManager answers its list of devices before each device's own read: meanwhile the page
// says the service is not available, never nothing at all.
class NetworkDevicesReadLateTest : public NetworkPagesTest
{
protected:
    void beforeStart() override
    {
        for (const char* device : kDevices) {
            QString error;
            ASSERT_TRUE(m_bus->callMock(testsupport::bus::kNetworkManager, testsupport::bus::kNetworkManagerMock,
                                        "HoldReads", {devicePath(device)}, &error))
                << error.toStdString();
        }
    }
    static QString devicePath(const char* device)
    {
        return QStringLiteral("/org/freedesktop/NetworkManager/Devices/") + device;
    }
    static constexpr const char* kDevices[] = {"eth0", "eth1", "wlan0"};
};

TEST_F(NetworkDevicesReadLateTest, ThePageSaysNotAvailableUntilTheDevicesAreRead)
{
    ASSERT_TRUE(showPage("NetDevicesPage"));
    QQuickItem* unavailable = item("serviceUnavailable");
    ASSERT_TRUE(unavailable);
    // NetworkManager has answered, its devices are asked for.
    const auto state = korvel::ecs::NetworkManagerState::shared();
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return state->available() &&
                   m_bus->callMock(testsupport::bus::kNetworkManager, testsupport::bus::kNetworkManagerMock,
                                   "HeldReads", {devicePath("eth0")})
                           .value_or(QVariantList{0u})
                           .value(0)
                           .toUInt() > 0;
        },
        kWaitMs));
    EXPECT_TRUE(testsupport::waitFrames(m_page.get()));
    EXPECT_TRUE(unavailable->isVisible());
    EXPECT_FALSE(item("deviceRow_eth0"));

    for (const char* device : kDevices)
        m_bus->callMock(testsupport::bus::kNetworkManager, testsupport::bus::kNetworkManagerMock, "ReleaseReads",
                        {devicePath(device)});
    ASSERT_TRUE(waitForWiredDeviceRow(kWaitMs));
    EXPECT_FALSE(unavailable->isVisible());
}

TEST_F(NetworkPagesTest, TheProfilesPageListsTheBondAndItsEditPageSaves)
{
    QQuickItem* page = showPage("NetConnectionsPage");
    ASSERT_TRUE(page);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return item("connectionRow_bond0") && item("connectionRow_Bridge LAN"); }, kWaitMs));
    EXPECT_FALSE(item("connectionRow_bond-bond0-slave-eth0")) << "members are no rows";
    QQuickItem* bond = item("connectionRow_bond0");
    QQuickItem* toggle = testsupport::quickItems(bond, "toggleButton").value(0);
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_EQ(text(toggle), "Connect");
    screenshot("network-profiles");

    // The bond's edit page with its members.
    auto* model = connections();
    ASSERT_TRUE(model);
    int row = -1;
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->getConnectionName(r) == "bond0")
            row = r;
    ASSERT_GE(row, 0);
    QMetaObject::invokeMethod(page, "edit", Q_ARG(QVariant, row));
    ASSERT_TRUE(testsupport::waitFor([&] { return item("bondEditPage") != nullptr; }, kWaitMs));
    ASSERT_TRUE(testsupport::waitFor([&] { return item("bondMember_eth0") && item("bondMember_eth1"); }, kWaitMs));
    EXPECT_TRUE(item("bondMember_eth0")->property("checked").toBool());
    EXPECT_TRUE(item("bondMember_eth1")->property("checked").toBool());
    EXPECT_EQ(item("bondMode")->property("currentIndex").toInt(), 1);
    screenshot("bond-edit");

    // Saved: the outcome is shown; a malformed field is named and nothing is sent.
    click(item("saveButton"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !text(item("saveResult")).isEmpty(); }, kWaitMs));
    EXPECT_EQ(text(item("saveResult")), "Saved");
    model->setEditConnectionIp4MethodIndex(1);
    model->setEditConnectionIp4List({"300.1.1.1/255.255.255.0"});
    click(item("saveButton"));
    ASSERT_TRUE(testsupport::waitFor([&] { return text(item("saveResult")).contains("Invalid IP address"); }, kWaitMs));

    click(item("backButton"));
    ASSERT_TRUE(testsupport::waitFor([&] { return item("bondEditPage") == nullptr; }, kWaitMs));
}

// Every kind of the Add menu opens its edit page, prepared for a new profile.
TEST_F(NetworkPagesTest, NewProfilesOpenTheirEditPages)
{
    QQuickItem* page = showPage("NetConnectionsPage");
    ASSERT_TRUE(page);
    auto* model = connections();
    ASSERT_TRUE(model);
    // Wi-Fi is offered once NetworkManager has said it is on.
    ASSERT_TRUE(testsupport::waitFor([&] { return model->available(); }, kWaitMs));
    const QStringList kinds = model->getCreatedConnectionTypes();
    ASSERT_EQ(kinds, QStringList({"Wi-Fi", "Ethernet", "Bond"}));
    const char* pages[] = {"wifiEditPage", "ethernetEditPage", "bondEditPage"};
    for (int i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(pages[i]);
        QVariant opened;
        QMetaObject::invokeMethod(page, "openEditor", Q_RETURN_ARG(QVariant, opened),
                                  Q_ARG(QVariant, model->prepareConnectionParams(i)));
        EXPECT_TRUE(opened.toBool());
        ASSERT_TRUE(testsupport::waitFor([&] { return item(pages[i]) != nullptr; }, kWaitMs));
        EXPECT_EQ(text(item(i == 2 ? "bondName" : "connName")), model->editConnectionName());
        click(item("backButton"));
        ASSERT_TRUE(testsupport::waitFor([&] { return item(pages[i]) == nullptr; }, kWaitMs));
        EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
    }
}

TEST_F(NetworkPagesTest, TheWifiPageListsWhatTheDeviceSees)
{
    ASSERT_TRUE(showPage("WifiApPage"));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return item("network_Harbour office") && item("network_Quay crane") && item("network_Guest"); },
        kWaitMs));
    // The WPA1-only network counts as protected.
    EXPECT_EQ(textIn(item("network_Quay crane"), "protection"), "protected");
    EXPECT_EQ(textIn(item("network_Guest"), "protection"), "not protected");
    click(item("hiddenButton"));
    QQuickItem* hidden = item("connectToHideDialog");
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->property("opened").toBool());
    EXPECT_EQ(item("hiddenDevice")->property("currentText").toString(), "wlan0");
}
