// The console's device and remote-access pages on a real (virtual) display, with the whole core
// started on the private system bus that carries the demo host's mock services: the cursor
// readout shows the battery and Wi-Fi, the remote-assistance page drives the tunnels, and the
// communication page allows a rule through the stand-in sudo. With ECS_SCREENSHOT_DIR set, each
// step leaves a screenshot there.
#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "common/PageWindowFixture.h"
#include "common/TestSupport.h"
#include "network/CommunicationModel.h"
#include "system/ExternalDevices.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::CommunicationModel;

namespace {

class ConsoleDevicesPagesTest : public testsupport::PageWindowTest
{
protected:
    // A settings page in a window of its own, on the core's QML engine and context.
    QQuickItem* showPage(const QString& type)
    {
        return PageWindowTest::showPage("qrc:/common/qml/Settings/TamrixSettingsPages", type, {900, 640});
    }
    template<class T = QQuickItem> T* child(QObject* root, const char* name) const
    {
        return root ? root->findChild<T*>(name) : nullptr;
    }
    static QList<QQuickItem*> items(QQuickItem* root, const QString& name)
    {
        return testsupport::quickItems(root, name);
    }
    void screenshot(QQuickWindow* window, const char* name)
    {
        EXPECT_TRUE(testsupport::screenshotIfAsked(window, name));
    }
};

}  // namespace

TEST_F(ConsoleDevicesPagesTest, TheCursorReadoutShowsBatteryAndWifi)
{
    QQuickWindow* window = m_gui->getQuickWindow(0);
    QObject* readout = child<QObject>(window, "cursorReadout");
    ASSERT_TRUE(readout);
    QObject* battery = child<QObject>(readout, "batteryText");
    ASSERT_TRUE(testsupport::waitFor([&] { return text(battery) == "85, left: 01. 23."; }, 10000))
        << text(battery).toStdString();
    QObject* devices = child<QObject>(readout, "devices");
    ASSERT_TRUE(
        testsupport::waitFor([&] { return devices->property("wifiTooltip").toString() == "Not connected"; }, 10000));
    EXPECT_FALSE(devices->property("wifiOn").toBool());
    EXPECT_FALSE(child<QQuickItem>(readout, "externalConnection")->isVisible());
    screenshot(window, "cursor-readout");
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

TEST_F(ConsoleDevicesPagesTest, TheRemoteAssistancePageDrivesTheTunnels)
{
    QQuickItem* page = showPage("VNC");
    ASSERT_TRUE(page);
    // The service is read once the bus has told it is there.
    ASSERT_TRUE(testsupport::waitFor([&] { return text(child(page, "fwStatus")) == "Enable"; }, 5000));
    EXPECT_EQ(text(child(page, "vncStatus")), "Closed");
    EXPECT_EQ(text(child(page, "host")), "192.0.2.10");
    EXPECT_EQ(text(child(page, "port")), "22");
    QQuickItem* vnc = child(page, "vncButton");
    EXPECT_EQ(text(vnc), "Open VNC tunnel");
    click(vnc);
    ASSERT_TRUE(testsupport::waitFor([&] { return text(child(page, "vncStatus")) == "Open"; }, 5000));
    EXPECT_EQ(text(vnc), "Close VNC tunnel");
    EXPECT_EQ(m_bus->methodCalls(testsupport::bus::kPelvane, "/", "openVncTunnel").size(), 1u);
    EXPECT_TRUE(m_app->GetExternalDevices()->openConnections().contains("VNC"));
    // The main window blinks its indicator while the tunnel is open.
    QQuickItem* indicator = child(m_gui->getQuickWindow(0), "externalConnection");
    ASSERT_TRUE(indicator);
    EXPECT_TRUE(indicator->isVisible());
    screenshot(m_page.get(), "vnc-page");
    click(vnc);
    ASSERT_TRUE(testsupport::waitFor([&] { return text(child(page, "vncStatus")) == "Closed"; }, 5000));
    EXPECT_TRUE(testsupport::waitFor([&] { return !indicator->isVisible(); }, 5000));

    // The service hangs: the command the officer presses goes unanswered, the page says so and
    // offers no command until the model's own retry finds it answering again.
    QQuickItem* unavailable = child(page, "serviceUnavailable");
    ASSERT_TRUE(unavailable);
    EXPECT_FALSE(unavailable->isVisible());
    ASSERT_TRUE(m_bus->pauseMock(testsupport::bus::kPelvane, true));
    click(vnc);
    EXPECT_TRUE(testsupport::waitFor([&] { return unavailable->isVisible(); }, 10000));
    EXPECT_FALSE(vnc->isEnabled());
    ASSERT_TRUE(m_bus->pauseMock(testsupport::bus::kPelvane, false));
    EXPECT_TRUE(testsupport::waitFor([&] { return !unavailable->isVisible(); }, 20000));
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}

TEST_F(ConsoleDevicesPagesTest, TheCommunicationPageAllowsARule)
{
    auto* rules = m_gui->viewModel<CommunicationModel>("CommunicationModel");
    ASSERT_TRUE(rules);
    ASSERT_TRUE(rules->initialize());
    ASSERT_TRUE(rules->addRule("Service laptop", "10.0.0.5", 5900, 0));
    ASSERT_TRUE(rules->addRule("Time server", "10.0.0.6", 123, 1));
    QQuickItem* page = showPage("Communication");
    ASSERT_TRUE(page);
    QQuickItem* list = child(page, "rules");
    ASSERT_TRUE(testsupport::waitFor([&] { return items(list, "ruleSwitch").size() == 2; }, 5000));
    QQuickItem* first = nullptr;
    for (QQuickItem* title : items(list, "ruleTitle"))
        if (text(title).startsWith("Service laptop"))
            first = title;
    ASSERT_TRUE(first);
    EXPECT_EQ(text(first), "Service laptop - Denied");
    QQuickItem* rowSwitch = nullptr;
    for (QQuickItem* candidate : items(list, "ruleSwitch"))
        if (candidate->parentItem() == first->parentItem()->parentItem())
            rowSwitch = candidate;
    click(rowSwitch);
    ASSERT_TRUE(testsupport::waitFor([&] { return text(first) == "Service laptop - Allowed"; }, 10000));
    EXPECT_TRUE(rowSwitch->property("checked").toBool());
    EXPECT_TRUE(m_app->GetExternalDevices()->openConnections().contains("Connection rule"));
    auto alert = m_alerts->alert("Connection permission Service laptop", CommunicationModel::kAlertId);
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isActive());
    screenshot(m_page.get(), "communication-page");
    EXPECT_EQ(testsupport::takeQtWarnings(), QStringList());
}
