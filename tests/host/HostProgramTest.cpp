#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "common/CertificateFixture.h"
#include "common/TestSupport.h"

namespace {

// Processes other than this one whose command line or environment holds `text`.
QStringList processesMentioning(const QString& text)
{
    QStringList found;
    const QByteArray needle = text.toLocal8Bit();
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == QString::number(::getpid()))
            continue;
        for (const char* part : {"/cmdline", "/environ"}) {
            QFile file("/proc/" + pid + part);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) {
                found << pid;
                break;
            }
        }
    }
    return found;
}

// An NMEA sentence with its checksum.
QByteArray sentence(const QByteArray& body)
{
    char sum = 0;
    for (const char c : body)
        sum ^= c;
    return "$" + body + "*" + QByteArray::number(uchar(sum), 16).rightJustified(2, '0').toUpper();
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

    // Reads the host's output until it holds `text` or the host ends.
    QString readUntil(const QString& text)
    {
        while (!m_output.contains(text) && m_host.waitForReadyRead(testsupport::scaled(30000)))
            m_output += QString::fromLocal8Bit(m_host.readAll());
        return m_output;
    }

    void start(const QStringList& extra)
    {
        m_host.start(QStringLiteral(ECS_HOST_PATH),
                     QStringList{"--module", QStringLiteral(ECS_MODULE_PATH), "--config", m_config.path()} + extra);
        ASSERT_TRUE(m_host.waitForStarted(testsupport::scaled(10000)));
    }

    QTemporaryDir m_config;
    QProcess m_host;
    QString m_output;
};

TEST_F(HostProgramTest, ExitAfterEndsCleanly)
{
    start({"--exit-after", "0.5"});
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
    const QString output = QString::fromLocal8Bit(m_host.readAll());
    EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(m_host.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("ecs-host: stopped")) << output.toStdString();
    // Without a system bus the host mocks the platform's services, and the module reaches them.
    EXPECT_TRUE(output.contains("ecs-host: mock services on unix:path=")) << output.toStdString();
    EXPECT_FALSE(output.contains("system bus is not available")) << output.toStdString();
    // The settings were written whole, and a first start follows own ship.
    QFile ecs(m_config.filePath("config/application-ecs/current_config/ecs.json"));
    ASSERT_TRUE(ecs.open(QIODevice::ReadOnly));
    const QJsonObject settings = QJsonDocument::fromJson(ecs.readAll()).object();
    EXPECT_EQ(settings.value("OWNSHIP_TRACKING_ENABLED"), QJsonValue(true));
    EXPECT_TRUE(settings.contains("CHART_ORIENTATION"));
}

TEST_F(HostProgramTest, InterruptEndsCleanly)
{
    start({});
    QString output;
    while (!output.contains("paths under") && m_host.waitForReadyRead(testsupport::scaled(30000)))
        output += QString::fromLocal8Bit(m_host.readAll());
    ASSERT_TRUE(output.contains("paths under")) << output.toStdString();
    ::kill(static_cast<pid_t>(m_host.processId()), SIGINT);
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(30000)));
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
        ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
        const QString output = QString::fromLocal8Bit(m_host.readAll());
        EXPECT_EQ(m_host.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("system paths under " + c.root)) << output.toStdString();
        EXPECT_TRUE(output.contains(QString("Screen DPI: %1\n").arg(c.dpi))) << output.toStdString();
        for (const char* dir : {"/media", "/tmp", "/opt/korvel/tamrix/share/licenses",
                                "/opt/korvel/tamrix/var/spool/sentRoutes", "/usr/share/rerizo-sdk"})
            EXPECT_TRUE(QFileInfo(c.root + dir).isDir()) << dir;
        // The sample manual, where the help page looks for manuals.
        for (const char* file : {"meta.json", "index.html"})
            EXPECT_TRUE(QFileInfo(c.root + "/opt/korvel/tamrix/share/help/operator guide/" + file).isFile()) << file;
    }
}

