// The demo host on the console's display, where Qt's accessibility bridge is made at the first
// control: on the window's thread it connects to the session bus, asks it whether the
// accessibility service is there and connects to the accessibility bus the session bus or the
// X server names, waiting on each answer. No daemon on any of those buses holds up the first
// frame, the window or the end; a sound session bus with an accessibility service is used; without
// a session bus the bus the X server names is met by nobody.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>

#include <memory>

#include "HostRun.h"
#include "bus/MockSystemBus.h"
#include "common/BusProxy.h"
#include "common/HungListener.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using hostrun::kBoundsHold;
using hostrun::kQuitLateMs;
using hostrun::kRunAfterFrameMs;
using Stop = testsupport::BusProxy::Stop;

constexpr char kA11yService[] = "org.a11y.Bus";
constexpr char kA11yPath[] = "/org/a11y/bus";
constexpr char kRegistry[] = "org.a11y.atspi.Registry";
constexpr char kRegistryRoot[] = "/org/a11y/atspi/accessible/root";

// The session's accessibility service: the screen reader on, the accessibility bus at `address`.
sim::MockService accessibilityService(const QString& address)
{
    return {kA11yService,
            {"-m", "dbusmock", "--system", kA11yService, kA11yPath, kA11yService},
            {{kA11yPath,
              sim::kMockInterface,
              "AddMethod",
              {kA11yService, "GetAddress", "", "s", "ret = '" + address + "'"}},
             {kA11yPath,
              sim::kMockInterface,
              "AddProperties",
              {"org.a11y.Status", QVariantMap{{"IsEnabled", true}, {"ScreenReaderEnabled", true}}}}}};
}

// The accessibility registry an application embeds itself in.
sim::MockService accessibilityRegistry()
{
    return {kRegistry,
            {"-m", "dbusmock", "--system", kRegistry, kRegistryRoot, "org.a11y.atspi.Socket"},
            {{kRegistryRoot,
              sim::kMockInterface,
              "AddMethod",
              {"org.a11y.atspi.Socket", "Embed", "(so)", "(so)",
               QString("ret = ('%1', '%2')").arg(kRegistry, kRegistryRoot)}}}};
}

