// The remote-assistance page's model against the platform's remote-desktop service, mocked by
// platform/sim/dbus/pelvane.py on the private system bus; its reports reach the core's external
// devices service.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "FakeLogger.h"
#include "common/ComponentFixture.h"
#include "common/GuiThreadProbe.h"
#include "common/PrivateBus.h"
#include "common/TestSupport.h"
#include "core/Log.h"
#include "network/VncModel.h"
#include "system/ExternalDevices.h"
#include "system/SystemBusInterface.h"

ECS_STARTS_THREADS;

using korvel::ecs::gui::VncModel;
using testsupport::bus::kPelvane;

namespace {

const QString kManager = QStringLiteral("com.korvel.Pelvane.Manager");

// The firewall text the model gives for a status.
QString vncModelTestFwText(int status)
{
    switch (status) {
    case 0: return "Enable";
    case 1: return "Broken";
    case 2: return "Disable";
    case 3: return "Unknown";
    case 4: return "Not installed";
    default: return "";
    }
}

class VncModelTest : public testsupport::BusTest
{
protected:
    void SetUp() override
    {
        BusTest::SetUp();
        if (IsSkipped())
            return;
        m_env.initializeCore();
        m_devices = m_env.app->GetExternalDevices();
        ASSERT_TRUE(m_devices);
    }

    void startService() { startMock(sim::platformTemplate("pelvane", kPelvane)); }

    // Sets the service's status properties and lets it announce them.
    void serviceState(int vnc, int ssh, int fw)
    {
        for (const auto& [name, value] :
             {std::pair{"vnc_tunnel_status", vnc}, {"ssh_tunnel_status", ssh}, {"fw_status", fw}})
            ASSERT_TRUE(m_bus->setProperty(kPelvane, "/", kManager, name, value));
        announce();
    }
    // The service says "changed"; waits until the model shows what the service holds.
    void announce()
    {
        ASSERT_TRUE(m_bus->emitSignal(kPelvane, "/", kManager, "changed", ""));
        const auto service = [this](const char* name) { return m_bus->property(kPelvane, "/", kManager, name); };
        ASSERT_TRUE(testsupport::waitFor(
            [&] {
                return m_model->getPort() == service("port").toInt() &&
                       m_model->getSshPort() == service("ssh_tunnel_port").toInt() &&
                       m_model->getHost() == service("host").toString() &&
                       m_model->getLogin() == service("login").toString() &&
                       m_model->getFwStatus() == vncModelTestFwText(service("fw_status").toInt()) &&
                       m_model->getVcnTunnelStatus() == VncModel::tunStatus(service("vnc_tunnel_status").toInt()) &&
                       m_model->getSshTunnelStatus() == VncModel::tunStatus(service("ssh_tunnel_status").toInt());
            },
            5000));
    }
    std::vector<QVariantList> calls(const char* method) const { return m_bus->methodCalls(kPelvane, "/", method); }
    // Waits for the service to have had `count` calls of the method (calls are not waited for).
    size_t callsOf(const char* method, size_t count = 1) const
    {
        (void)testsupport::waitFor([&] { return calls(method).size() >= count; }, 5000);
        return calls(method).size();
    }
    // The model has read the service since it started.
    void waitConnected()
    {
        ASSERT_TRUE(testsupport::waitFor([&] { return m_model->isServiceAvailable(); }, 5000));
    }

    components_test::HostEnv m_env;
    korvel::ecs::devices::ExternalDevices* m_devices = nullptr;
    std::unique_ptr<VncModel> m_model;
};

}  // namespace