// The service password file lies in the password path under --config: the demo's first check
// lays down the default there and writes nothing beside the root.
TEST_F(HostProgramTest, ThePasswordFileLiesUnderTheConfigRoot)
{
    start({"--no-nmea", "--open-page", "adminPassDialog/Tirmel=3"});
    const QString output = readUntil("ecs-host: typed 8 characters");
    ASSERT_TRUE(output.contains("ecs-host: typed 8 characters")) << output.toStdString();
    ::kill(static_cast<pid_t>(m_host.processId()), SIGINT);
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(30000)));
    EXPECT_EQ(m_host.exitCode(), 0);
    QFile file(m_config.filePath("passwords/.zomjjusxQkvk"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // SHA-256 of the Base64 text of "Tirmel=3".
    EXPECT_EQ(file.readAll().toHex(), "d6cb8cc5c36f96027a285d5c454b872d079f2c33b2c9905f76f3ea11faf4118d");
}

// The platform announces its SA certificates once the module is up: an expired one and one that
// runs out in three days are both warned of on the screen.
TEST_F(HostProgramTest, ExpiringCertificatesAreWarnedOfFromTheStart)
{
    const QString charts = m_config.filePath("charts");
    ASSERT_TRUE(QDir().mkpath(charts + "/certificates"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(certfixture::write(charts + "/certificates/Old.der", "Old", now, -86'400'000, true, false));
    ASSERT_TRUE(certfixture::write(charts + "/certificates/Soon.der", "Soon", now, 3 * 86'400'000, true, false));
    start({"--no-nmea", "--charts-root", charts});
    const QStringList warnings{"ecs-host: message: SA Certificate Old expired",
                               "ecs-host: message: SA Certificate Soon will expire in less than 7 days"};
    for (const QString& warning : warnings)
        ASSERT_TRUE(readUntil(warning).contains(warning)) << m_output.toStdString();
    ASSERT_EQ(m_host.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(m_host.processId()), SIGINT);
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(30000)));
    EXPECT_EQ(m_host.exitCode(), 0);
}

TEST_F(HostProgramTest, BadOptionsAreRefused)
{
    start({"--exit-after", "soon"});
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
    EXPECT_NE(m_host.exitCode(), 0);
    start({"--rendezvous", "FERRY"});
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
    EXPECT_NE(m_host.exitCode(), 0);
    EXPECT_TRUE(m_host.readAll().contains("--rendezvous needs an MMSI"));

    m_host.start(QStringLiteral(ECS_HOST_PATH),
                 {"--module", m_config.filePath("missing.so"), "--config", m_config.path()});
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
    EXPECT_NE(m_host.exitCode(), 0);
    EXPECT_TRUE(m_host.readAll().contains("cannot load the module"));
}

}  // namespace

TEST(HostOptionsTest, HelpAndVersionNeedNoDisplay)
{
    struct Case
    {
        const char* option;
        QStringList expected;
    };
    const Case cases[] = {
        {"--help", {"Usage:", "--exit-after", "--mock-services", "--no-mock-services", "--report"}},
        {"--version", {"ecs-host 0.0.0"}},
    };
    // A GUI object made without a display would abort the program, whether the platform is
    // named (xcb) or left to the default.
    for (const char* platform : {"xcb", ""}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.option) + " platform '" + platform + "'");
            QProcess host;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove("DISPLAY");
            env.remove("WAYLAND_DISPLAY");
            env.remove("QT_QPA_PLATFORM");
            if (*platform)
                env.insert("QT_QPA_PLATFORM", platform);
            host.setProcessEnvironment(env);
            host.start(QStringLiteral(ECS_HOST_PATH), {c.option});
            ASSERT_TRUE(host.waitForFinished(testsupport::scaled(30000)));
            const QString out = QString::fromLocal8Bit(host.readAllStandardOutput());
            EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(host.exitCode(), 0) << host.readAllStandardError().toStdString();
            for (const QString& text : c.expected)
                EXPECT_TRUE(out.contains(text)) << text.toStdString() << " not in " << out.toStdString();
        }
    }
}

