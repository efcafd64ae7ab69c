#pragma once
// The demo host run as a program, as a newcomer runs it: the fixture of its tests, and that of
// the tests that put it on a bus daemon of their own which misbehaves.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bus/MockSystemBus.h"
#include "common/BusProxy.h"
#include "common/HungListener.h"
#include "common/TestSupport.h"

namespace hostrun {

// Starts the demo host on `config` with the module, its mocked services and no system bus, as a
// newcomer starts a console there: `arguments` after those, `added` on the environment.
inline void startOnConfig(QProcess& host, const QString& config, const QStringList& arguments,
                          const QProcessEnvironment& added = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("ECS_SYSTEM_ROOT");
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + config + "/no-system-bus");
    for (const QString& key : added.keys())
        env.insert(key, added.value(key));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(ECS_HOST_PATH),
               QStringList{"--module", QStringLiteral(ECS_MODULE_PATH), "--config", config, "--mock-services"} +
                   arguments);
}

// The demo host run as a newcomer would: it must end cleanly on its timer and on Ctrl-C.
class HostProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("ECS_SYSTEM_ROOT");
        // No system bus to reach: the host brings its mocked services, and the module never
        // switches the wireless of the machine the tests run on.
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + m_config.filePath("no-system-bus"));
        // libdbus as on a console: a failed check of its own ends the process.
        env.remove("DBUS_FATAL_WARNINGS");
        m_host.setProcessEnvironment(env);
        m_host.setProcessChannelMode(QProcess::MergedChannels);
    }
    void TearDown() override
    {
        if (m_host.state() != QProcess::NotRunning) {
            m_host.kill();
            m_host.waitForFinished(testsupport::scaled(5000));
        }
    }

    // Reads the host's output until it holds `text`, the host ends, or the scaled deadline has
    // passed: a host that goes on printing other lines must not hold the case until CTest kills it.
    QString readUntil(const QString& text, int ms = 60000)
    {
        const QDeadlineTimer deadline(testsupport::scaled(ms));
        const auto left = [&deadline] { return int(std::max<qint64>(1, deadline.remainingTime())); };
        while (!m_output.contains(text) && !deadline.hasExpired() &&
               m_host.waitForReadyRead(std::min(testsupport::scaled(ms), left())))
            m_output += QString::fromLocal8Bit(m_host.readAll());
        // What a host that ended printed last.
        m_output += QString::fromLocal8Bit(m_host.readAll());
        return m_output;
    }

    // Waits for each of `lines`, then ends the run as Ctrl-C does (the report is written then):
    // a run of fixed length may end before a loaded machine got there. The output read.
    QString endOnceHostPrinted(const QStringList& lines)
    {
        for (const QString& line : lines)
            EXPECT_TRUE(readUntil(line).contains(line)) << line.toStdString();
        testsupport::signalProcess(m_host.processId(), SIGINT);
        EXPECT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
        return m_output + QString::fromLocal8Bit(m_host.readAll());
    }

    void start(const QStringList& extra) { startIn(m_config.path(), extra); }
    void startIn(const QString& config, const QStringList& extra)
    {
        m_output.clear();
        m_host.start(QStringLiteral(ECS_HOST_PATH),
                     QStringList{"--module", QStringLiteral(ECS_MODULE_PATH), "--config", config} + extra);
        ASSERT_TRUE(m_host.waitForStarted(testsupport::scaled(10000)));
    }

    QTemporaryDir m_config;
    QProcess m_host;
    QString m_output;
};

// The bounds that tell a window's thread or an end held by a daemon from a slow machine, one rule
// for both checkers: they hold on the plain run only. A checked host runs many times slower, the
// more so beside other load (under the thread checker its first frame comes after the tenth
// second of the play and its quit up to 20 s late with no daemon misbehaving; under the address
// checker its first frame takes 20 to 30 s at twice the cores' load): no bound tells a hold there.
// The same runs are checked for the checker's reports, and a hold for good still fails their
// waits, which stretch with the checker's time factor.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kBoundsHold = false;
#else
constexpr bool kBoundsHold = true;
#endif

// The connection the proxy stops the daemon at: the host's first to the bus, the relay's (Qt's
// own connect meets the relay inside the process).
constexpr int kModuleConnection = 1;
// A start of the demo host draws its first frame well within this on a loaded machine; a daemon
// that held the window's thread would hold it for as long as the daemon is stopped.
constexpr qint64 kFirstFrameMs = 20000;
// The window's thread takes a request to end the run within a second.
constexpr qint64 kQuitLateMs = 1000;
// What the end itself does after the quit (the module's release, the stand-ins, a mock bus) on
// a loaded machine; an end that waited on the daemon would wait for as long as it is stopped.
constexpr int kExitWorkMs = 20000;
// The run goes on this long after the first frame, so that the frames from its tenth second on
// are all drawn while the daemon misbehaves.
constexpr int kRunAfterFrameMs = 22000;

// The "ecs-host: quit N ms after it was asked" of the output; -1 when none came.
inline qint64 quitLateness(const QString& output)
{
    const QRegularExpressionMatch found =
        QRegularExpression("ecs-host: quit (\\d+) ms after it was asked").match(output);
    return found.hasMatch() ? found.captured(1).toLongLong() : -1;
}

// The socket of a bus address "unix:path=…,guid=…".
inline QString socketOf(const QString& address)
{
    return address.section('=', 1).section(',', 0, 0);
}

// The demo host on a bus of the test's own (the system bus, or the one `m_variable` names), without
// mock services of its own: a daemon run here (with the platform's services when a case needs
// them) behind a proxy or a listener at the path the host is given.
class HostBusTest : public HostProgramTest
{
protected:
    void TearDown() override
    {
        HostProgramTest::TearDown();
        m_proxy.reset();
        m_bus.stop();
    }

