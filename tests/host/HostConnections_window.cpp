// Every socket the demo host's processes connect to, on the console's display with every daemon
// it may meet held by one that misbehaves: the system, session and activation buses, the
// accessibility buses the session hands out, the display and the environment name, the input
// method's bus, the print server. Each connect(2) of the host and of every program it starts is
// recorded by a preloaded library. The window's side may connect only to an endpoint of the
// host's own relays and the X server (without the mocked services the host starts no database);
// a relay's thread only to the bus that relay was given; and every endpoint the run says it
// handed out is met, so that a relay left out is seen. Whatever bus Qt or a plug-in reaches next
// is caught by the same record, named here or not.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

#include "CallRecord.h"
#include "HostRun.h"
#include "QtBuses.h"
#include "bus/MockSystemBus.h"
#include "common/HungListener.h"
#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

// The relays' threads (BusRelay's names): each may meet only the buses its relay was given.
const QString kSessionRelay = "Session relay";
const QString kModuleRelay = "Module relay";
const QStringList kSystemBusRelays = {"Bus relay", "sim bus probe"};

// The sockets of a D-Bus address as the record writes them: "unix:<path>", "unix:@<name>".
QStringList socketsOf(const QString& address)
{
    QStringList sockets;
    for (const QString& entry : address.split(';', Qt::SkipEmptyParts)) {
        for (const QString& key : entry.section(':', 1).split(',')) {
            if (key.startsWith("path="))
                sockets << "unix:" + key.mid(5);
            if (key.startsWith("abstract="))
                sockets << "unix:@" + key.mid(9);
        }
    }
    return sockets;
}

// The X server of `display` (":99", ":99.0"), at its abstract or its file socket.
bool isXServer(const QString& address, const QString& display)
{
    const QString number = display.section(':', 1).section('.', 0, 0);
    const QString socket = "/tmp/.X11-unix/X" + number;
    return !number.isEmpty() && (address == "unix:" + socket || address == "unix:@" + socket);
}