TEST_F(VncModelTest, ReadsTheServiceWhetherItCameFirstOrLater)
{
    for (const bool serviceFirst : {true, false}) {
        SCOPED_TRACE(serviceFirst ? "service first" : "model first");
        stopMocks();
        if (serviceFirst)
            startService();
        const auto logger = std::make_shared<sim::FakeLogger>();
        korvel::logger::LOG::setLogger(logger);
        m_model = std::make_unique<VncModel>();
        if (!serviceFirst) {
            m_model->refresh();
            ASSERT_TRUE(settleModuleBus());
            EXPECT_EQ(m_model->getMessages(), QStringList({"Connecting to the service..."}));
            EXPECT_EQ(m_model->getFwStatus(), "Unknown");
            startService();
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return m_model->getFwStatus() == "Enable"; }, 5000));
        // A service that had not started yet is nothing to warn of.
        for (const auto& line : logger->lines())
            EXPECT_LT(line.severity, korvel::logger::Warning) << line.text;
        korvel::logger::LOG::setLogger({});
        const QStringList told{"Connecting to the service...", "Connected to the service"};
        EXPECT_TRUE(testsupport::waitFor([&] { return m_model->getMessages() == told; }))
            << m_model->getMessages().join(" | ").toStdString();
        EXPECT_EQ(m_model->getHost(), "192.0.2.10");
        EXPECT_EQ(m_model->getPort(), 22);
        EXPECT_EQ(m_model->getSshPort(), 2222);
        EXPECT_EQ(m_model->getLogin(), "assistant");
        EXPECT_EQ(m_model->getVcnTunnelStatus(), "Closed");

        // A command goes to the service; its answer comes back through "changed" and "message".
        m_bus->clearCalls(kPelvane, "/");
        m_model->toggleVnc();
        EXPECT_EQ(callsOf("openVncTunnel"), 1u);
        ASSERT_TRUE(testsupport::waitFor([&] { return m_model->getVcnTunnelStatus() == "Open"; }, 5000));
        EXPECT_FALSE(m_model->getVncCloseState());
        ASSERT_TRUE(testsupport::waitFor([&] { return m_model->getMessages().contains("VNC tunnel opened"); }, 5000));
        EXPECT_TRUE(m_devices->openConnections().contains("VNC"));
        m_model->toggleVnc();
        EXPECT_EQ(callsOf("closeVncTunnel"), 1u);
        ASSERT_TRUE(testsupport::waitFor([&] { return m_model->getVncCloseState(); }, 5000));
        EXPECT_FALSE(m_devices->openConnections().contains("VNC"));
    }
}