// The root window's AT_SPI_BUS of this program's display, set or (empty) removed.
bool setDisplayAccessibilityBus(const QString& address)
{
    QProcess xprop;
    xprop.start("xprop", address.isEmpty()
                             ? QStringList{"-root", "-remove", "AT_SPI_BUS"}
                             : QStringList{"-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address});
    return xprop.waitForFinished(testsupport::scaled(10000)) && xprop.exitCode() == 0;
}

class HostSessionBusTest : public hostrun::HostBusTest
{
protected:
    void SetUp() override
    {
        HostBusTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no display: the accessibility bridge is made on the xcb platform only";
        // On the display, where the bridge is made; the system bus as HostProgramTest leaves it.
        QProcessEnvironment env = m_host.processEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("AT_SPI_BUS_ADDRESS");
        env.remove("DBUS_STARTER_ADDRESS");
        m_host.setProcessEnvironment(env);
        m_variable = "DBUS_SESSION_BUS_ADDRESS";
    }
    void TearDown() override
    {
        setDisplayAccessibilityBus({});
        HostBusTest::TearDown();
        m_a11y.stop();
    }

    // The longest a caller of the host's session bus waited for an answer, from the run report;
    // -1 when the session bus was not relayed.
    qint64 longestSessionWait() const
    {
        const QJsonObject buses = reported("buses");
        for (const QJsonValue& bus : buses.value("relayed").toArray()) {
            if (bus.toObject().value("variable").toString() == m_variable)
                return qint64(buses.value("longestWaitMs").toDouble(-1));
        }
        return -1;
    }

    sim::MockSystemBus m_a11y;
};

enum class Fault { SessionStopped, SessionFull, SessionLate, HandedOutHung, DisplayNamesHung };

struct BusFault
{
    const char* name;
    Fault fault;
    Stop stop;
    bool endBySignal;
};

// Every bus the bridge meets, at every fault; a case each, for each is a run of the host.
const BusFault kBusFaults[] = {
    {"SessionStoppedAtTheConnect", Fault::SessionStopped, Stop::AtConnect, false},
    {"SessionStoppedDuringTheAuthentication", Fault::SessionStopped, Stop::AfterAuth, true},
    {"SessionStoppedAtBegin", Fault::SessionStopped, Stop::AtBegin, false},
    {"SessionStoppedBeforeTheAnswerToHello", Fault::SessionStopped, Stop::BeforeHelloReply, false},
    {"SessionStoppedAtTheFirstAddMatch", Fault::SessionStopped, Stop::AtFirstAddMatch, true},
    {"SessionStoppedMidAnswer", Fault::SessionStopped, Stop::MidCall, false},
    {"SessionReadsAndNeverAnswers", Fault::SessionStopped, Stop::AfterHelloReply, true},
    {"SessionAcceptQueueFull", Fault::SessionFull, Stop::Never, true},
    {"SessionAnswersEachMessageASecondLate", Fault::SessionLate, Stop::Never, false},
    {"AccessibilityBusTheSessionHandsOutHangs", Fault::HandedOutHung, Stop::Never, true},
    {"AccessibilityBusTheDisplayNamesHangs", Fault::DisplayNamesHung, Stop::Never, false},
};

class HostSessionBusFaultTest : public HostSessionBusTest, public ::testing::WithParamInterface<BusFault>
{
};

// Each fault left so for the run: the window draws its first frame on time and goes on drawing,
// the run ends on time, at --exit-after or at SIGTERM, and no caller of the session bus waited
// longer than about a second. Qt meeting the daemon itself would hold the window's thread for
// as long as the daemon is stopped, or 25 s for each answer that does not come.
TEST_P(HostSessionBusFaultTest, HoldsUpNothing)
{
    const BusFault& c = GetParam();
    startDaemon({});
    if (IsSkipped())
        return;
    const QString hung = m_config.filePath("a11y_bus_socket");
    const auto cleanUp = qScopeGuard([&] {
        m_proxy.reset();
        testsupport::signalProcess(daemonPid(), SIGCONT);
    });
    std::unique_ptr<testsupport::FullListener> full;
    std::unique_ptr<testsupport::HungListener> listener;
    if (c.fault == Fault::SessionFull) {
        full = std::make_unique<testsupport::FullListener>(hostSocket());
        ASSERT_TRUE(full->full());
    } else {
        proxy(c.stop, c.fault == Fault::SessionLate ? 1000 : 0);
    }
    if (c.fault == Fault::HandedOutHung || c.fault == Fault::DisplayNamesHung) {
        listener = std::make_unique<testsupport::HungListener>(hung);
        ASSERT_TRUE(listener->listening());
    }
    QString error;
    if (c.fault == Fault::HandedOutHung) {
        ASSERT_TRUE(m_bus.startMock(accessibilityService("unix:path=" + hung), &error)) << error.toStdString();
    }
    if (c.fault == Fault::DisplayNamesHung) {
        ASSERT_TRUE(setDisplayAccessibilityBus("unix:path=" + hung));
    }
    // A run ended by the signal is given longer than it lasts. The officer's tap on the menu
    // button, after the first frame and the licence agreement closed as every start shows it, goes
    // through the window's input and the accessibility bridge.
    startHost({"--exit-after", QString::number(c.endBySignal ? 120 : kRunAfterFrameMs / 1000 + 2), "--press-keys",
               "Return,Click menuButton"});
    ASSERT_TRUE(readUntil("ecs-host: first frame ", 40000).contains("ecs-host: first frame "))
        << m_output.toStdString();
    if (c.endBySignal)
        readFor(kRunAfterFrameMs);
    expectTimelyEnd(c.endBySignal);
    expectFramesOnTime();
    // A checked host (kBoundsHold) may end its run before its first frame and the tap.
    if (kBoundsHold) {
        EXPECT_TRUE(m_output.contains("ecs-host: tapped menuButton")) << m_output.toStdString();
    }
    if (c.stop != Stop::Never) {
        EXPECT_TRUE(m_proxy->stopped()) << "the host's connection did not reach the step";
    }
    if (listener) {
        EXPECT_GE(listener->taken(), 1u) << "the host never asked the accessibility bus";
    }
    // A daemon that answers each step within the bound is used: the relay's connection to it is
    // made and kept for the peers. Qt's own connection is served when it comes once that one is
    // made; one that comes earlier is closed on within the hold (the longest wait below), as
    // the window's thread cannot wait for the late answers.
    if (c.fault == Fault::SessionLate) {
        EXPECT_GE(reported("buses").value("daemonsGreeted").toDouble(), 1) << m_output.toStdString();
    }
    // The accessibility bus the display names is the module's to relay, not the host's.
    if (c.fault != Fault::DisplayNamesHung) {
        const qint64 longest = longestSessionWait();
        EXPECT_GE(longest, 0) << m_output.toStdString();
        if (kBoundsHold) {
            EXPECT_LE(longest, kQuitLateMs + 500) << "a caller on the window's thread was held";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBus, HostSessionBusFaultTest, ::testing::ValuesIn(kBusFaults),
                         [](const ::testing::TestParamInfo<BusFault>& info) { return std::string(info.param.name); });

// Without a session bus Qt's bridge never meets the accessibility bus the display names, nor
// does the module for it: a bus there that never answers costs the start nothing.
TEST_F(HostSessionBusTest, WithoutASessionBusTheBusTheDisplayNamesIsNotMet)
{
    const QString hung = m_config.filePath("a11y_bus_socket");
    testsupport::HungListener listener(hung);
    ASSERT_TRUE(listener.listening());
    ASSERT_TRUE(setDisplayAccessibilityBus("unix:path=" + hung));
    // No daemon at the session bus's socket.
    startHost({"--exit-after", "120", "--press-keys", "Return,Click menuButton"});
    ASSERT_TRUE(readUntil("ecs-host: tapped menuButton").contains("ecs-host: tapped menuButton"))
        << m_output.toStdString();
    expectTimelyEnd(true);
    printFigures("no session bus, the display naming a bus that never answers");
    EXPECT_EQ(listener.taken(), 0u) << "the display's bus was met";
}

// A sound session bus with the accessibility service on it is used: the bridge asks the service
// for the accessibility bus and connects to the bus it hands out, both through the relays. (Qt's
// registration with the registry there, Embed, comes or not by Qt's own timing, with or without
// the relays: not asked for here.)
TEST_F(HostSessionBusTest, ASoundSessionBusWithAnAccessibilityServiceIsUsed)
{
    if (!QFileInfo("/usr/bin/dbus-daemon").isExecutable())
        GTEST_SKIP() << "/usr/bin/dbus-daemon is not installed";
    QString error;
    ASSERT_TRUE(m_a11y.start({accessibilityRegistry()}, &error)) << error.toStdString();
    startDaemon({accessibilityService(m_a11y.address())});
    if (IsSkipped())
        return;
    proxy(Stop::Never, 0);
    startHost({"--exit-after", "120"});
    ASSERT_TRUE(readUntil("ecs-host: first frame ").contains("ecs-host: first frame ")) << m_output.toStdString();
    EXPECT_TRUE(
        testsupport::waitFor([&] { return !m_bus.methodCalls(kA11yService, kA11yPath, "GetAddress").empty(); }, 60000))
        << "the bridge never asked for the accessibility bus";
    // The bridge's connection to the bus handed out is made once its answer is in.
    readFor(5000);
    expectTimelyEnd(true);
    const QJsonObject buses = reported("buses");
    EXPECT_GE(buses.value("peersServed").toDouble(), 2) << "the session bus's and the accessibility bus's";
    EXPECT_EQ(buses.value("callsAnswered").toDouble(), 0) << "a sound bus answers every call itself";
}

}  // namespace
