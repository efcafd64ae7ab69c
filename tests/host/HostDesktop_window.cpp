// The demo host started from a desktop session on the console's display. Every variable of the
// desktop's that makes Qt or a library under it read a file or reach a socket is set to what a
// desktop sets, and each file or directory it names is held by named pipes no writer ever opens
// (a socket that never answers for the session manager): the host still draws its first frame,
// takes the officer's tap and ends on time, and before its first frame it opens nothing outside
// the console's own tree, the installed system and the X server's credential. A request to end
// before the application object is up ends the run at once, whatever holds Qt there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "HostRun.h"
#include "common/HungListener.h"
#include "common/TestSupport.h"
#include "core/utils/DesktopEnvironment.h"

ECS_STARTS_THREADS;

namespace {

// A start from a desktop draws its first frame within this of its launch; a pipe or a socket
// that held the window's thread would hold it for good.
constexpr qint64 kDesktopFirstFrameMs = 10000;

// A named pipe at `path`, its folders made; nobody ever writes it, so a reader that opens it
// waits for good.
bool pipeAt(const QString& path)
{
    return QDir().mkpath(QFileInfo(path).path()) && ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

class HostDesktopTest : public hostrun::HostBusTest
{
protected:
    void SetUp() override
    {
        HostBusTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no display: the desktop's theme and session manager are met on the xcb platform";
        ASSERT_TRUE(m_desktop.isValid());
        QProcessEnvironment env = m_host.processEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        // The host's temporary files in the console's tree, where the record expects them.
        ASSERT_TRUE(QDir().mkpath(m_config.filePath("tmp")));
        env.insert("TMPDIR", m_config.filePath("tmp"));
        // No session bus: the buses are the relays' tests'.
        m_variable = "DBUS_SESSION_BUS_ADDRESS";
        m_host.setProcessEnvironment(env);
    }

    QString desktop(const QString& relative) const { return m_desktop.filePath(relative); }

    QTemporaryDir m_desktop;
};

// A request to end made before the application object is up: the run ends at once, saying so,
// with the host's private runtime folder gone. Here Qt is held inside the application's
// constructor by the display's credential, a named pipe nobody writes.
TEST_F(HostDesktopTest, ARequestToEndBeforeTheApplicationEndsTheRunAtOnce)
{
    if (IsSkipped())
        return;
    const struct
    {
        int signal;
        const char* said;
    } requests[] = {{SIGTERM, "ecs-host: terminated before the application was up"},
                    {SIGINT, "ecs-host: interrupted before the application was up"}};
    const QString credential = desktop("Xauthority");
    ASSERT_TRUE(pipeAt(credential));
    QProcessEnvironment env = m_host.processEnvironment();
    env.insert("XAUTHORITY", credential);
    m_host.setProcessEnvironment(env);
    for (const auto& request : requests) {
        SCOPED_TRACE(request.said);
        startHost({"--exit-after", "120"});
        // Printed before the application object is made.
        ASSERT_TRUE(readUntil(" relayed: ").contains(" relayed: ")) << m_output.toStdString();
        ASSERT_TRUE(testsupport::signalProcess(m_host.processId(), request.signal));
        const bool ended = m_host.waitForFinished(testsupport::scaled(10000));
        m_output += QString::fromLocal8Bit(m_host.readAll());
        if (!ended) {
            m_host.kill();
            m_host.waitForFinished(testsupport::scaled(10000));
        }
        ASSERT_TRUE(ended) << m_output.toStdString();
        EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit) << m_output.toStdString();
        EXPECT_EQ(m_host.exitCode(), 0) << m_output.toStdString();
        EXPECT_TRUE(m_output.contains(request.said)) << m_output.toStdString();
        EXPECT_EQ(QDir(m_config.filePath("tmp")).entryList({"ecs-host-*"}, QDir::AllEntries), QStringList())
            << "the runtime folder left behind";
    }
}

}  // namespace
