#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <QDateTime>
#include <QDeadlineTimer>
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

#include <algorithm>

#include "HostRun.h"
#include "bus/MockSystemBus.h"
#include "common/BusProxy.h"
#include "common/CertificateFixture.h"
#include "common/HungListener.h"
#include "common/TestSupport.h"
#include "shell/SettingsPageNames.h"
#include "EcsVersion.h"

ECS_STARTS_THREADS;

namespace {

using hostrun::HostBusTest;
using hostrun::HostProgramTest;
using hostrun::kBoundsHold;
using hostrun::kModuleConnection;
using hostrun::kRunAfterFrameMs;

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

// This environment with no display and no platform named.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    return env;
}

// An NMEA sentence with its checksum.
QByteArray sentence(const QByteArray& body)
{
    char sum = 0;
    for (const char c : body)
        sum ^= c;
    return "$" + body + "*" + QByteArray::number(uchar(sum), 16).rightJustified(2, '0').toUpper();
}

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
    // The configuration folder is its owner's alone, so the routes database's server cannot use
    // it (or PostgreSQL is missing): one line says so and what still works.
    const QStringList database = output.split('\n').filter("routes database");
    ASSERT_EQ(database.size(), 1) << output.toStdString();
    EXPECT_TRUE(database[0].startsWith("ecs-host: no routes database: ")) << output.toStdString();
    EXPECT_TRUE(database[0].endsWith("; backups and restores fail, everything else works")) << output.toStdString();
    EXPECT_FALSE(output.contains("initdb")) << output.toStdString();
    // The settings were written whole; a first start follows own ship, in the language the
    // interface speaks.
    QFile ecs(m_config.filePath("config/application-ecs/current_config/ecs.json"));
    ASSERT_TRUE(ecs.open(QIODevice::ReadOnly));
    const QJsonObject settings = QJsonDocument::fromJson(ecs.readAll()).object();
    EXPECT_EQ(settings.value("OWNSHIP_TRACKING_ENABLED"), QJsonValue(true));
    EXPECT_EQ(settings.value("SYSTEM_LANGUAGE"), QJsonValue("en-EN"));
    EXPECT_TRUE(settings.contains("CHART_ORIENTATION"));
}

TEST_F(HostProgramTest, InterruptEndsCleanly)
{
    start({});
    ASSERT_TRUE(readUntil("paths under", 30000).contains("paths under")) << m_output.toStdString();
    testsupport::signalProcess(m_host.processId(), SIGINT);
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(30000)));
    const QString output = m_output + QString::fromLocal8Bit(m_host.readAll());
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
    testsupport::signalProcess(m_host.processId(), SIGINT);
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
    testsupport::signalProcess(m_host.processId(), SIGINT);
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(30000)));
    EXPECT_EQ(m_host.exitCode(), 0);
}