// The abstract sockets process `pid` listens on itself, as the record writes them: its relays'
// standing endpoints, the one the module made for the display's accessibility bus among them.
QStringList listenedBy(qint64 pid)
{
    QSet<QString> inodes;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.contains("socket:["))
            inodes << target.section('[', 1).section(']', 0, 0);
    }
    QStringList sockets;
    QFile table(QStringLiteral("/proc/%1/net/unix").arg(pid));
    if (!table.open(QIODevice::ReadOnly))
        return sockets;
    // "Num RefCount Protocol Flags Type St Inode Path"; flag 0x10000: listening.
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).simplified().split(' ');
        if (fields.size() >= 8 && (fields.at(3).toUInt(nullptr, 16) & 0x10000) && inodes.contains(fields.at(6)) &&
            fields.at(7).startsWith('@'))
            sockets << "unix:" + fields.at(7);
    }
    return sockets;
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
TEST_F(HostConnectionsTest, EverySocketTheProcessesConnectToIsARelaysOrTheDisplay)
{
    // The session bus answers; its accessibility service hands out buses that hang, in an answer
    // of more than one value: only the first is the bus it names.
    const QString handedOut = "unix:path=" + hung("handed_out_bus");
    startDaemon({qtbuses::accessibilityAnswering(
        "ss", "(" + qtbuses::pythonText(handedOut) + ", " +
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
    const QString systemBus = "unix:path=" + hung("system_bus");
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", systemBus);
    env.insert("DBUS_STARTER_ADDRESS", "unix:path=" + hung("starter_bus"));
    // The accessibility bus by the environment: no Qt installed here reads it (the accessibility
    // library does), held all the same for one that will.
    env.insert("AT_SPI_BUS_ADDRESS", "unix:path=" + hung("at_spi_bus_address"));
    env.insert("CUPS_SERVER", hung("print_server"));
    // The desktop whose theme Qt picks for itself.
    env.insert("XDG_CURRENT_DESKTOP", "GNOME");
    inputMethod.into(env);
    const QString preloaded = env.value("LD_PRELOAD");
    env.insert("LD_PRELOAD", QStringLiteral(ECS_RECORD_CALLS_LIBRARY) + (preloaded.isEmpty() ? "" : " " + preloaded));
    // A sanitizer's runtime would otherwise insist on coming first.
    env.insert("ASAN_OPTIONS", "verify_asan_link_order=0:" + env.value("ASAN_OPTIONS"));
    const QString display = qEnvironmentVariable("DISPLAY");

    for (const bool displayNames : {true, false}) {
        SCOPED_TRACE(displayNames ? "the display names an accessibility bus" : "the display names none");
        ASSERT_TRUE(displayBus(displayNames ? displayNamed : QString()));
        const QString log = m_config.filePath(displayNames ? "connects-display.log" : "connects-session.log");
        env.insert("ECS_CALL_LOG", log);
        m_host.setProcessEnvironment(env);
        ASSERT_TRUE(m_bus.clearCalls(qtbuses::kA11yBusService, qtbuses::kA11yBusPath));

        // The officer's tap goes through the accessibility bridge. A run held by a daemon is
        // ended after the wait: what it connected to is on record. (Without the mocked services
        // the host starts no routes database: nothing of it to wait for.)
        // A run held past its end writes no report: none of the run before may stand for it.
        QFile::remove(report());
        startHost({"--exit-after", "120", "--press-keys", "Return,Click menuButton"});
        const qint64 pid = m_host.processId();
        EXPECT_TRUE(readUntil("ecs-host: tapped menuButton", 30000).contains("ecs-host: tapped menuButton"))
            << "the run never reached the officer's tap";
        const QStringList listened = listenedBy(pid);
        testsupport::signalProcess(pid, SIGTERM);
        if (!m_host.waitForFinished(testsupport::scaled(30000))) {
            m_host.kill();
            m_host.waitForFinished(testsupport::scaled(10000));
        }
        m_output += QString::fromLocal8Bit(m_host.readAll());

        // What the run says it handed out: each relay's endpoint with the bus behind it.
        const QJsonObject buses = reported("buses");
        QStringList endpoints;
        QMap<QString, QStringList> relayGiven;
        QString starterEndpoint;
        for (const QJsonValue& relayed : buses.value("relayed").toArray()) {
            if (relayed.toObject().value("variable").toString() == "DBUS_STARTER_ADDRESS")
                starterEndpoint = relayed.toObject().value("endpoint").toString();
        }
        for (const QJsonValue& value : buses.value("endpoints").toArray()) {
            const QJsonObject endpoint = value.toObject();
            endpoints += socketsOf(endpoint.value("endpoint").toString());
            relayGiven[kSessionRelay] += socketsOf(endpoint.value("bus").toString());
            // A bus handed out is relayed as the answer's first string only.
            if (endpoint.value("handedOut").toBool()) {
                EXPECT_EQ(endpoint.value("bus").toString(), handedOut);
            }
        }
        // Without the report the record is still read: the host's own endpoints are known.
        EXPECT_FALSE(endpoints.isEmpty()) << "the run reported no relay:\n" << m_output.toStdString();
        // The module's own relay is given the bus the display names.
        if (displayNames)
            relayGiven[kModuleRelay] = socketsOf(displayNamed);
        for (const QString& thread : kSystemBusRelays)
            relayGiven[thread] = socketsOf(systemBus);

        const std::vector<callrecord::Call> record = callrecord::read(log);
        QStringList others;
        QSet<QString> met;
        int xServer = 0;
        for (const callrecord::Call& r : record) {
            // The programs and the connects, for the case's log (the files are many and beside the point).
            if (r.call != "exec" && r.call != "process" && r.call != "connect")
                continue;
            std::printf("[ %-8s ] %lld (of %lld) %s: %s (%s, %d)\n", qPrintable(r.call), r.pid, r.parent,
                        qPrintable(r.thread), qPrintable(r.what), qPrintable(r.detail), r.error);
            const QString line = QStringLiteral("%1 %2 (of %3) %4: %5 (%6, %7)")
                                     .arg(r.call)
                                     .arg(r.pid)
                                     .arg(r.parent)
                                     .arg(r.thread, r.what, r.detail)
                                     .arg(r.error);
            if (r.call == "exec") {
                // A program started beyond the record's reach would connect unseen.
                if (r.detail != "1")
                    others << line + ": started with an environment that drops the record";
                continue;
            }
            if (r.call != "connect")
                continue;
            const bool host = r.pid == pid;
            if (isXServer(r.what, display)) {
                ++xServer;
            } else if (endpoints.contains(r.what) || (host && listened.contains(r.what))) {
                met << r.what;
            } else if (!(host && relayGiven.value(r.thread).contains(r.what))) {
                // A child is no relay, whatever its thread's name.
                others << line;
            }
        }
        EXPECT_TRUE(others.isEmpty()) << "neither a relay's endpoint, a relay's own bus nor the display:\n"
                                      << others.join('\n').toStdString();
        EXPECT_GE(xServer, 1) << m_output.toStdString();
        // Every endpoint the run handed out is met, so that a bus Qt reached some other way leaves
        // its relay's unmet. Not asked for: the activation bus (nothing in the process uses it) and,
        // where the display names an accessibility bus, the one the session hands out (the bridge
        // keeps the display's, which the module relays: an endpoint of the host's own beyond those
        // the run lists).
        QStringList unused = socketsOf(starterEndpoint);
        for (const QJsonValue& value : buses.value("endpoints").toArray()) {
            if (displayNames && value.toObject().value("handedOut").toBool())
                unused += socketsOf(value.toObject().value("endpoint").toString());
        }
        for (const QString& endpoint : endpoints) {
            if (!unused.contains(endpoint)) {
                EXPECT_TRUE(met.contains(endpoint)) << qPrintable(endpoint) << " handed out, never met";
            }
        }
        // Beyond those the run lists: the module's relay of the display's bus (unknown without the report).
        const QSet<QString> moduleMet = met - QSet<QString>(endpoints.begin(), endpoints.end());
        if (!endpoints.isEmpty()) {
            EXPECT_EQ(moduleMet.size(), displayNames ? 1 : 0)
                << "the display's accessibility bus through the module's relay";
        }
        EXPECT_FALSE(m_bus.methodCalls(qtbuses::kA11yBusService, qtbuses::kA11yBusPath, "GetAddress").empty())
            << "the bridge never asked for the accessibility bus";
    }
}

}  // namespace