// A mistaken option is told without a display too; the GUI application's own options pass.
TEST(HostOptionsTest, AnUnknownOptionEndsBeforeAnyWindow)
{
    struct Case
    {
        QStringList arguments;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{"--no-such-option"}, 1, "ecs-host: Unknown option 'no-such-option'."},
        {{"--config"}, 1, "ecs-host: Missing value after '--config'."},
        {{"-platform", "offscreen", "--version"}, 0, ""},
        {{"-style=fusion", "--help"}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(ECS_HOST_PATH), c.arguments);
        ASSERT_TRUE(host.waitForFinished(testsupport::scaled(30000)));
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), c.exitCode);
        EXPECT_TRUE(QString::fromLocal8Bit(host.readAllStandardError()).contains(c.message));
    }
}

TEST_F(HostProgramTest, BridgePeersHoldTheRoleInTheReport)
{
    const QString report = m_config.filePath("report.json");
    start({"--no-nmea", "--exit-after", "3", "--report", report, "--bridge-peer", "Wing", "--bridge-peer",
           "Aft; console"});
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
    const QString output = QString::fromLocal8Bit(m_host.readAll());
    ASSERT_EQ(m_host.exitCode(), 0) << output.toStdString();
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << output.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(json.value("bridge").toObject(), (QJsonObject{{"master", "peer-1"}, {"nodes", 3}}));
}

TEST_F(HostProgramTest, ReportAccountsForTheRun)
{
    // Two fixes with a poor HDOP raise its alert twice; the garbage line is skipped; a water
    // temperature with a wrong checksum leaves its sensor trouble standing.
    QFile nmea(m_config.filePath("run.nmea"));
    ASSERT_TRUE(nmea.open(QIODevice::WriteOnly));
    nmea.write(sentence("GPGGA,100000.00,5429.3410,N,00256.3410,E,1,09,9.9,12.0,M,45.0,M,,") + "\n" +
               "no sentence here\n" + sentence("GPGGA,100001.00,5429.3416,N,00256.3467,E,1,09,9.5,12.0,M,45.0,M,,") +
               "\n$YXMTW,14.0,C*4D\n");
    nmea.close();
    const QString report = m_config.filePath("report.json");
    start({"--nmea", nmea.fileName(), "--exit-after", "3", "--report", report});
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
    const QString output = QString::fromLocal8Bit(m_host.readAll());
    ASSERT_EQ(m_host.exitCode(), 0) << output.toStdString();

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << output.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(json.value("nmea").toObject(), (QJsonObject{{"played", 3}, {"skipped", 1}}));
    const QJsonArray alerts = json.value("alerts").toArray();
    ASSERT_EQ(alerts.size(), 1) << QJsonDocument(json).toJson().toStdString();
    EXPECT_EQ(alerts[0].toObject(),
              (QJsonObject{{"id", 3056}, {"text", "HDOP exceeded"}, {"raised", 2}, {"state", "unacknowledged"}}));
    // The console takes the role once it has described itself; the station-bus peer beside it
    // on the bridge does not hold it.
    EXPECT_EQ(json.value("bridge").toObject(), (QJsonObject{{"master", "console"}, {"nodes", 2}}));
    // The radar component's two radars; nothing was recorded.
    EXPECT_EQ(json.value("radar").toObject(), (QJsonObject{{"radars", 2}, {"recordings", 0}}));
    // The ENC records of the cells under own ship, as the chart window's surveys wrote them.
    EXPECT_TRUE(json.value("logbook").toObject().value("enc").isArray());
    // Fixes without a course start no grounding check.
    EXPECT_EQ(json.value("grounding").toObject(), (QJsonObject{{"checks", 0}, {"unanswered", 0}}));
    // No route was opened for editing.
    EXPECT_EQ(json.value("routeEdit").toObject(),
              (QJsonObject{{"open", false}, {"route", ""}, {"waypoints", 0}, {"eventMarks", 0}}));
    // No man overboard, no search.
    EXPECT_EQ(json.value("search").toObject(),
              (QJsonObject{{"mob", QJsonObject{{"active", false}}}, {"routes", QJsonArray()}}));
    EXPECT_EQ(
        json.value("sensorTroubles").toArray(),
        (QJsonArray{QJsonObject{{"sensor", "Echo sounder"}, {"kind", 1}, {"dataType", 12}, {"sentence", "MTW"}}}));
    // The demo broadcast: all but its last message are stored at start (the last comes after
    // 10 s); the water-level source offers its posts and was not asked to connect.
    EXPECT_EQ(json.value("navtex").toObject(), (QJsonObject{{"messages", 9}, {"unread", 9}}));
    EXPECT_EQ(json.value("waterposts").toObject(), (QJsonObject{{"posts", 3}, {"connected", false}}));
    // Nothing beside the report: it was replaced whole.
    EXPECT_EQ(QDir(m_config.path()).entryList({"report.json*"}, QDir::Files), QStringList{"report.json"});

    // A report that cannot be written fails the run.
    start({"--no-nmea", "--exit-after", "0", "--report", m_config.filePath("missing/report.json")});
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
    const QString failed = QString::fromLocal8Bit(m_host.readAll());
    EXPECT_NE(m_host.exitCode(), 0) << failed.toStdString();
    EXPECT_TRUE(failed.contains("cannot write the run report")) << failed.toStdString();
}

