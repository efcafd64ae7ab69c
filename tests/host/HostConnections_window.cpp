// Every socket the demo host connects to, on the console's display with every daemon it may meet
// held by one that misbehaves: the system, session and activation buses, the accessibility buses
// the session hands out and the display names, the input method's bus, the print server. Each
// connect(2) of the process is recorded by a preloaded library; the process may connect only to
// the relays' own endpoints (the relays' threads meet the daemons, each step bounded) and the X
// server (without the mocked services the host starts no database of its own). Whatever bus Qt or a plug-in reaches next is caught by the
// same record, named here or not.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStringList>

#include <memory>
#include <vector>

#include "HostRun.h"
#include "QtBuses.h"
#include "bus/MockSystemBus.h"
#include "common/HungListener.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

// The relays' threads (BusRelay's names): what they connect to is the relays' own business.
const QStringList kRelayThreads = {"Session relay", "Bus relay", "sim bus relay", "sim bus probe"};
// A relay's endpoint: an abstract socket of an unguessable name (BusAddress.h).
const QString kRelayEndpoint = "unix:@ecs-bus-relay-";

// One connect of the process, as the preloaded library wrote it.
struct Connected
{
    QString thread;
    QString address;
    int error = 0;
};

std::vector<Connected> connectsOf(const QString& log, qint64 pid)
{
    std::vector<Connected> found;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 4 && fields.at(0).toLongLong() == pid)
            found.push_back({QString::fromUtf8(fields.at(1)), QString::fromUtf8(fields.at(2)), fields.at(3).toInt()});
    }
    return found;
}

// The X server of `display` (":99", ":99.0"), at its abstract or its file socket.
bool isXServer(const QString& address, const QString& display)
{
    const QString number = display.section(':', 1).section('.', 0, 0);
    const QString socket = "/tmp/.X11-unix/X" + number;
    return !number.isEmpty() && (address == "unix:" + socket || address == "unix:@" + socket);
}

class HostConnectionsTest : public hostrun::HostBusTest
{
protected:
    void SetUp() override
    {
        HostBusTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no display: the accessibility bridge is made on the xcb platform only";
        m_variable = "DBUS_SESSION_BUS_ADDRESS";
    }
    void TearDown() override
    {
        if (m_displayNamed)
            displayBus({});
        HostBusTest::TearDown();
    }

    // The root window's AT_SPI_BUS of this program's display, set or (empty) removed.
    bool displayBus(const QString& address)
    {
        QProcess xprop;
        xprop.start("xprop", address.isEmpty()
                                 ? QStringList{"-root", "-remove", "AT_SPI_BUS"}
                                 : QStringList{"-root", "-f", "AT_SPI_BUS", "8s", "-set", "AT_SPI_BUS", address});
        m_displayNamed = !address.isEmpty();
        return xprop.waitForFinished(testsupport::scaled(10000)) && xprop.exitCode() == 0;
    }
    // A daemon that takes every connection and never answers, at a socket of its own.
    QString hung(const QString& name)
    {
        m_hung.push_back(std::make_unique<testsupport::HungListener>(m_config.filePath(name)));
        EXPECT_TRUE(m_hung.back()->listening()) << name.toStdString();
        return m_config.filePath(name);
    }

    std::vector<std::unique_ptr<testsupport::HungListener>> m_hung;
    bool m_displayNamed = false;
};

