// The demo host started on a fresh directory, as a newcomer starts it: it logs no error that no
// part of the system prescribes for a first start.
#include <gtest/gtest.h>

#include <csignal>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/TestSupport.h"

ECS_STARTS_THREADS;

namespace {

// Error lines a first start gives by design: the bottom panel has no stored height until the
// main window stores one.
const QStringList kAllowed = {
    "default setting error: BASEMENT_WIDGET_HEIGHT",
    "failed to load usw targets",  // no store file before the first write
};

class FirstStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid());
        // On the test display: the chart window draws with OpenGL, as on a console.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("ECS_SYSTEM_ROOT");
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + m_config.filePath("no-system-bus"));
        m_host.setProcessEnvironment(env);
        m_host.setProcessChannelMode(QProcess::MergedChannels);
    }

    // Runs the host for the given seconds (past the settings record at 5 s) playing the demo
    // voyage; the lines it printed at warning and above.
    QStringList run(double seconds, const QStringList& more = {})
    {
        m_host.start(QStringLiteral(ECS_HOST_PATH),
                     QStringList{"--module", QStringLiteral(ECS_MODULE_PATH), "--config", m_config.path(),
                                 "--log-level", "3", "--speed", "5", "--exit-after", QString::number(seconds)} +
                         more);
        EXPECT_TRUE(m_host.waitForStarted(testsupport::scaled(10000)));
        EXPECT_TRUE(m_host.waitForFinished(testsupport::scaled(120000)));
        const QString output = QString::fromLocal8Bit(m_host.readAll());
        EXPECT_EQ(m_host.exitCode(), 0) << output.toStdString();
        return output.split('\n');
    }

    // Runs the host until it prints `awaited`, then stops it as Ctrl-C does; what it printed.
    QString runUntil(const QStringList& more, const QString& awaited)
    {
        m_host.start(QStringLiteral(ECS_HOST_PATH), QStringList{"--module", QStringLiteral(ECS_MODULE_PATH), "--config",
                                                                m_config.path(), "--log-level", "3"} +
                                                        more);
        EXPECT_TRUE(m_host.waitForStarted(testsupport::scaled(10000)));
        QString output;
        const QDeadlineTimer deadline(testsupport::scaled(120000));
        while (!output.contains(awaited) && !deadline.hasExpired() &&
               m_host.waitForReadyRead(testsupport::scaled(60000)))
            output += QString::fromLocal8Bit(m_host.readAll());
        EXPECT_TRUE(output.contains(awaited)) << output.toStdString();
        testsupport::signalProcess(m_host.processId(), SIGINT);
        EXPECT_TRUE(m_host.waitForFinished(testsupport::scaled(30000)));
        output += QString::fromLocal8Bit(m_host.readAll());
        EXPECT_EQ(m_host.exitCode(), 0) << output.toStdString();
        return output;
    }

    // Lines at error or fatal severity that no part prescribes, and the warning about the
    // display-group trees (the engine gives three).
    static QStringList unexpected(const QStringList& lines)
    {
        QStringList found;
        for (const QString& line : lines) {
            const bool error = line.startsWith("E: ") || line.startsWith("F: ");
            const bool trees = line.contains("display group trees");
            if (!error && !trees)
                continue;
            const bool allowed =
                std::any_of(kAllowed.begin(), kAllowed.end(), [&](const QString& text) { return line.contains(text); });
            if (!allowed || trees)
                found << line;
        }
        return found;
    }

    QTemporaryDir m_config;
    QProcess m_host;
};

TEST_F(FirstStart, LogsNoErrorButThoseAPartPrescribes)
{
    const QStringList lines = run(6);
    EXPECT_EQ(unexpected(lines).join('\n').toStdString(), "");
    // The standard presets a platform installs are there.
    for (const char* preset : {"Base", "Standard", "Full"})
        EXPECT_TRUE(QFile::exists(m_config.filePath(QStringLiteral("shared/presets/%1.json").arg(preset)))) << preset;
    // The installer entered the vessel's dimensions: no standing line asks for them, and the
    // module kept them as entered.
    QFile vessel(m_config.filePath("config/application-ecs/current_config/vessel.json"));
    ASSERT_TRUE(vessel.open(QIODevice::ReadOnly));
    const QJsonObject values = QJsonDocument::fromJson(vessel.readAll()).object();
    EXPECT_TRUE(values.value("VESSEL_IS_INITIALIZED").toBool());
    EXPECT_GT(values.value("VESSEL_CCRP_A").toDouble() + values.value("VESSEL_CCRP_B").toDouble(), 0.0);
}

// A station shut down with the standard display on starts with it on again.
TEST_F(FirstStart, TheStandardDisplayComesBackOnQuietly)
{
    run(1);
    const QString common = m_config.filePath("config/application-ecs/current_config/common_data.json");
    QFile file(common);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject values = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    values.insert("STANDART_DISPLAY_ENABLED", true);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(values).toJson());
    file.close();

    const QStringList lines = run(2);
    EXPECT_EQ(unexpected(lines).join('\n').toStdString(), "");
}

// A page that opens with the window and switches the chart's tool (the markers page) logs no
// error either: its tool waits for the chart.
TEST_F(FirstStart, APageOpenedWithTheWindowLogsNoError)
{
    const QStringList lines = run(2, {"--open-page", "Markers"});
    EXPECT_EQ(unexpected(lines).join('\n').toStdString(), "");
}

// "Charts by route" as the host's Routes/Charts presses it, with no route in the list and with
// the demo route: the first says there is no route to search along, the second finds and exports
// the cells; neither logs an error line. Each run lasts until its outcome is printed.
TEST_F(FirstStart, ChartsByRouteWithAndWithoutARouteLogNoError)
{
    const QString demo = testsupport::sourceDir() + "/data/routes/Skarvel_Sound_East.rtz";
    const struct
    {
        QStringList more;
        QString awaited;
    } cases[] = {
        {{}, "ecs-host: route pages: no route in the list to find charts for"},
        {{"--route", demo}, "ecs-host: route pages: Report has been successfully exported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.awaited.toStdString());
        const QString output = runUntil(QStringList{"--no-nmea", "--open-page", "Routes/Charts"} + c.more, c.awaited);
        EXPECT_EQ(unexpected(output.split('\n')).join('\n').toStdString(), "");
    }
}

// Stopped with a page open, the module logs no error: its timers, the replies and results on
// their way and the pages end before the core goes. Each run stops as soon as its page is open
// (own ship on the chart, for a page of the bottom panel).
TEST_F(FirstStart, AStopWithAPageOpenLogsNoError)
{
    const struct
    {
        const char* page;
        const char* shown;
    } cases[] = {
        {"Settings/AISOwnShip", "settings page AISOwnShip open"},  // asks the engine every second
        {"Settings/Portrayal", "settings page Portrayal open"},
        {"Markers", "first fix"},
        {"SAR", "first fix"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const QString output = runUntil({"--speed", "5", "--open-page", c.page}, c.shown);
        EXPECT_EQ(unexpected(output.split('\n')).join('\n').toStdString(), "");
    }
}

}  // namespace