TEST_F(HostProgramTest, MockServicesEndWithTheHost)
{
    enum class End { Timer, Terminate, Crash, ModuleMissing };
    struct Case
    {
        const char* name;
        End end;
    };
    const Case cases[] = {
        {"exit-after", End::Timer},
        {"SIGTERM", End::Terminate},
        {"SIGKILL", End::Crash},
        {"module missing", End::ModuleMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_output.clear();
        QStringList args{"--mock-services", "--no-nmea", "--config", m_config.path()};
        args << "--module"
             << (c.end == End::ModuleMissing ? m_config.filePath("missing.so") : QStringLiteral(ECS_MODULE_PATH));
        if (c.end == End::Timer)
            args << "--exit-after"
                 << "1";
        m_host.start(QStringLiteral(ECS_HOST_PATH), args);
        ASSERT_TRUE(m_host.waitForStarted(testsupport::scaled(10000)));

        // "mock services on unix:path=<dir>/bus,guid=…": everything of the bus mentions <dir>.
        readUntil("paths under");
        const int at = m_output.indexOf("mock services on unix:path=");
        ASSERT_GE(at, 0) << m_output.toStdString();
        const QString path = m_output.mid(at).section('=', 1).section(',', 0, 0);
        const QString dir = QFileInfo(path).path();
        if (c.end != End::ModuleMissing) {  // that host is gone already
            ASSERT_FALSE(processesMentioning(dir).isEmpty()) << dir.toStdString();
        }

        if (c.end == End::Terminate)
            ::kill(static_cast<pid_t>(m_host.processId()), SIGTERM);
        if (c.end == End::Crash)
            m_host.kill();
        ASSERT_TRUE(m_host.state() == QProcess::NotRunning || m_host.waitForFinished(testsupport::scaled(60000)));
        m_output += QString::fromLocal8Bit(m_host.readAll());
        if (c.end == End::Timer || c.end == End::Terminate) {
            EXPECT_EQ(m_host.exitCode(), 0) << m_output.toStdString();
            EXPECT_TRUE(m_output.contains("ecs-host: stopped"));
        }
        if (c.end == End::ModuleMissing) {
            EXPECT_NE(m_host.exitCode(), 0);
        }

        // Children of a killed host are told by the kernel; give them a moment.
        QElapsedTimer timer;
        timer.start();
        while (!processesMentioning(dir).isEmpty() && timer.elapsed() < testsupport::scaled(10000))
            QThread::msleep(50);
        EXPECT_EQ(processesMentioning(dir).join(' ').toStdString(), "") << m_output.toStdString();
    }
}

// The demo route is imported once: a second run finds it stored. A file that is no route is
// refused with the reason, and the run goes on.
TEST_F(HostProgramTest, RouteFilesAreImportedOnceAndReported)
{
    const QString demo = testsupport::sourceDir() + "/data/routes/Skarvel_Sound_East.rtz";
    QFile bad(m_config.filePath("bad.rtz"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<route");
    bad.close();
    const QString report = m_config.filePath("report.json");
    const auto run = [&](const QStringList& routes) {
        QStringList arguments{"--no-nmea", "--exit-after", "0", "--report", report};
        for (const QString& route : routes)
            arguments << "--route" << route;
        start(arguments);
        EXPECT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
        const QString output = QString::fromLocal8Bit(m_host.readAll());
        EXPECT_EQ(m_host.exitCode(), 0) << output.toStdString();
        return output;
    };
    const auto stored = [&] {
        QFile file(report);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object().value("routes").toArray();
    };
    const QJsonArray expected{QJsonObject{{"name", "Skarvel Sound East"}, {"waypoints", 12}}};

    const QString first = run({demo, bad.fileName()});
    EXPECT_TRUE(first.contains(QStringLiteral("route: imported \"Skarvel Sound East\" (12 waypoints) as ")))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("route: refused %1: not well-formed").arg(bad.fileName())))
        << first.toStdString();
    EXPECT_EQ(stored(), expected);

    const QString second = run({demo});
    EXPECT_TRUE(second.contains(QStringLiteral("route: already stored \"Skarvel Sound East\"")))
        << second.toStdString();
    EXPECT_EQ(stored(), expected);
}

// The demo's voyage: the stored route named on the command line ("_" standing for its blanks)
// becomes the active route in the module's common data, whose other keys stay, and the module
// follows it from its start; a name no stored route has writes nothing.
TEST_F(HostProgramTest, TheNamedStoredRouteIsFollowedFromTheStart)
{
    const QString demo = testsupport::sourceDir() + "/data/routes/Skarvel_Sound_East.rtz";
    const QString dir = m_config.filePath("config/application-ecs/current_config");
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile common(dir + "/common_data.json");
    ASSERT_TRUE(common.open(QIODevice::WriteOnly));
    common.write(QJsonDocument(QJsonObject{{"LOGBOOK_TIME_START", 1234}}).toJson());
    common.close();
    const auto stored = [&] {
        EXPECT_TRUE(common.open(QIODevice::ReadOnly));
        const QJsonObject object = QJsonDocument::fromJson(common.readAll()).object();
        common.close();
        return object;
    };
    const auto run = [&](const QStringList& arguments) {
        start(arguments);
        EXPECT_TRUE(m_host.waitForFinished(testsupport::scaled(90000)));
        const QString output = QString::fromLocal8Bit(m_host.readAll());
        EXPECT_EQ(m_host.exitCode(), 0) << output.toStdString();
        return output;
    };

    const QString unknown = run({"--no-nmea", "--exit-after", "0", "--route", demo, "--activate-route", "Nowhere"});
    EXPECT_TRUE(unknown.contains("route: no stored route \"Nowhere\"")) << unknown.toStdString();
    EXPECT_EQ(stored().value("ACTIVATED_ROUTE_ID").toString(), "");
    EXPECT_EQ(stored().value("LOGBOOK_TIME_START").toInt(), 1234);

    // The route is stored from the first run; the demo log gives own ship's fix, speed and course.
    const QString report = m_config.filePath("report.json");
    const QString output = run({"--exit-after", "10", "--activate-route", "Skarvel_Sound_East", "--report", report});
    const QRegularExpression marked("route: \"Skarvel Sound East\" active as (\\S+)");
    const QRegularExpressionMatch match = marked.match(output);
    ASSERT_TRUE(match.hasMatch()) << output.toStdString();
    EXPECT_EQ(stored().value("ACTIVATED_ROUTE_ID").toString(), match.captured(1));
    EXPECT_EQ(stored().value("LOGBOOK_TIME_START").toInt(), 1234);
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("voyage").toObject(),
              (QJsonObject{{"active", true}, {"route", "Skarvel Sound East"}}))
        << output.toStdString();
}

