// The runner of the platform's maintenance tool against a stand-in "sudo" that records how it
// was started and ends as each case says.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <optional>

#include "common/FakePrograms.h"
#include "common/LoggedFixture.h"
#include "common/TestSupport.h"
#include "core/utils/SystemPaths.h"
#include "system/MaintenanceTool.h"

using korvel::ecs::MaintenanceTool;
using testsupport::FakeProgram;

namespace {

const QString kTool = QStringLiteral("/opt/korvel/tamrix/bin/tolvek-maintenance");

QByteArray maintenanceToolRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class MaintenanceToolTest : public testsupport::LoggedTest
{
protected:
    void SetUp() override
    {
        LoggedTest::SetUp();
        m_tool.setProgram(m_fakes.write({"sudo"}));
    }

    // Runs one request to its end.
    MaintenanceTool::Result run(const QString& command, const QStringList& arguments)
    {
        std::optional<MaintenanceTool::Result> result;
        m_tool.run(command, arguments, [&](const MaintenanceTool::Result& r) { result = r; });
        EXPECT_FALSE(result) << "answered inside the call";
        EXPECT_TRUE(testsupport::waitFor([&] { return result.has_value(); }, 10000));
        return result.value_or(MaintenanceTool::Result{});
    }

    testsupport::FakePrograms m_fakes;
    MaintenanceTool m_tool;
};

TEST_F(MaintenanceToolTest, EachRequestStartsTheToolThroughSudoWithItsArgumentsAsTheyAre)
{
    // The console's path even where the system paths are moved: sudo's rules name that path.
    korvel::ecs::ScopedSystemPaths moved(korvel::ecs::SystemPaths::under(m_tmp.path()));
    std::optional<MaintenanceTool::Result> result;
    auto done = [&](const MaintenanceTool::Result& r) { result = r; };
    const struct
    {
        std::function<void()> request;
        QStringList arguments;
    } cases[] = {
        {[&] { m_tool.ufwCommand("allow from 10.0.0.1 proto tcp to any port 22", done); },
         {kTool, "ufw_command", "allow from 10.0.0.1 proto tcp to any port 22"}},
        {[&] { m_tool.checkUpdates(done); }, {kTool, "check_updates"}},
        {[&] { m_tool.timezoneSet("America/Argentina/Buenos_Aires", done); },
         {kTool, "timezone_set", "America/Argentina/Buenos_Aires"}},
        // Blanks and a leading '-' reach the tool as one argument each, untouched.
        {[&] {
             m_tool.run("timezone_set", {"-rf /", "a b  c", ""}, done);
         },
         {kTool, "timezone_set", "-rf /", "a b  c", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join('|').toStdString());
        m_fakes.clearRuns("sudo");
        result.reset();
        c.request();
        ASSERT_TRUE(testsupport::waitFor([&] { return result.has_value(); }, 10000));
        EXPECT_TRUE(result->succeeded());
        const auto runs = m_fakes.runs("sudo");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].arguments, c.arguments);
    }
    EXPECT_EQ(m_tool.running(), 0);
}

