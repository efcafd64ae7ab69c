#include <gtest/gtest.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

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
        m_host.setProcessEnvironment(env);
        m_host.setProcessChannelMode(QProcess::MergedChannels);
    }
    void TearDown() override
    {
        if (m_host.state() != QProcess::NotRunning) {
            m_host.kill();
            m_host.waitForFinished(5000);
        }
    }

    void start(const QStringList& extra)
    {
        m_host.start(QStringLiteral(ECS_HOST_PATH),
                     QStringList{"--module", QStringLiteral(ECS_MODULE_PATH), "--config", m_config.path()} +
                         extra);
        ASSERT_TRUE(m_host.waitForStarted(10000));
    }

    QTemporaryDir m_config;
    QProcess m_host;
};

TEST_F(HostProgramTest, ExitAfterEndsCleanly)
{
    start({"--exit-after", "0.5"});
    ASSERT_TRUE(m_host.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(m_host.readAll());
    EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(m_host.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("ecs-host: stopped")) << output.toStdString();
    // The settings were written whole.
    EXPECT_TRUE(QFileInfo(m_config.filePath("config/application-ecs/current_config/ecs.json")).size() > 0);
}

TEST_F(HostProgramTest, InterruptEndsCleanly)
{
    start({});
    QString output;
    while (!output.contains("paths under") && m_host.waitForReadyRead(30000))
        output += QString::fromLocal8Bit(m_host.readAll());
    ASSERT_TRUE(output.contains("paths under")) << output.toStdString();
    ::kill(static_cast<pid_t>(m_host.processId()), SIGINT);
    ASSERT_TRUE(m_host.waitForFinished(30000));
    output += QString::fromLocal8Bit(m_host.readAll());
    EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(m_host.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("ecs-host: stopped")) << output.toStdString();
}

// The module's fixed system paths lie under one root: ECS_SYSTEM_ROOT, else "system" under
// --config, where the host lays out what a platform installs and the module finds its files.
TEST_F(HostProgramTest, SystemPathsLieUnderTheSystemRoot)
{
    QTemporaryDir named;
    ASSERT_TRUE(named.isValid());
    const struct
    {
        const char* name;
        QString variable;  // empty: unset
        QString root;
        int dpi;
    } cases[] = {
        {"default", {}, m_config.filePath("system"), 77},
        {"named", named.path(), named.path(), 123},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = m_host.processEnvironment();
        if (c.variable.isEmpty())
            env.remove("ECS_SYSTEM_ROOT");
        else
            env.insert("ECS_SYSTEM_ROOT", c.variable);
        m_host.setProcessEnvironment(env);
        // The screen file a service engineer left on this console.
        const QString var = c.root + "/opt/korvel/tamrix/var";
        ASSERT_TRUE(QDir().mkpath(var));
        QFile screen(var + "/graphic.json");
        ASSERT_TRUE(screen.open(QIODevice::WriteOnly));
        screen.write(QByteArray("{\"dpi\": ") + QByteArray::number(c.dpi) + ", \"screenFactor\": 1}");
        screen.close();

        start({"--exit-after", "0.5", "--no-nmea", "--log-level", "0"});
        ASSERT_TRUE(m_host.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(m_host.readAll());
        EXPECT_EQ(m_host.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("system paths under " + c.root)) << output.toStdString();
        EXPECT_TRUE(output.contains(QString("Screen DPI: %1\n").arg(c.dpi))) << output.toStdString();
        for (const char* dir : {"/media", "/tmp", "/opt/korvel/tamrix/share/licenses",
                                "/opt/korvel/tamrix/var/spool/sentRoutes", "/usr/share/rerizo-sdk"})
            EXPECT_TRUE(QFileInfo(c.root + dir).isDir()) << dir;
    }
}

TEST_F(HostProgramTest, BadOptionsAreRefused)
{
    start({"--exit-after", "soon"});
    ASSERT_TRUE(m_host.waitForFinished(60000));
    EXPECT_NE(m_host.exitCode(), 0);

    m_host.start(QStringLiteral(ECS_HOST_PATH), {"--module", m_config.filePath("missing.so"),
                                                 "--config", m_config.path()});
    ASSERT_TRUE(m_host.waitForFinished(60000));
    EXPECT_NE(m_host.exitCode(), 0);
    EXPECT_TRUE(m_host.readAll().contains("cannot load the module"));
}

}  // namespace