// The mocked NetworkManager's demo: eth0 is up with its address; the sensor manager learns it.
TEST_F(HostProgramTest, TheMockServicesReportTheActiveInterface)
{
    const QString report = m_config.filePath("report.json");
    start({"--mock-services", "--no-nmea", "--exit-after", "4", "--report", report});
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
    const QString output = QString::fromLocal8Bit(m_host.readAll());
    ASSERT_EQ(m_host.exitCode(), 0) << output.toStdString();
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray expected{QJsonObject{{"mac", "78:DD:08:D2:3D:43"}, {"ip", "192.168.10.20"}}};
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("networkInterfaces").toArray(), expected)
        << output.toStdString();
}

// The platform's bus daemon killed again and again once the module runs, at every phase of its
// one-second power poll, and started anew at its address each time: the module never ends, tells
// a loss once rather than at each poll, and the host ends cleanly when asked.
TEST_F(HostProgramTest, KillingTheSystemBusNeverEndsTheModule)
{
    const QString daemonProgram = "/usr/bin/dbus-daemon";
    if (!QFileInfo(daemonProgram).isExecutable())
        GTEST_SKIP() << daemonProgram.toStdString() << " is not installed";
    // A settings page that is not there: the host says so once the module has started.
    start({"--mock-services", "--no-nmea", "--open-page", "Settings/none"});
    readUntil("no settings page none to open");
    const int at = m_output.indexOf("mock services on unix:path=");
    ASSERT_GE(at, 0) << m_output.toStdString();
    const QString config = QFileInfo(m_output.mid(at).section('=', 1).section(',', 0, 0)).path() + "/system.conf";
    const auto daemons = [&] {
        QStringList found;
        for (const QString& pid : processesMentioning(config)) {
            QFile cmdline("/proc/" + pid + "/cmdline");
            if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().startsWith(daemonProgram.toLocal8Bit()))
                found << pid;
        }
        return found;
    };
    std::vector<std::unique_ptr<QProcess>> restarted;
    constexpr int kKills = 25;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        // 0.1 s to 1.3 s apart: the kills land all over the poll.
        QThread::msleep(100 + static_cast<unsigned long>(kill * 437 % 1200));
        const QStringList running = daemons();
        ASSERT_EQ(running.size(), 1) << running.join(' ').toStdString();
        ASSERT_EQ(::kill(running[0].toInt(), SIGKILL), 0);
        QElapsedTimer gone;
        gone.start();
        while (!daemons().isEmpty() && gone.elapsed() < testsupport::scaled(10000)) {
            for (auto& daemon : restarted)
                daemon->waitForFinished(testsupport::scaled(0));
            QThread::msleep(10);
        }
        ASSERT_EQ(m_host.state(), QProcess::Running) << readUntil("\n").toStdString();
        auto daemon = std::make_unique<QProcess>();
        daemon->start(daemonProgram, {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(daemon->waitForStarted(testsupport::scaled(10000)));
        ASSERT_TRUE(daemon->waitForReadyRead(testsupport::scaled(10000)))
            << "the daemon listens once it prints its address";
        restarted.push_back(std::move(daemon));
    }
    m_output += QString::fromLocal8Bit(m_host.readAll());
    ::kill(static_cast<pid_t>(m_host.processId()), SIGTERM);
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
    m_output += QString::fromLocal8Bit(m_host.readAll());
    for (auto& daemon : restarted) {
        daemon->kill();
        daemon->waitForFinished(testsupport::scaled(10000));
    }
    EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit) << m_output.toStdString();
    EXPECT_EQ(m_host.exitCode(), 0) << m_output.toStdString();
    EXPECT_TRUE(m_output.contains("ecs-host: stopped"));
    // Told once per loss, not at each poll: a loss after the bus was back is a new one.
    const int told = m_output.count("the system bus is gone");
    EXPECT_GE(told, 1) << m_output.toStdString();
    EXPECT_LE(told, m_output.count("the system bus is back") + 1) << m_output.toStdString();
}