// What each status shows, what it reports and which command a toggle sends.
TEST_F(VncModelTest, StatusesReportsAndToggles)
{
    startService();
    m_model = std::make_unique<VncModel>();
    waitConnected();
    const struct
    {
        int vnc, ssh, fw;
        const char *vncText, *sshText, *fwText;
        QStringList open;
        const char *vncToggle, *sshToggle, *fwToggle;
    } cases[] = {
        {0, 0, 0, "Closed", "Closed", "Enable", {}, "openVncTunnel", "openSshTunnel", "disableUfw"},
        {2, 1, 2, "Open", "Broken", "Disable", {"VNC", "SSH", "FW"}, "closeVncTunnel", "closeSshTunnel", "enableUfw"},
        // "Not installed" counts as not closed; an unknown firewall counts as enabled.
        {3, 0, 3, "Not installed", "Closed", "Unknown", {"VNC"}, "closeVncTunnel", "openSshTunnel", "disableUfw"},
        {0, 7, 1, "Closed", "", "Broken", {"SSH", "FW"}, "openVncTunnel", "closeSshTunnel", "enableUfw"},
        {0, 0, 4, "Closed", "Closed", "Not installed", {}, "openVncTunnel", "openSshTunnel", "disableUfw"},
        {0, 0, 9, "Closed", "Closed", "", {"FW"}, "openVncTunnel", "openSshTunnel", "enableUfw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.vnc) + std::to_string(c.ssh) + std::to_string(c.fw));
        serviceState(c.vnc, c.ssh, c.fw);
        EXPECT_EQ(m_model->getVcnTunnelStatus(), c.vncText);
        EXPECT_EQ(m_model->getSshTunnelStatus(), c.sshText);
        EXPECT_EQ(m_model->getFwStatus(), c.fwText);
        QStringList open = m_devices->openConnections();
        open.sort();
        QStringList want = c.open;
        want.sort();
        EXPECT_EQ(open, want);
        // The service's answers change the state; the next case sets its own.
        ASSERT_TRUE(m_bus->clearCalls(kPelvane, "/"));
        m_model->toggleVnc();
        m_model->toggleSsh();
        m_model->toggleFw();
        EXPECT_EQ(callsOf(c.vncToggle), 1u);
        EXPECT_EQ(callsOf(c.sshToggle), 1u);
        EXPECT_EQ(callsOf(c.fwToggle), 1u);
    }
    m_bus->clearCalls(kPelvane, "/");
    m_model->appendExcludeFw();
    m_model->restartFw();
    EXPECT_EQ(callsOf("appendUfwExclude"), 1u);
    EXPECT_EQ(callsOf("restartUfw"), 1u);
}

TEST_F(VncModelTest, SettingsAreWrittenAndShownAfterTheServiceAnnouncesThem)
{
    startService();
    m_model = std::make_unique<VncModel>();
    m_model->setPort(2200);
    m_model->setSshPort(2022);
    m_model->setHost("198.51.100.7");
    m_model->setLogin("engineer");
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return m_bus->property(kPelvane, "/", kManager, "login") == QVariant("engineer"); }, 5000));
    EXPECT_EQ(m_bus->property(kPelvane, "/", kManager, "port"), QVariant(2200));
    EXPECT_EQ(m_model->getPort(), 22) << "shown only after the service's change";
    announce();
    EXPECT_EQ(m_model->getPort(), 2200);
    EXPECT_EQ(m_model->getSshPort(), 2022);
    EXPECT_EQ(m_model->getHost(), "198.51.100.7");
    EXPECT_EQ(m_model->getLogin(), "engineer");

    // Refused: nothing reaches the service.
    m_model->setPort(0);
    m_model->setPort(70000);
    m_model->setSshPort(-1);
    m_model->setHost("");
    m_model->setHost("10.0.0.1 -oProxyCommand=x");
    m_model->setLogin("eng\nineer");
    m_model->setLogin("a\tb");
    QTest::qWait(100);
    EXPECT_EQ(m_bus->property(kPelvane, "/", kManager, "port"), QVariant(2200));
    EXPECT_EQ(m_bus->property(kPelvane, "/", kManager, "ssh_tunnel_port"), QVariant(2022));
    EXPECT_EQ(m_bus->property(kPelvane, "/", kManager, "host"), QVariant("198.51.100.7"));
    EXPECT_EQ(m_bus->property(kPelvane, "/", kManager, "login"), QVariant("engineer"));
}

TEST_F(VncModelTest, TheServiceLeavingGivesTheDefaultsAndKeepsTheReports)
{
    startService();
    m_model = std::make_unique<VncModel>();
    waitConnected();
    m_model->setPort(2200);
    ASSERT_TRUE(
        testsupport::waitFor([&] { return m_bus->property(kPelvane, "/", kManager, "port") == QVariant(2200); }, 5000));
    serviceState(2, 2, 2);
    ASSERT_EQ(m_model->getPort(), 2200);
    QSignalSpy changed(m_model.get(), &VncModel::changed);
    ASSERT_TRUE(m_bus->stopMock(kPelvane));
    ASSERT_TRUE(
        testsupport::waitFor([&] { return m_model->getMessages().last() == "Disconnected from service"; }, 5000));
    EXPECT_EQ(m_model->getPort(), 22);
    EXPECT_EQ(m_model->getSshPort(), 2222);
    EXPECT_EQ(m_model->getLogin(), "assistant");
    EXPECT_EQ(m_model->getHost(), "192.0.2.10");
    EXPECT_EQ(m_model->getFwStatus(), "Unknown");
    EXPECT_EQ(m_model->getVcnTunnelStatus(), "Closed");
    EXPECT_EQ(m_model->getSshTunnelStatus(), "Closed");
    QStringList open = m_devices->openConnections();
    open.sort();
    EXPECT_EQ(open, QStringList({"FW", "SSH", "VNC"}));
    // Commands and refreshes while it is away do nothing.
    m_model->toggleVnc();
    changed.clear();
    m_model->refresh();
    QTest::qWait(200);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(m_model->isServiceAvailable());
}

