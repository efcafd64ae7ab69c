// The demo host on the console's display with the buses Qt meets by what another hands it held
// by daemons that misbehave: the accessibility bus, in whatever shape the session's accessibility
// service answers GetAddress (Qt's bridge connects to its first string on the window's thread),
// and the input method's bus, which Qt's input context connects to inside the application
// object's constructor. No daemon holds up the first frame, the window or the end; a sound input
// method is used through the relay.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>

#include <memory>

#include "HostRun.h"
#include "QtBuses.h"
#include "bus/MockSystemBus.h"
#include "common/BusProxy.h"
#include "common/HungListener.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

using hostrun::kBoundsHold;
using hostrun::kQuitLateMs;
using hostrun::kRunAfterFrameMs;
using QtBusStop = testsupport::BusProxy::Stop;

class HostQtBusTest : public hostrun::HostBusTest
{
protected:
    void SetUp() override
    {
        HostBusTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no display: the accessibility bridge is made on the xcb platform only";
        QProcessEnvironment env = m_host.processEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        for (const char* name : {"AT_SPI_BUS_ADDRESS", "DBUS_STARTER_ADDRESS", "QT_IM_MODULE", "IBUS_ADDRESS_FILE"})
            env.remove(name);
        m_host.setProcessEnvironment(env);
        m_variable = "DBUS_SESSION_BUS_ADDRESS";
    }
    void TearDown() override
    {
        HostBusTest::TearDown();
        m_inputMethodProxy.reset();
        m_inputMethodDaemon.stop();
    }

    // The input method asked for, its bus at `bus.socket()`.
    void askInputMethod(const qtbuses::InputMethodBus& bus)
    {
        QProcessEnvironment env = m_host.processEnvironment();
        bus.into(env);
        m_host.setProcessEnvironment(env);
    }
    // A daemon of the input method's own behind a proxy at `socket`, stopped at `stop`.
    void inputMethodDaemon(const QString& socket, const std::vector<sim::MockService>& mocks, QtBusStop stop)
    {
        QString error;
        ASSERT_TRUE(m_inputMethodDaemon.start(mocks, &error)) << error.toStdString();
        m_inputMethodProxy = std::make_unique<testsupport::BusProxy>(testsupport::BusProxy::Options{
            socket, hostrun::socketOf(m_inputMethodDaemon.address()), m_inputMethodDaemon.processIds().at(0), stop,
            hostrun::kModuleConnection, 0});
        ASSERT_TRUE(m_inputMethodProxy->listening());
    }
    void startHostOnBuses(const QStringList& extra)
    {
        startHost(extra);
        if (m_inputMethodProxy)
            m_inputMethodProxy->setClient(m_host.processId());
    }

    sim::MockSystemBus m_inputMethodDaemon;
    std::unique_ptr<testsupport::BusProxy> m_inputMethodProxy;
};

enum class QtBusFault { A11yAnswersTwoStrings, A11yAnswersALongString, InputMethodHung, InputMethodSilentAfterHello };

struct QtBusCase
{
    const char* name;
    QtBusFault fault;
    bool endBySignal;
};

const QtBusCase kQtBusFaults[] = {
    // The first string a bus that takes the connection and never answers.
    {"AccessibilityServiceAnswersTwoStrings", QtBusFault::A11yAnswersTwoStrings, true},
    // That bus first, then 3 000 sockets that are not there: 90 KB.
    {"AccessibilityServiceAnswersOneLongString", QtBusFault::A11yAnswersALongString, false},
    {"InputMethodBusHangs", QtBusFault::InputMethodHung, false},
    {"InputMethodBusAnswersHelloThenNothing", QtBusFault::InputMethodSilentAfterHello, true},
};

class HostQtBusFaultTest : public HostQtBusTest, public ::testing::WithParamInterface<QtBusCase>
{
};