// Qt's accessibility bridge reaches the accessibility bus the display names or, without one, the
// one the session hands out: a run for each.
TEST_F(HostConnectionsTest, EverySocketTheProcessConnectsToIsARelaysOrTheDisplay)
{
    // The session bus answers; its accessibility service hands out buses that hang, in an answer
    // of more than one value.
    const QString handedOut = hung("handed_out_bus");
    startDaemon({qtbuses::accessibilityAnswering(
        "ss", "(" + qtbuses::pythonText("unix:path=" + handedOut) + ", " +
                  qtbuses::pythonText("unix:path=" + hung("handed_out_second_bus")) + ")")});
    if (IsSkipped())
        return;
    proxy(testsupport::BusProxy::Stop::Never, 0);
    const QString displayNamed = "unix:path=" + hung("display_bus");
    qtbuses::InputMethodBus inputMethod(m_config.path());
    ASSERT_TRUE(inputMethod.written());
    hung(QFileInfo(inputMethod.socket()).fileName());

    QProcessEnvironment env = m_host.processEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + hung("system_bus"));
    env.insert("DBUS_STARTER_ADDRESS", "unix:path=" + hung("starter_bus"));
    env.insert("CUPS_SERVER", hung("print_server"));
    // The desktop whose theme Qt picks for itself.
    env.insert("XDG_CURRENT_DESKTOP", "GNOME");
    env.remove("AT_SPI_BUS_ADDRESS");
    inputMethod.into(env);
    const QString preloaded = env.value("LD_PRELOAD");
    env.insert("LD_PRELOAD", QStringLiteral(ECS_RECORD_CONNECT_LIBRARY) + (preloaded.isEmpty() ? "" : " " + preloaded));
    // A sanitizer's runtime would otherwise insist on coming first.
    env.insert("ASAN_OPTIONS", "verify_asan_link_order=0:" + env.value("ASAN_OPTIONS"));

    for (const bool displayNames : {true, false}) {
        SCOPED_TRACE(displayNames ? "the display names an accessibility bus" : "the display names none");
        ASSERT_TRUE(displayBus(displayNames ? displayNamed : QString()));
        const QString log = m_config.filePath(displayNames ? "connects-display.log" : "connects-session.log");
        env.insert("ECS_CONNECT_LOG", log);
        m_host.setProcessEnvironment(env);
        ASSERT_TRUE(m_bus.clearCalls(qtbuses::kA11yBusService, qtbuses::kA11yBusPath));

        // The officer's tap goes through the accessibility bridge. A run held by a daemon is
        // ended after the wait: what it connected to is on record. (Without the mocked services
        // the host starts no routes database: nothing of it to wait for.)
        startHost({"--exit-after", "120", "--press-keys", "Return,Click menuButton"});
        const qint64 pid = m_host.processId();
        EXPECT_TRUE(readUntil("ecs-host: tapped menuButton", 30000).contains("ecs-host: tapped menuButton"))
            << "the run never reached the officer's tap";
        testsupport::signalProcess(pid, SIGTERM);
        if (!m_host.waitForFinished(testsupport::scaled(30000))) {
            m_host.kill();
            m_host.waitForFinished(testsupport::scaled(10000));
        }
        m_output += QString::fromLocal8Bit(m_host.readAll());

        const auto ours = [&](const Connected& c) {
            return kRelayThreads.contains(c.thread) || c.address.startsWith(kRelayEndpoint) ||
                   isXServer(c.address, qEnvironmentVariable("DISPLAY"));
        };
        const std::vector<Connected> connects = connectsOf(log, pid);
        QStringList others;
        int relayed = 0;
        int display = 0;
        for (const Connected& c : connects) {
            // The record, for the case's log.
            std::printf("[ connect  ] %s -> %s (errno %d)\n", qPrintable(c.thread), qPrintable(c.address), c.error);
            relayed += c.address.startsWith(kRelayEndpoint) ? 1 : 0;
            display += isXServer(c.address, qEnvironmentVariable("DISPLAY")) ? 1 : 0;
            if (!ours(c))
                others << QStringLiteral("%1 -> %2 (errno %3)").arg(c.thread, c.address).arg(c.error);
        }
        EXPECT_TRUE(others.isEmpty()) << "connected to neither a relay nor the display:\n"
                                      << others.join('\n').toStdString();
        // The record is there: the window's display, and the buses Qt met through the relays.
        EXPECT_GE(display, 1) << m_output.toStdString();
        EXPECT_GE(relayed, 1) << m_output.toStdString();
        EXPECT_FALSE(m_bus.methodCalls(qtbuses::kA11yBusService, qtbuses::kA11yBusPath, "GetAddress").empty())
            << "the bridge never asked for the accessibility bus";
    }
}

}  // namespace