// A remote-assistance service that hangs holds up nothing: the page opens, commands and settings
// go out, and the GUI thread's probe stays on time; the page shows the service as not available
// until it answers again.
TEST_F(VncModelTest, AHungServiceLeavesTheGuiThreadOnTime)
{
    startService();
    m_model = std::make_unique<VncModel>();
    waitConnected();
    testsupport::GuiThreadProbe probe;
    ASSERT_TRUE(m_bus->pauseMock(kPelvane, true));
    probe.start();
    m_model->refresh();  // the page opens
    m_model->toggleVnc();
    m_model->setPort(2200);
    m_model->restartFw();
    for (int i = 0; i < 5; ++i)
        m_model->refresh();
    ASSERT_TRUE(testsupport::waitFor([&] { return !m_model->isServiceAvailable(); }, 10000));
    const int seen = probe.ticks();
    ASSERT_TRUE(testsupport::waitFor([&] { return probe.ticks() >= std::max(seen + 5, 16); }, 20000));
    probe.stop();
    // Late by the machine's load at most, far below a call held for its 2 s bound.
    EXPECT_LT(probe.worstLatenessMs(), std::min(testsupport::scaled(150), 1000));
    EXPECT_TRUE(m_model->getMessages().contains("The service does not answer"));

    ASSERT_TRUE(m_bus->pauseMock(kPelvane, false));
    m_model->refresh();
    ASSERT_TRUE(testsupport::waitFor([&] { return m_model->isServiceAvailable(); }, 10000));
}

// A service on the bus but not yet answering when the page starts (still loading, or stopped) is
// read once it answers, without waiting for it to say "changed".
TEST_F(VncModelTest, AServiceSilentAtTheStartIsReadOnceItAnswers)
{
    startService();
    ASSERT_TRUE(m_bus->pauseMock(kPelvane, true));
    m_model = std::make_unique<VncModel>();
    // Its first read went unanswered: the model asks again later (its one timer runs).
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const auto* retry = m_model->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
            return retry && retry->isActive();
        },
        korvel::ecs::SystemBusInterface::kDefaultTimeoutMs + 5000));
    EXPECT_FALSE(m_model->isServiceAvailable());
    ASSERT_TRUE(m_bus->pauseMock(kPelvane, false));
    ASSERT_TRUE(testsupport::waitFor([&] { return m_model->isServiceAvailable(); }, 2 * VncModel::kRetryMs + 5000));
    EXPECT_EQ(m_model->getFwStatus(), "Enable");
    EXPECT_EQ(m_model->getMessages(), QStringList({"Connecting to the service...", "Connected to the service"}));
}

TEST_F(VncModelTest, MessagesKeepTheLatest127)
{
    startService();
    m_model = std::make_unique<VncModel>();
    // Its first answer came after its subscription to the signals, on the same connection.
    ASSERT_TRUE(testsupport::waitFor([&] { return m_model->isServiceAvailable(); }, 10000));
    ASSERT_TRUE(m_bus->emitSignal(kPelvane, "/", kManager, "message", "s", {"from the service"}));
    ASSERT_TRUE(testsupport::waitFor([&] { return m_model->getMessages().last() == "from the service"; }, 5000));
    QSignalSpy changed(m_model.get(), &VncModel::changed);
    for (int i = 0; i < 130; ++i)
        QMetaObject::invokeMethod(m_model.get(), "onMessage", Q_ARG(QString, QString::number(i)));
    EXPECT_EQ(changed.count(), 130);
    const QStringList messages = m_model->getMessages();
    ASSERT_EQ(messages.size(), 127);
    EXPECT_EQ(messages.first(), "3");
    EXPECT_EQ(messages.last(), "129");
}