TEST_F(MaintenanceToolTest, OnlyANormalExitWithZeroSucceeds)
{
    // Only the hanging tool meets the short limit: on a loaded machine a quick one may take
    // longer than that to start and end.
    const int kLong = 10000;
    const struct
    {
        const char* name;
        FakeProgram program;
        int limitMs;
        bool started, succeeded, timedOut;
        int exitCode;
        QProcess::ExitStatus status;
    } cases[] = {
        {"applied", {"sudo", 0}, kLong, true, true, false, 0, QProcess::NormalExit},
        {"refused", {"sudo", 1}, kLong, true, false, false, 1, QProcess::NormalExit},
        {"code 3", {"sudo", 3}, kLong, true, false, false, 3, QProcess::NormalExit},
        // A crash answers 0 as its code; it is no success all the same.
        {"crash", {"sudo", 0, {}, 0, SIGKILL}, kLong, true, false, false, -1, QProcess::CrashExit},
        {"hangs", {"sudo", 0, {}, 3000}, 300, true, false, true, -1, QProcess::CrashExit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_tool.setTimeLimit(c.limitMs);
        m_tool.setProgram(m_fakes.write(c.program));
        const MaintenanceTool::Result result = run("check_updates", {});
        EXPECT_EQ(result.started, c.started);
        EXPECT_EQ(result.succeeded(), c.succeeded);
        EXPECT_EQ(result.timedOut, c.timedOut);
        EXPECT_EQ(result.exitStatus, c.status);
        if (c.status == QProcess::NormalExit) {
            EXPECT_EQ(result.exitCode, c.exitCode);
        }
    }
    EXPECT_TRUE(m_logger->contains("maintenance tool check_updates still running after 300 ms, stopped", 4));
}

// sudo hands SIGTERM on to the tool but cannot hand on SIGKILL: a request over its time is
// asked to stop first, and answered only once it has; one that will not stop is killed.
TEST_F(MaintenanceToolTest, ARequestOverItsTimeIsStoppedBeforeItIsAnswered)
{
    const QString heard = m_tmp.filePath("heard");
    const struct
    {
        const char* name;
        const char* onTerm;  // the stand-in's trap
        bool stops;
    } cases[] = {
        {"stops when asked", "echo term >> '%1'; kill $!; exit 143", true},
        {"ignores the request", "echo term >> '%1'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(heard);
        const QString sudo = m_tmp.filePath(QString("sudo-%1").arg(&c - cases));
        {
            QFile script(sudo);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QString("#!/bin/sh\ntrap \"%1\" TERM\nsleep 5 &\nwhile kill -0 $! 2>/dev/null; do wait $!; "
                                 "done\n")
                             .arg(QString(c.onTerm).arg(heard))
                             .toUtf8());
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_tool.setProgram(sudo);
        // Long enough for the stand-in to set its trap on a loaded machine (a checked build's
        // start of it beside the run's other processes took over a second), well short of its
        // five seconds.
        m_tool.setTimeLimit(std::min(testsupport::scaled(300), 2500));
        m_tool.setStopGrace(300);
        const MaintenanceTool::Result result = run("ufw_command", {"allow from 10.0.0.5 proto tcp to any port 22"});
        EXPECT_TRUE(result.timedOut);
        EXPECT_FALSE(result.succeeded());
        EXPECT_EQ(maintenanceToolRead(heard), "term\n") << "asked to stop before anything else";
        if (c.stops) {
            EXPECT_EQ(result.exitStatus, QProcess::NormalExit);
            EXPECT_EQ(result.exitCode, 143);
        } else {
            EXPECT_EQ(result.exitStatus, QProcess::CrashExit);
            EXPECT_TRUE(m_logger->contains("maintenance tool ufw_command did not stop, killed", 4));
        }
    }
}

TEST_F(MaintenanceToolTest, AToolThatCannotStartFailsAndIsNotTriedAgain)
{
    m_tool.setProgram(m_tmp.filePath("no-such-sudo"));
    const MaintenanceTool::Result result = run("ufw_command", {"deny from 1.2.3.4 proto tcp to any port 1"});
    EXPECT_FALSE(result.started);
    EXPECT_FALSE(result.succeeded());
    EXPECT_TRUE(m_logger->contains("maintenance tool ufw_command failed to start", 4));
    EXPECT_EQ(m_tool.running(), 0);
}

TEST_F(MaintenanceToolTest, TheClockIsSetDetached)
{
    const QDateTime utc(QDate(2024, 2, 29), QTime(23, 5, 9), Qt::UTC);
    EXPECT_TRUE(m_tool.timeSet(utc, -150));
    ASSERT_TRUE(testsupport::waitFor([&] { return !m_fakes.runs("sudo").empty(); }, 10000));
    EXPECT_EQ(m_fakes.runs("sudo")[0].arguments, QStringList({kTool, "time_set", "29-02-2024_23.05.09", "-150"}));

    m_tool.setProgram(m_tmp.filePath("no-such-sudo"));
    EXPECT_FALSE(m_tool.timeSet(utc, 60));
}

// A request still running when its owner goes is ended, and nobody is called back.
TEST_F(MaintenanceToolTest, ARequestEndsWithItsRunner)
{
    bool called = false;
    {
        MaintenanceTool tool;
        tool.setProgram(m_fakes.write({"sudo", 0, {}, 2000}));
        tool.checkUpdates([&](const MaintenanceTool::Result&) { called = true; });
        ASSERT_TRUE(testsupport::waitFor([&] { return !m_fakes.runs("sudo").empty(); }, 10000));
    }
    QTest::qWait(50);
    EXPECT_FALSE(called);
}

}  // namespace