// A configuration whose vessel file holds this draught, laid out before the first start; the
// host adds the rest of a first start's settings.
void prepareVessel(const QString& config, const QJsonValue& draught)
{
    QFile defaults(testsupport::sourceDir() + "/qml/Varuvo/defaults_settings/vessel.json");
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    QJsonObject vessel = QJsonDocument::fromJson(defaults.readAll()).object();
    vessel.insert("VESSEL_DRAUGHT_CURRENT", draught);
    vessel.insert("VESSEL_IS_INITIALIZED", true);
    const QString dir = config + "/config/application-ecs/current_config";
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile file(dir + "/vessel.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(vessel).toJson());
}

// A draught no page would take, left in the vessel file by a hand edit: the window names it and
// the value in force, SAFE DPTH is worked out from the default draught (7 m, with the default
// clearance of 23 m), the log says it once, and the file as it was lies beside the rewritten one.
TEST_F(HostProgramTest, AStoredDraughtNoPageWouldTakeIsRefusedAndTold)
{
    const struct
    {
        QJsonValue draught;
        const char* told;
        const char* logged;
    } cases[] = {
        {QStringLiteral("7,5"), "Current draught \"7,5\" refused: it is no number; 7 m in force",
         "VESSEL_DRAUGHT_CURRENT \"7,5\" refused (it is no number), 7 m used"},
        {-30, "Current draught -30 m refused: it is outside 0 m to 999.9 m; 7 m in force",
         "VESSEL_DRAUGHT_CURRENT -30 m refused (it is outside 0 m to 999.9 m), 7 m used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        QTemporaryDir config;
        ASSERT_TRUE(config.isValid());
        prepareVessel(config.path(), c.draught);
        if (HasFatalFailure())
            return;
        startIn(config.path(), {"--no-nmea"});
        const QString output = endOnceHostPrinted(
            {QStringLiteral("ecs-host: standing message: Stored settings refused (vessel.json): ") + c.told,
             "ecs-host: SAFE DPTH 30.0 m"});
        EXPECT_EQ(m_host.exitCode(), 0) << output.toStdString();
        EXPECT_EQ(output.count(c.logged), 1) << output.toStdString();
        EXPECT_FALSE(output.contains("SAFE DPTH -")) << output.toStdString();
        const QDir dir(config.path() + "/config/application-ecs/current_config");
        QFile vessel(dir.filePath("vessel.json"));
        ASSERT_TRUE(vessel.open(QIODevice::ReadOnly));
        EXPECT_EQ(QJsonDocument::fromJson(vessel.readAll()).object().value("VESSEL_DRAUGHT_CURRENT"), QJsonValue(7));
        const QStringList kept = dir.entryList({"vessel.json.refused-*"}, QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        QFile aside(dir.filePath(kept[0]));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(QJsonDocument::fromJson(aside.readAll()).object().value("VESSEL_DRAUGHT_CURRENT"), c.draught);
    }
}

// The run for the north shore: the contour alarm comes with a draught of -30 in the file as it
// comes with the sound default, since the check works with the draught in force.
TEST_F(HostProgramTest, TheContourAlarmComesWhateverDraughtTheFileHeld)
{
    const QString run = testsupport::sourceDir() + "/data/nmea/grounding.nmea";
    const QString alarm = QStringLiteral("\"Crossing safety contour\" alarm");
    for (const QJsonValue& draught : {QJsonValue(7), QJsonValue(-30)}) {
        SCOPED_TRACE(draught.toDouble());
        QTemporaryDir config;
        ASSERT_TRUE(config.isValid());
        prepareVessel(config.path(), draught);
        if (HasFatalFailure())
            return;
        startIn(config.path(), {"--nmea", run, "--speed", "8"});
        const QString output = endOnceHostPrinted({"ecs-host: SAFE DPTH 30.0 m", alarm});
        EXPECT_FALSE(output.split('\n').filter("ecs-host: alert raised").filter(alarm).isEmpty())
            << output.toStdString();
        EXPECT_FALSE(output.contains("Water level correction refused")) << output.toStdString();
    }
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
        {"--version", {"ecs-host " ECS_VERSION}},
    };
    // A GUI object made without a display would abort the program, whether the platform is
    // named (xcb) or left to the default.
    for (const char* platform : {"xcb", ""}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.option) + " platform '" + platform + "'");
            QProcess host;
            QProcessEnvironment env = withoutDisplay();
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

// Every option is checked before anything starts: a bad one ends the host at once, with the
// reason and status 1, before any window (no display is needed) and before the configuration
// root is made.
TEST(HostOptionsTest, BadOptionsAreRefusedBeforeAnythingStarts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile route(dir.filePath("route.rtz"));
    ASSERT_TRUE(route.open(QIODevice::WriteOnly));
    route.close();
    QFile unfinished(dir.filePath("unfinished.rtz"));
    ASSERT_TRUE(unfinished.open(QIODevice::WriteOnly));
    unfinished.write("<route");
    unfinished.close();
    struct Case
    {
        QStringList arguments;
        QString message;
    };
    const Case cases[] = {
        {{"--open-page", "Bogus"}, "--open-page: no page Bogus to open (--help lists them)"},
        {{"--open-page", "Settings/DepthAlarms"}, "--open-page: no settings page Settings/DepthAlarms to open"},
        {{"--open-page", "Settings/Sensors/radar-9"}, "--open-page: no sensor Settings/Sensors/radar-9 to open"},
        {{"--open-page", "Routes/Bogus"}, "--open-page: no demonstration Routes/Bogus to open"},
        {{"--open-page", "Help/0"}, "--open-page: no manual Help/0 to open"},
        {{"--screenshot", dir.filePath("shot.png")}, "--screenshot needs --exit-after"},
        {{"--exit-after", "5", "--screenshot", dir.filePath("missing/shot.png")},
         "--screenshot: there is no directory " + dir.filePath("missing")},
        {{"--nmea", "data/nmea/nothere.nmea"}, "--nmea: there is no data/nmea/nothere.nmea"},
        {{"--nmea", dir.path()}, "--nmea: " + dir.path() + " is no file to read"},
        {{"--route", "data/routes/Skarvel_Sound_East.rtz", "--route", dir.filePath("nothere.rtz")},
         "--route: there is no " + dir.filePath("nothere.rtz")},
        // What the import would refuse is refused before the run, not reported at its end.
        {{"--route", route.fileName()}, "--route: " + route.fileName() + " holds no route to import: "},
        {{"--route", unfinished.fileName()},
         "--route: " + unfinished.fileName() + " holds no route to import: not well-formed"},
        {{"--route", "data/nmea/traffic.nmea"}, "--route: data/nmea/traffic.nmea holds no route to import: "},
        {{"--navtex", dir.filePath("nothere.txt")}, "--navtex: there is no " + dir.filePath("nothere.txt")},
        {{"--import-user-chart", dir.filePath("nothere.db3")}, "--import-user-chart: there is no "},
        {{"--install-charts", dir.filePath("nothere"), "--dataset", "Demo"}, "--install-charts: there is no "},
        {{"--report", dir.filePath("missing/report.json")}, "--report: there is no directory "},
        // Written when the run ends: a place that takes no file is found now.
        {{"--report", "/proc/ecs-report.json"}, "--report: cannot write in /proc: "},
        {{"--exit-after", "5", "--screenshot", "/proc/ecs-shot.png"}, "--screenshot: cannot write in /proc: "},
        {{"--charts-root", route.fileName()}, "--charts-root: " + route.fileName() + " is no directory"},
        {{"--press-keys", "F2,Bogus"}, "--press-keys: no key Bogus to press"},
        {{"--log-level", "9"}, "--log-level needs a severity from 0 to 5"},
        {{"--exit-after", "soon"}, "--exit-after needs a number of seconds"},
        {{"--exit-after", "1e12"}, "--exit-after needs a number of seconds from 0 to 2147483"},
        {{"--exit-after", "nan"}, "--exit-after needs a number of seconds"},
        {{"--speed", "0"}, "--speed needs a positive number"},
        {{"--speed", "nan"}, "--speed needs a positive number"},
        {{"--speed", "inf"}, "--speed needs a positive number"},
        {{"--rendezvous", "FERRY"}, "--rendezvous needs an MMSI"},
        {{"--rendezvous", "12"}, "--rendezvous needs an MMSI of 9 digits"},
        {{"--rendezvous", "2570000090"}, "--rendezvous needs an MMSI of 9 digits"},
        // A log named without --nmea would go unplayed.
        {{"data/nmea/traffic.nmea"}, "data/nmea/traffic.nmea is no option (a log to play goes with --nmea"},
        // Nothing stored yet: only the routes the files give can be activated.
        {{"--activate-route", "NoSuch"}, "--activate-route: no route \"NoSuch\" is stored in "},
        {{"--route", "data/routes/Skarvel_Sound_East.rtz", "--activate-route", "NoSuch"},
         "--activate-route: no route \"NoSuch\" is stored in "},
        // Root writes everywhere the permissions allow: what cannot be written is under a file
        // or in /proc.
        {{"--data", route.fileName() + "/data"}, "--data: cannot make " + route.fileName() + "/data: "},
        {{"--charts-root", "/proc/ecs-charts"}, "--charts-root: cannot write in /proc: "},
        {{"--config", "/proc/ecs-config"}, "--config: cannot write in /proc: "},
        {{"--config", route.fileName() + "/config"}, "--config: cannot make " + route.fileName() + "/config: "},
        {{"--install-charts", dir.path()}, "--install-charts and --dataset go together"},
        {{"--mock-services", "--no-mock-services"}, "--mock-services and --no-mock-services exclude each other"},
        {{"--module", dir.filePath("missing.so")}, "cannot load the module: there is no " + dir.filePath("missing.so")},
    };
    const QString config = dir.filePath("config");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QProcess host;
        host.setProcessEnvironment(withoutDisplay());
        host.setWorkingDirectory(testsupport::sourceDir());
        QStringList arguments{"--config", config};
        if (!c.arguments.contains("--module"))
            arguments << "--module" << QStringLiteral(ECS_MODULE_PATH);
        host.start(QStringLiteral(ECS_HOST_PATH), arguments + c.arguments);
        ASSERT_TRUE(host.waitForFinished(testsupport::scaled(30000)));
        const QString errors = QString::fromLocal8Bit(host.readAllStandardError());
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(host.exitCode(), 1) << errors.toStdString();
        EXPECT_TRUE(errors.startsWith("ecs-host: " + c.message)) << errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(config)) << "something started";
    }
}