    // The daemon, with `mocks` on it.
    void startDaemon(const std::vector<sim::MockService>& mocks)
    {
        if (!QFileInfo("/usr/bin/dbus-daemon").isExecutable())
            GTEST_SKIP() << "/usr/bin/dbus-daemon is not installed";
        QString error;
        ASSERT_TRUE(m_bus.start(mocks, &error)) << error.toStdString();
    }
    QString daemonSocket() const { return socketOf(m_bus.address()); }
    qint64 daemonPid() const { return m_bus.processIds().at(0); }
    QString hostSocket() const { return m_config.filePath(QString(m_variable).toLower() + "_socket"); }

    // A proxy in front of the daemon at the host's socket.
    void proxy(testsupport::BusProxy::Stop stop, int delayMs)
    {
        m_proxy = std::make_unique<testsupport::BusProxy>(testsupport::BusProxy::Options{
            hostSocket(), daemonSocket(), daemonPid(), stop, kModuleConnection, delayMs});
        ASSERT_TRUE(m_proxy->listening());
    }

    // The host on the socket, its connections counted by the proxy.
    void startHost(const QStringList& extra)
    {
        QProcessEnvironment env = m_host.processEnvironment();
        env.insert(m_variable, "unix:path=" + hostSocket());
        m_host.setProcessEnvironment(env);
        start(QStringList{"--no-mock-services", "--report", report()} + extra);
        if (m_proxy)
            m_proxy->setClient(m_host.processId());
    }
    QString report() const { return m_config.filePath("report.json"); }

    // Reads the output for `ms` (a window that must pass, not a wait for a state).
    void readFor(int ms)
    {
        QElapsedTimer window;
        window.start();
        while (window.elapsed() < ms && m_host.state() != QProcess::NotRunning)
            m_host.waitForReadyRead(testsupport::scaled(int(std::clamp<qint64>(ms - window.elapsed(), 1, 100))));
        m_output += QString::fromLocal8Bit(m_host.readAll());
    }

    // Ends the run by SIGTERM, or waits for its --exit-after: the quit taken within a second and
    // the end's own work bounded, whatever the daemon does.
    void expectTimelyEnd(bool bySignal)
    {
        if (bySignal) {
            // A run already ended has no id: a signal to 0 would go to this whole process group.
            const qint64 pid = m_host.processId();
            ASSERT_GT(pid, 0) << "the run ended before the signal:\n" << m_output.toStdString();
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        }
        ASSERT_TRUE(readUntil("ecs-host: quit ").contains("ecs-host: quit ")) << "the quit was never taken:\n"
                                                                              << m_output.toStdString();
        QElapsedTimer exiting;
        exiting.start();
        const bool ended = m_host.waitForFinished(testsupport::scaled(60000));
        m_output += QString::fromLocal8Bit(m_host.readAll());
        ASSERT_TRUE(ended) << m_output.toStdString();
        const qint64 late = quitLateness(m_output);
        EXPECT_GE(late, 0) << m_output.toStdString();
        if (kBoundsHold) {
            EXPECT_LT(exiting.elapsed(), kExitWorkMs) << "the end waited:\n" << m_output.toStdString();
            EXPECT_LE(late, kQuitLateMs) << "the window's thread was held:\n" << m_output.toStdString();
        }
        EXPECT_EQ(m_host.exitCode(), 0) << m_output.toStdString();
        EXPECT_TRUE(m_output.contains("ecs-host: stopped")) << m_output.toStdString();
    }

    // The first frame on time, and frames drawn from the tenth second of the play on.
    void expectFramesOnTime()
    {
        QFile file(report());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << m_output.toStdString();
        const QJsonObject run = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonObject moments = run.value("start").toObject();
        ASSERT_TRUE(moments.value("firstFrame").isDouble()) << m_output.toStdString();
        const QJsonArray samples = run.value("process").toObject().value("samples").toArray();
        ASSERT_GE(samples.size(), 3) << m_output.toStdString();
        if (kBoundsHold) {
            // From the launch: the relays and the application's constructor, where a bus can
            // hold the start, count as much as the module's load.
            EXPECT_LT(moments.value("firstFrame").toInt(), kFirstFrameMs) << m_output.toStdString();
            // From the run's tenth second: the checked host has drawn its first frame only later.
            const int framesBefore = samples.at(1).toObject().value("frames").toInt();
            const int framesAtEnd = samples.last().toObject().value("frames").toInt();
            EXPECT_GE(framesAtEnd - framesBefore, 5) << "the window stopped drawing";
        }
    }

    // The run's figures, for the record of a case: the first frame after the launch, how late the
    // quit was taken and the longest a caller of the relayed buses waited (-1: not there).
    void printFigures(const char* name) const
    {
        const QJsonValue frame = reported("start").value("firstFrame");
        std::printf("[ figures  ] %s: first frame %lld ms after the launch, quit taken %lld ms late, longest "
                    "caller wait %lld ms\n",
                    name, static_cast<long long>(frame.toDouble(-1)), static_cast<long long>(quitLateness(m_output)),
                    static_cast<long long>(reported("buses").value("longestWaitMs").toDouble(-1)));
    }

    // The run report's object `key`.
    QJsonObject reported(const QString& key) const
    {
        QFile file(report());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(key).toObject();
    }

    // The variable that names the host's bus.
    const char* m_variable = "DBUS_SYSTEM_BUS_ADDRESS";
    sim::MockSystemBus m_bus;
    std::unique_ptr<testsupport::BusProxy> m_proxy;
};

}  // namespace hostrun