// Each fault left so for the run: the window draws its first frame on time and goes on drawing,
// takes the officer's tap, and the run ends on time, at --exit-after or at SIGTERM; no caller of
// the buses the host relays waited longer than about a second. Qt meeting the daemon itself
// would hold the window's thread for as long as the daemon does not answer, or 25 s per call.
TEST_P(HostQtBusFaultTest, HoldsUpNothing)
{
    const QtBusCase& c = GetParam();
    const QString hung = m_config.filePath("hung_bus_socket");
    qtbuses::InputMethodBus inputMethod(m_config.path());
    ASSERT_TRUE(inputMethod.written());
    std::unique_ptr<testsupport::HungListener> listener;
    const bool accessibility =
        c.fault == QtBusFault::A11yAnswersTwoStrings || c.fault == QtBusFault::A11yAnswersALongString;
    if (accessibility) {
        listener = std::make_unique<testsupport::HungListener>(hung);
        ASSERT_TRUE(listener->listening());
        const QString first = qtbuses::pythonText("unix:path=" + hung);
        if (c.fault == QtBusFault::A11yAnswersTwoStrings) {
            startDaemon({qtbuses::accessibilityAnswering(
                "ss", "(" + first + ", " + qtbuses::pythonText("unix:path=" + m_config.filePath("a11y_2")) + ")")});
        } else {
            startDaemon(
                {qtbuses::accessibilityAnswering("s", first + " + ''.join(';unix:path=" + m_config.filePath("missing") +
                                                          "-%d' % i for i in range(3000))")});
        }
    } else {
        startDaemon({});
        askInputMethod(inputMethod);
        if (c.fault == QtBusFault::InputMethodHung) {
            listener = std::make_unique<testsupport::HungListener>(inputMethod.socket());
            ASSERT_TRUE(listener->listening());
        } else {
            inputMethodDaemon(inputMethod.socket(), {}, QtBusStop::AfterHelloReply);
        }
    }
    if (IsSkipped())
        return;
    const auto cleanUp = qScopeGuard([&] { m_inputMethodProxy.reset(); });
    proxy(QtBusStop::Never, 0);
    startHostOnBuses({"--exit-after", QString::number(c.endBySignal ? 120 : kRunAfterFrameMs / 1000 + 2),
                      "--press-keys", "Return,Click menuButton"});
    ASSERT_TRUE(readUntil("ecs-host: first frame ", 40000).contains("ecs-host: first frame "))
        << m_output.toStdString();
    if (c.endBySignal)
        readFor(kRunAfterFrameMs);
    expectTimelyEnd(c.endBySignal);
    printFigures(c.name);
    expectFramesOnTime();
    if (kBoundsHold) {
        // From the launch: the input method's bus is met inside the application object's
        // constructor, before Qt counts as up.
        EXPECT_LT(reported("start").value("firstFrame").toDouble(), hostrun::kFirstFrameMs) << m_output.toStdString();
        EXPECT_TRUE(m_output.contains("ecs-host: tapped menuButton")) << m_output.toStdString();
    }
    if (accessibility) {
        EXPECT_TRUE(m_bus.methodCalls(qtbuses::kA11yBusService, qtbuses::kA11yBusPath, "GetAddress").size() >= 1)
            << "the bridge never asked for the accessibility bus";
    } else {
        EXPECT_TRUE(m_output.contains("ecs-host: IBUS_ADDRESS_FILE relayed: unix:path=" + inputMethod.socket()))
            << m_output.toStdString();
    }
    // The relay stands for the first string and meets that bus itself; an answer too long to be
    // read whole is refused, and nobody meets the bus.
    if (c.fault == QtBusFault::A11yAnswersTwoStrings || c.fault == QtBusFault::InputMethodHung) {
        EXPECT_GE(listener->taken(), 1u) << "the relay never met the bus";
    }
    if (c.fault == QtBusFault::A11yAnswersALongString) {
        EXPECT_EQ(listener->taken(), 0u) << "a bus of an answer the relay refused was met";
    }
    if (m_inputMethodProxy) {
        EXPECT_TRUE(m_inputMethodProxy->stopped()) << "the relay's connection did not reach the step";
    }
    const qint64 longest = qint64(reported("buses").value("longestWaitMs").toDouble(-1));
    EXPECT_GE(longest, 0) << m_output.toStdString();
    if (kBoundsHold) {
        EXPECT_LE(longest, kQuitLateMs + 500) << "a caller on the window's thread was held";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryShape, HostQtBusFaultTest, ::testing::ValuesIn(kQtBusFaults),
                         [](const ::testing::TestParamInfo<QtBusCase>& info) { return std::string(info.param.name); });

// A sound input method is used: its address file names the bus, and Qt's input context makes its
// input context there, through the relay.
TEST_F(HostQtBusTest, ASoundInputMethodIsUsedThroughTheRelay)
{
    qtbuses::InputMethodBus inputMethod(m_config.path());
    ASSERT_TRUE(inputMethod.written());
    startDaemon({});
    if (IsSkipped())
        return;
    askInputMethod(inputMethod);
    inputMethodDaemon(inputMethod.socket(), {qtbuses::inputMethodService()}, QtBusStop::Never);
    proxy(QtBusStop::Never, 0);
    startHostOnBuses({"--exit-after", "120"});
    ASSERT_TRUE(readUntil("ecs-host: first frame ").contains("ecs-host: first frame ")) << m_output.toStdString();
    EXPECT_TRUE(testsupport::waitFor(
        [&] {
            return !m_inputMethodDaemon.methodCalls(qtbuses::kIBusService, qtbuses::kIBusPath, "CreateInputContext")
                        .empty();
        },
        60000))
        << "Qt's input context never made its input context";
    expectTimelyEnd(true);
    const QJsonObject buses = reported("buses");
    EXPECT_GE(buses.value("peersServed").toDouble(), 1) << m_output.toStdString();
    EXPECT_EQ(buses.value("callsAnswered").toDouble(), 0) << "a sound bus answers every call itself";
}

}  // namespace