// The console's home, where Qt and the driver write their caches, is never written through a
// link: the run ends with the reason before the application object, nothing written where the
// link points.
TEST(HostOptionsTest, AConsoleHomeThatIsALinkIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath("config");
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(config) && QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, config + "/home"));
    QProcess host;
    host.setProcessEnvironment(withoutDisplay());
    host.setWorkingDirectory(testsupport::sourceDir());
    host.start(QStringLiteral(ECS_HOST_PATH),
               {"--config", config, "--module", QStringLiteral(ECS_MODULE_PATH), "--exit-after", "5"});
    ASSERT_TRUE(host.waitForFinished(testsupport::scaled(30000)));
    const QString errors = QString::fromLocal8Bit(host.readAllStandardError());
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(host.exitCode(), 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains("ecs-host: the console's home " + config + "/home is a link")) << errors.toStdString();
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// --help names every page --open-page takes: each page of the main window's bottom panel, each
// settings page, the sensors the host configures.
TEST(HostOptionsTest, HelpListsThePagesToOpen)
{
    QFile basement(testsupport::sourceDir() + "/qml/Ecdis/Basement.qml");
    ASSERT_TRUE(basement.open(QIODevice::ReadOnly));
    const QString qml = QString::fromUtf8(basement.readAll());
    const QRegularExpression list("pageNames: \\[([^\\]]*)\\]");
    const QRegularExpressionMatch match = list.match(qml);
    ASSERT_TRUE(match.hasMatch());
    QStringList pages = match.captured(1).remove('"').simplified().remove(' ').split(',');
    ASSERT_GT(pages.size(), 10);
    for (const char* page : korvel::ecs::gui::kSettingsPageNames)
        pages << page;
    pages << "Settings/<page>"
          << "Settings/Sensors/<id>"
          << "nmea-gnss"
          << "pelorus-1";

    QProcess host;
    host.start(QStringLiteral(ECS_HOST_PATH), {"--help"});
    ASSERT_TRUE(host.waitForFinished(testsupport::scaled(30000)));
    // The parser wraps the text; words stay whole.
    const QString help = QString::fromLocal8Bit(host.readAllStandardOutput()).simplified();
    for (const QString& page : pages) {
        const QRegularExpression word("[ ,:(]" + QRegularExpression::escape(page) + "[,.;) ]");
        EXPECT_TRUE(word.match(help).hasMatch()) << page.toStdString();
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
        host.setProcessEnvironment(withoutDisplay());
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
    start({"--no-nmea", "--report", report, "--bridge-peer", "Wing", "--bridge-peer", "Aft; console"});
    // The role is assigned once the console has described itself.
    const QString output = endOnceHostPrinted({"ecs-host: bridge: peer-1 holds the role"});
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
    start({"--nmea", nmea.fileName(), "--report", report});
    // The log played and taken by the module (the targets are counted after that), the role
    // assigned once the console described itself.
    const QString output = endOnceHostPrinted({" AIS targets\n", "ecs-host: bridge: console holds the role"});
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
    // The demo broadcast: all but its last message are stored at start, the last comes after
    // 10 s (a loaded machine may get there first); the water-level source offers its posts and
    // was not asked to connect.
    const int navtex = output.contains("ecs-host: NAVTEX: 1 more message received") ? 10 : 9;
    EXPECT_EQ(json.value("navtex").toObject(), (QJsonObject{{"messages", navtex}, {"unread", navtex}}));
    EXPECT_EQ(json.value("waterposts").toObject(), (QJsonObject{{"posts", 3}, {"connected", false}}));
    // Nothing beside the report: it was replaced whole.
    EXPECT_EQ(QDir(m_config.path()).entryList({"report.json*"}, QDir::Files), QStringList{"report.json"});

    // A report that cannot be written when the run ends (its directory went meanwhile) fails the
    // run.
    const QString gone = m_config.filePath("gone");
    ASSERT_TRUE(QDir().mkpath(gone));
    m_output.clear();
    start({"--no-nmea", "--report", gone + "/report.json"});
    ASSERT_TRUE(readUntil("paths under").contains("paths under")) << m_output.toStdString();
    ASSERT_TRUE(QDir(gone).removeRecursively());
    testsupport::signalProcess(m_host.processId(), SIGINT);
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
    const QString failed = m_output + QString::fromLocal8Bit(m_host.readAll());
    EXPECT_NE(m_host.exitCode(), 0) << failed.toStdString();
    EXPECT_TRUE(failed.contains("cannot write the run report")) << failed.toStdString();
}

// The start's moments, from the process's launch, told as they come and kept in the report: Qt,
// the mocked services, the module, its first frame, the log's first fix on the chart. What they
// cost is for the reader; here only that each is there, in the order a start takes them.
TEST_F(HostProgramTest, TheReportCarriesTheStartsTimeline)
{
    const QString report = m_config.filePath("report.json");
    start({"--mock-services", "--report", report});
    for (const char* line : {"ecs-host: mock services up ", "ecs-host: first frame ", "ecs-host: first fix "})
        ASSERT_TRUE(readUntil(line).contains(line)) << m_output.toStdString();
    testsupport::signalProcess(m_host.processId(), SIGINT);
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(30000)));
    ASSERT_EQ(m_host.exitCode(), 0);
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject start = QJsonDocument::fromJson(file.readAll()).object().value("start").toObject();
    for (const char* moment : {"qtUp", "mockServices", "moduleLoaded", "firstFrame", "firstFix"})
        EXPECT_TRUE(start.value(moment).isDouble()) << moment;
    EXPECT_GT(start.value("qtUp").toInt(), 0);
    EXPECT_LE(start.value("qtUp").toInt(), start.value("mockServices").toInt());
    EXPECT_LE(start.value("qtUp").toInt(), start.value("moduleLoaded").toInt());
    EXPECT_LE(start.value("moduleLoaded").toInt(), start.value("firstFrame").toInt());
    EXPECT_LE(start.value("moduleLoaded").toInt(), start.value("firstFix").toInt());
}

TEST_F(HostProgramTest, MockServicesEndWithTheHost)
{
    enum class End { Timer, Terminate, Crash, ModuleUnloadable };
    struct Case
    {
        const char* name;
        End end;
    };
    const Case cases[] = {
        {"exit-after", End::Timer},
        {"SIGTERM", End::Terminate},
        {"SIGKILL", End::Crash},
        {"module that does not load", End::ModuleUnloadable},
    };
    // There, so that the host starts, but no library.
    QFile broken(m_config.filePath("broken.so"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no library");
    broken.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_output.clear();
        QStringList args{"--mock-services", "--no-nmea", "--config", m_config.path()};
        args << "--module" << (c.end == End::ModuleUnloadable ? broken.fileName() : QStringLiteral(ECS_MODULE_PATH));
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
        if (c.end != End::ModuleUnloadable) {  // that host is gone already
            ASSERT_FALSE(processesMentioning(dir).isEmpty()) << dir.toStdString();
        }

        if (c.end == End::Terminate)
            testsupport::signalProcess(m_host.processId(), SIGTERM);
        if (c.end == End::Crash)
            m_host.kill();
        ASSERT_TRUE(m_host.state() == QProcess::NotRunning || m_host.waitForFinished(testsupport::scaled(60000)));
        m_output += QString::fromLocal8Bit(m_host.readAll());
        if (c.end == End::Timer || c.end == End::Terminate) {
            EXPECT_EQ(m_host.exitCode(), 0) << m_output.toStdString();
            EXPECT_TRUE(m_output.contains("ecs-host: stopped"));
        }
        if (c.end == End::ModuleUnloadable) {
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

// The demo route is imported once: a second run finds it stored. (A file that is no route is
// refused before the start: HostOptionsTest.)
TEST_F(HostProgramTest, RouteFilesAreImportedOnceAndReported)
{
    const QString demo = testsupport::sourceDir() + "/data/routes/Skarvel_Sound_East.rtz";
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
    const QJsonArray expected{QJsonObject{{"name", "Skarvel_Sound_East"}, {"waypoints", 12}}};

    const QString first = run({demo});
    EXPECT_TRUE(first.contains(QStringLiteral("route: imported \"Skarvel_Sound_East\" (12 waypoints) as ")))
        << first.toStdString();
    EXPECT_EQ(stored(), expected);

    const QString second = run({demo});
    EXPECT_TRUE(second.contains(QStringLiteral("route: already stored \"Skarvel_Sound_East\"")))
        << second.toStdString();
    EXPECT_EQ(stored(), expected);
}

// The demo's voyage: the route named on the command line becomes the active route in the module's
// common data, whose other keys stay, and the module follows it from its start: on a first start
// the name comes from the --route file, after that from the stored routes. (A name neither has is
// refused before the start: HostOptionsTest.)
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
    const QRegularExpression marked("route: \"Skarvel_Sound_East\" active as (\\S+)");

    const QString first =
        run({"--no-nmea", "--exit-after", "0", "--route", demo, "--activate-route", "Skarvel_Sound_East"});
    ASSERT_TRUE(marked.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(stored().value("ACTIVATED_ROUTE_ID").toString(), marked.match(first).captured(1));
    EXPECT_EQ(stored().value("LOGBOOK_TIME_START").toInt(), 1234);

    // The route is stored from the first run; the demo log gives own ship's fix, speed and course.
    const QString report = m_config.filePath("report.json");
    start({"--activate-route", "Skarvel_Sound_East", "--report", report});
    const QString output = endOnceHostPrinted({"ecs-host: voyage on \"Skarvel_Sound_East\""});
    EXPECT_EQ(m_host.exitCode(), 0) << output.toStdString();
    const QRegularExpressionMatch match = marked.match(output);
    ASSERT_TRUE(match.hasMatch()) << output.toStdString();
    EXPECT_EQ(stored().value("ACTIVATED_ROUTE_ID").toString(), match.captured(1));
    EXPECT_EQ(stored().value("LOGBOOK_TIME_START").toInt(), 1234);
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("voyage").toObject(),
              (QJsonObject{{"active", true}, {"route", "Skarvel_Sound_East"}}))
        << output.toStdString();
}

// The mocked NetworkManager's demo: eth0 is up with its address; the sensor manager learns it.
TEST_F(HostProgramTest, TheMockServicesReportTheActiveInterface)
{
    const QString report = m_config.filePath("report.json");
    start({"--mock-services", "--no-nmea", "--report", report});
    const QString told = "ecs-host: network interfaces told: 78:DD:08:D2:3D:43 192.168.10.20";
    ASSERT_TRUE(readUntil(told).contains(told)) << m_output.toStdString();
    testsupport::signalProcess(m_host.processId(), SIGINT);
    ASSERT_TRUE(m_host.waitForFinished(testsupport::scaled(60000)));
    const QString output = m_output + QString::fromLocal8Bit(m_host.readAll());
    ASSERT_EQ(m_host.exitCode(), 0) << output.toStdString();
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray expected{QJsonObject{{"mac", "78:DD:08:D2:3D:43"}, {"ip", "192.168.10.20"}}};
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("networkInterfaces").toArray(), expected)
        << output.toStdString();
}

// The dbus-daemon of the run's mock services, by its configuration file; empty when none.
QStringList busDaemons(const QString& output)
{
    const int at = output.indexOf("mock services on unix:path=");
    if (at < 0)
        return {};
    const QString config = QFileInfo(output.mid(at).section('=', 1).section(',', 0, 0)).path() + "/system.conf";
    QStringList found;
    for (const QString& pid : processesMentioning(config)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().startsWith("/usr/bin/dbus-daemon"))
            found << pid;
    }
    return found;
}

// The platform's bus daemon killed while the module starts (the services come up beside it), at
// several points from the daemon's start on: the module comes up, never aborts in libdbus (whose
// failed checks end the process, as they do on a console), and the host ends cleanly when asked.
TEST_F(HostProgramTest, KillingTheSystemBusWhileTheModuleStartsNeverEndsIt)
{
    if (!QFileInfo("/usr/bin/dbus-daemon").isExecutable())
        GTEST_SKIP() << "/usr/bin/dbus-daemon is not installed";
    for (const int afterMs : {0, 100, 300, 600, 1000, 2000}) {
        SCOPED_TRACE("killed " + std::to_string(afterMs) + " ms after the services are up");
        m_output.clear();
        // The mock services by default (no system bus is reachable): a run that goes on when
        // they cannot come up. A settings page: the host says it is open once the module has
        // started.
        start({"--no-nmea", "--open-page", "Settings/Depth"});
        ASSERT_TRUE(readUntil("mock services on").contains("mock services on")) << m_output.toStdString();
        QThread::msleep(static_cast<unsigned long>(afterMs));
        const QStringList daemons = busDaemons(m_output);
        ASSERT_EQ(daemons.size(), 1) << m_output.toStdString();
        ASSERT_TRUE(testsupport::signalProcess(daemons[0].toInt(), SIGKILL));
        ASSERT_TRUE(readUntil("settings page Depth open").contains("settings page Depth open"))
            << m_output.toStdString();
        ASSERT_FALSE(m_host.waitForFinished(testsupport::scaled(0))) << readUntil("\n").toStdString();
        testsupport::signalProcess(m_host.processId(), SIGTERM);
        const bool ended = m_host.waitForFinished(testsupport::scaled(60000));
        m_output += QString::fromLocal8Bit(m_host.readAll());
        ASSERT_TRUE(ended) << "still running a minute after SIGTERM:\n" << m_output.toStdString();
        EXPECT_EQ(m_host.exitStatus(), QProcess::NormalExit) << m_output.toStdString();
        EXPECT_EQ(m_host.exitCode(), 0) << m_output.toStdString();
        EXPECT_FALSE(m_output.contains("dbus_pending_call_block")) << m_output.toStdString();
    }
}

// The platform's bus daemon stopped (SIGSTOP) as soon as the mock services are on it, before the
// module connects, and left so for the whole run: the window draws as soon as it would without
// the daemon, and the run ends at --exit-after. A module that connected on its GUI thread would
// wait 25 s for the daemon before its first frame, and again at each attempt.
TEST_F(HostProgramTest, ABusDaemonStoppedBeforeTheModuleConnectsHoldsUpNothing)
{
    if (!QFileInfo("/usr/bin/dbus-daemon").isExecutable())
        GTEST_SKIP() << "/usr/bin/dbus-daemon is not installed";
    const QString report = m_config.filePath("report.json");
    start({"--no-nmea", "--exit-after", "6", "--report", report});
    ASSERT_TRUE(readUntil("mock services on").contains("mock services on")) << m_output.toStdString();
    const QStringList daemons = busDaemons(m_output);
    ASSERT_EQ(daemons.size(), 1) << m_output.toStdString();
    ASSERT_TRUE(testsupport::signalProcess(daemons[0].toInt(), SIGSTOP));
    const bool ended = m_host.waitForFinished(testsupport::scaled(60000));
    m_output += QString::fromLocal8Bit(m_host.readAll());
    // Left stopped by a host that did not end it: it ends on its own once continued.
    testsupport::signalProcess(daemons[0].toInt(), SIGCONT);
    ASSERT_TRUE(ended) << m_output.toStdString();
    EXPECT_EQ(m_host.exitCode(), 0) << m_output.toStdString();
    EXPECT_TRUE(m_output.contains("ecs-host: stopped")) << m_output.toStdString();
    EXPECT_FALSE(m_output.contains("mock services up")) << "the daemon answered meanwhile";

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << m_output.toStdString();
    const QJsonObject moments = QJsonDocument::fromJson(file.readAll()).object().value("start").toObject();
    ASSERT_TRUE(moments.value("firstFrame").isDouble()) << m_output.toStdString();
    // From the launch, below the 25 s a connection made on the GUI thread waits.
    if (kBoundsHold) {
        EXPECT_LT(moments.value("firstFrame").toInt(), hostrun::kFirstFrameMs) << m_output.toStdString();
    }
}

// The platform's bus daemon killed once the window draws and the services are up, and its socket
// taken by a listener that accepts and never answers (a daemon restarted that hangs): the module
// asks the listener, the window keeps drawing own ship's moves from the log, and the run ends at
// --exit-after. A module that connected on its GUI thread would wait 25 s at each attempt.
TEST_F(HostProgramTest, ABusDaemonThatHangsAfterALossHoldsUpNothing)
{
    if (!QFileInfo("/usr/bin/dbus-daemon").isExecutable())
        GTEST_SKIP() << "/usr/bin/dbus-daemon is not installed";
    constexpr int kExitAfterS = 20;
    const QString report = m_config.filePath("report.json");
    start({"--exit-after", QString::number(kExitAfterS), "--report", report});
    for (const char* line : {"ecs-host: mock services up ", "ecs-host: first frame "})
        ASSERT_TRUE(readUntil(line).contains(line)) << m_output.toStdString();
    // The run's timer started before the first frame.
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    const QStringList daemons = busDaemons(m_output);
    ASSERT_EQ(daemons.size(), 1) << m_output.toStdString();
    ASSERT_TRUE(testsupport::signalProcess(daemons[0].toInt(), SIGKILL));
    const QString socket =
        m_output.mid(m_output.indexOf("mock services on unix:path=")).section('=', 1).section(',', 0, 0);
    QElapsedTimer gone;
    gone.start();
    while (QFileInfo::exists("/proc/" + daemons[0]) && gone.elapsed() < testsupport::scaled(10000))
        QThread::msleep(10);
    testsupport::HungListener listener(socket);
    ASSERT_TRUE(listener.listening()) << socket.toStdString();

    // Late by the end's own work and the machine's load at most, far below a 25 s wait.
    const qint64 due = kExitAfterS * 1000 - sinceFrame.elapsed();
    const int late = int(std::max<qint64>(0, due));
    const bool ended = kBoundsHold ? m_host.waitForFinished(std::min(testsupport::scaled(8000), 20000) + late)
                                   : m_host.waitForFinished(testsupport::scaled(60000) + late);
    m_output += QString::fromLocal8Bit(m_host.readAll());
    ASSERT_TRUE(ended) << "not ended at --exit-after:\n" << m_output.toStdString();
    EXPECT_EQ(m_host.exitCode(), 0) << m_output.toStdString();
    EXPECT_GE(listener.taken(), 1u) << "the module did not try the bus again";
    EXPECT_TRUE(m_output.contains("the system bus is gone")) << m_output.toStdString();

    // Frames drawn in the run's last ten seconds, all after the loss.
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << m_output.toStdString();
    const QJsonArray samples =
        QJsonDocument::fromJson(file.readAll()).object().value("process").toObject().value("samples").toArray();
    ASSERT_GE(samples.size(), 3) << m_output.toStdString();
    if (kBoundsHold) {
        const int framesAtTen = samples.at(1).toObject().value("frames").toInt();
        const int framesAtEnd = samples.last().toObject().value("frames").toInt();
        EXPECT_GE(framesAtEnd - framesAtTen, 5) << "the window stopped drawing";
    }
}

// The platform's bus daemon killed again and again once the module runs, at every phase of its
// one-second power poll, and started anew at its address each time: the module never ends, tells
// a loss once rather than at each poll, and the host ends cleanly when asked.
TEST_F(HostProgramTest, KillingTheSystemBusNeverEndsTheModule)
{
    const QString daemonProgram = "/usr/bin/dbus-daemon";
    if (!QFileInfo(daemonProgram).isExecutable())
        GTEST_SKIP() << daemonProgram.toStdString() << " is not installed";
    // A settings page: the host says it is open once the module has started.
    start({"--mock-services", "--no-nmea", "--open-page", "Settings/Depth"});
    ASSERT_TRUE(readUntil("settings page Depth open").contains("settings page Depth open")) << m_output.toStdString();
    const int at = m_output.indexOf("mock services on unix:path=");
    ASSERT_GE(at, 0) << m_output.toStdString();
    const QString config = QFileInfo(m_output.mid(at).section('=', 1).section(',', 0, 0)).path() + "/system.conf";
    const QString started = m_output;
    const auto daemons = [&] { return busDaemons(started); };
    std::vector<std::unique_ptr<QProcess>> restarted;
    constexpr int kKills = 25;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        // 0.1 s to 1.3 s apart: the kills land all over the poll.
        QThread::msleep(100 + static_cast<unsigned long>(kill * 437 % 1200));
        const QStringList running = daemons();
        ASSERT_EQ(running.size(), 1) << running.join(' ').toStdString();
        ASSERT_TRUE(testsupport::signalProcess(running[0].toInt(), SIGKILL));
        QElapsedTimer gone;
        gone.start();
        while (!daemons().isEmpty() && gone.elapsed() < testsupport::scaled(10000)) {
            for (auto& daemon : restarted)
                daemon->waitForFinished(testsupport::scaled(0));
            QThread::msleep(10);
        }
        // Its state is told only in a wait on it: a host that ended meanwhile is seen here.
        ASSERT_FALSE(m_host.waitForFinished(testsupport::scaled(0))) << readUntil("\n").toStdString();
        auto daemon = std::make_unique<QProcess>();
        daemon->start(daemonProgram, {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"});
        ASSERT_TRUE(daemon->waitForStarted(testsupport::scaled(10000)));
        ASSERT_TRUE(daemon->waitForReadyRead(testsupport::scaled(10000)))
            << "the daemon listens once it prints its address";
        restarted.push_back(std::move(daemon));
    }
    m_output += QString::fromLocal8Bit(m_host.readAll());
    testsupport::signalProcess(m_host.processId(), SIGTERM);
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

// A print server that takes every connection and never answers, where Qt's print support finds
// it (libcups reads CUPS_SERVER); its lookups wait two minutes there. The officer's tap on the
// route list's "Print" opens the print page, whose printer list asks that server; a save of the
// route list onto the medium works meanwhile; the end is taken on time at SIGTERM and at
// --exit-after, whatever the server does.
TEST_F(HostProgramTest, AHungPrintServerHoldsNeitherTheSavingNorTheEnd)
{
    const QString demo = testsupport::sourceDir() + "/data/routes/Skarvel_Sound_East.rtz";
    testsupport::HungListener server(m_config.filePath("print_server"));
    ASSERT_TRUE(server.listening());
    QProcessEnvironment env = m_host.processEnvironment();
    env.insert("CUPS_SERVER", m_config.filePath("print_server"));
    m_host.setProcessEnvironment(env);
    struct Case
    {
        const char* what;
        QStringList arguments;
        QString shown;  // once shown, the run is ended
        bool bySignal;
    };
    const Case cases[] = {
        {"the officer's tap on Print, the run ended by SIGTERM",
         {"--open-page", "Routes", "--press-keys", "Click print"},
         "ecs-host: tapped print",
         true},
        {"the route list saved onto the medium, the run ended by --exit-after",
         {"--open-page", "Routes/Print", "--exit-after", "30"},
         "ecs-host: route pages: Document sent to media",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t asked = server.taken();
        start(QStringList{"--no-nmea", "--route", demo} + c.arguments);
        ASSERT_TRUE(readUntil(c.shown).contains(c.shown)) << m_output.toStdString();
        ASSERT_TRUE(testsupport::waitFor([&] { return server.taken() > asked; }, 20000))
            << "the print page never asked the print server:\n"
            << m_output.toStdString();
        if (c.bySignal) {
            ASSERT_TRUE(testsupport::signalProcess(m_host.processId(), SIGTERM));
        }
        ASSERT_TRUE(readUntil("ecs-host: quit ").contains("ecs-host: quit ")) << m_output.toStdString();
        QElapsedTimer exiting;
        exiting.start();
        const bool ended = m_host.waitForFinished(testsupport::scaled(60000));
        m_output += QString::fromLocal8Bit(m_host.readAll());
        std::printf("[ figures  ] %s: the end took %lld ms after the quit\n", c.what,
                    static_cast<long long>(exiting.elapsed()));
        ASSERT_TRUE(ended) << m_output.toStdString();
        if (kBoundsHold) {
            EXPECT_LT(exiting.elapsed(), hostrun::kExitWorkMs) << "the end waited:\n" << m_output.toStdString();
        }
        EXPECT_EQ(m_host.exitCode(), 0) << m_output.toStdString();
        EXPECT_TRUE(m_output.contains("ecs-host: stopped")) << m_output.toStdString();
    }
}

// The daemon stopped (SIGSTOP) as the module's connection arrives, once its AUTH line has gone to
// the daemon, or when the daemon's answer to its Hello comes; or its accept queue full. Each
// left so for the run: the window draws its first frame on time and goes on drawing, the module
// says the bus cannot be reached, and the run ends on time, at --exit-after or at SIGTERM. Qt
// connecting to the daemon itself would hold its D-Bus thread, the window's thread behind it
// (at the first control, through the accessibility bridge) and the end, for good.
TEST_F(HostBusTest, ADaemonStoppedAtAnyStepOrWithAFullQueueHoldsUpNothing)
{
    using Stop = testsupport::BusProxy::Stop;
    const struct
    {
        const char* name;
        Stop stop;
        bool fullQueue;
        bool endBySignal;
    } cases[] = {
        {"stopped at the module's connect", Stop::AtConnect, false, false},
        {"stopped during the authentication", Stop::AfterAuth, false, true},
        {"stopped before the answer to Hello", Stop::BeforeHelloReply, false, false},
        {"the accept queue full", Stop::Never, true, true},
    };
    startDaemon({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_output.clear();
        QFile::remove(report());
        std::unique_ptr<testsupport::FullListener> full;
        if (c.fullQueue) {
            full = std::make_unique<testsupport::FullListener>(hostSocket());
            ASSERT_TRUE(full->full());
        } else {
            proxy(c.stop, 0);
        }
        // A run ended by the signal is given longer than it lasts.
        startHost({"--exit-after", QString::number(c.endBySignal ? 120 : kRunAfterFrameMs / 1000 + 2)});
        ASSERT_TRUE(readUntil("ecs-host: first frame ").contains("ecs-host: first frame ")) << m_output.toStdString();
        if (c.endBySignal)
            readFor(kRunAfterFrameMs);
        expectTimelyEnd(c.endBySignal);
        expectFramesOnTime();
        if (m_proxy) {
            EXPECT_TRUE(m_proxy->stopped()) << "the module's connection did not reach the step";
        }
        EXPECT_TRUE(m_output.contains("the system bus cannot be reached")) << m_output.toStdString();
        m_proxy.reset();
        ASSERT_TRUE(testsupport::signalProcess(daemonPid(), SIGCONT));
    }
}

// A daemon that answers every message a second late: the module's connection is made (each step
// is bounded on its own, not the whole), and the battery and the network pages fill: the window
// shows the battery, the network devices tell the console's address.
TEST_F(HostBusTest, ADaemonThatAnswersLateIsUsed)
{
    startDaemon(sim::platformMocks());
    proxy(testsupport::BusProxy::Stop::Never, 1000);
    startHost({"--exit-after", "120"});
    for (const char* line : {"ecs-host: first frame ", "ecs-host: battery shown: 85, left: 01. 23.",
                             "ecs-host: network interfaces told: 78:DD:08:D2:3D:43 192.168.10.20"})
        EXPECT_TRUE(readUntil(line).contains(line)) << m_output.toStdString();
    readFor(10000);
    expectTimelyEnd(true);
    expectFramesOnTime();
    EXPECT_FALSE(m_output.contains("the system bus cannot be reached")) << m_output.toStdString();
    QFile file(report());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonArray expected{QJsonObject{{"mac", "78:DD:08:D2:3D:43"}, {"ip", "192.168.10.20"}}};
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("networkInterfaces").toArray(), expected);
}

// The host's own mock bus: its daemon killed mid-run, and a daemon that is stopped as the module
// connects again put at its socket. The window goes on drawing, and the run ends on time: neither
// the module's connection nor the host's mock bus, which let go of its own connection at the end,
// waits on the daemon or on Qt's hold of a connection being made to it.
TEST_F(HostBusTest, ADaemonStoppedAtTheReconnectionHoldsUpNeitherTheWindowNorTheEnd)
{
    startDaemon({});
    // The checked host draws its first frame about when the plain run ends: it plays on, so that
    // the module loses the bus and connects again before the quit.
    const int playS = kBoundsHold ? kRunAfterFrameMs / 1000 + 2 : 120;
    start({"--exit-after", QString::number(playS), "--report", report()});
    for (const char* line : {"ecs-host: mock services up ", "ecs-host: first frame "})
        ASSERT_TRUE(readUntil(line).contains(line)) << m_output.toStdString();
    const QStringList daemons = busDaemons(m_output);
    ASSERT_EQ(daemons.size(), 1) << m_output.toStdString();
    const QString socket =
        m_output.mid(m_output.indexOf("mock services on unix:path=")).section('=', 1).section(',', 0, 0);
    ASSERT_TRUE(testsupport::signalProcess(daemons[0].toInt(), SIGKILL));
    ASSERT_TRUE(testsupport::pollFor([&] { return !QFileInfo::exists("/proc/" + daemons[0]); }, 10000));
    m_proxy = std::make_unique<testsupport::BusProxy>(testsupport::BusProxy::Options{
        socket, daemonSocket(), daemonPid(), testsupport::BusProxy::Stop::AtConnect, kModuleConnection, 0});
    ASSERT_TRUE(m_proxy->listening());
    m_proxy->setClient(m_host.processId());

    expectTimelyEnd(false);
    expectFramesOnTime();
    EXPECT_TRUE(m_proxy->stopped()) << "the module did not connect again";
    EXPECT_EQ(m_output.count("the system bus is gone"), 1) << m_output.toStdString();
    ASSERT_TRUE(testsupport::signalProcess(daemonPid(), SIGCONT));
}
